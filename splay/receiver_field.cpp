/*
 * Builds a request's receivers and computes, per receiver and tone, each box's complex pressure
 * from componentResponse, then turns band-averaged energy into dB levels. ReceiverField keeps one
 * block of running sums: setCurrent fills the current rows, tryCandidate recomputes only the boxes
 * from the first changed angle into the alternate rows, and acceptCandidate flips row marks to
 * adopt them. The phase turn e^{-j2πfτ} comes from a shared 4096-entry table refined by a short
 * series. levelsOf and boxPressuresOf evaluate whole designs in their own buffers and leave the
 * sums alone.
 */
#include "splay/receiver_field.h"

#include <algorithm>
#include <array>
#include <complex>
#include <cmath>
#include <numbers>

#include "bands/band_average.h"
#include "design/design_rules.h"
#include "model/response.h"

namespace ksr {

namespace {

constexpr int32_t kTurnTableSize = 4096;
static_assert((kTurnTableSize & (kTurnTableSize - 1)) == 0, "the table index wraps by masking");

constexpr double kLn10Over20 = std::numbers::ln10 / 20.0;
constexpr double kTurnStep = 2.0 * std::numbers::pi / kTurnTableSize;  // radians per table entry

using TurnTable = std::array<std::complex<double>, kTurnTableSize>;

// e^{-j 2π i / 4096}: the same for every field, built once (8,192 sines
// and cosines, more than a small field's whole search).
const TurnTable& turnTable() {
    // A function-local static: built on the first call, its initialization is thread-safe by the
    // language, and every field shares it.
    static const TurnTable table = [] {
        TurnTable entries;
        for (int32_t i = 0; i < kTurnTableSize; ++i) {
            const double angle = 2.0 * std::numbers::pi * i / kTurnTableSize;
            entries[static_cast<size_t>(i)] = {std::cos(angle), -std::sin(angle)};
        }
        return entries;
    }();
    return table;
}

}  // namespace

Environment splayAir() { return Environment{343.0f, 50.0f, 20.0f, 1013.25f}; }

AudienceLine audienceLine(const SplayRequest& request) {
    const std::vector<SplayZone> zones = splayZones(request);
    AudienceLine line;
    std::vector<double> receiverWeight;  // per zone: its weight over its receivers
    double totalWeight = 0.0;
    for (size_t z = 0; z < zones.size(); ++z) {
        const SplayZone& zone = zones[z];
        // Evenly spaced along the zone, both edges included, never more than
        // kReceiverSpacing apart. The request's checks bound the length, so
        // the count of gaps is small.
        const double dx = zone.far - zone.near;
        const double dz = zone.floorFar - zone.floorNear;
        const double length = std::hypot(dx, dz);
        // The small subtraction keeps an exact multiple from gaining a gap through rounding: a
        // length of exactly four spacings gives 4 gaps, not 5.
        const double wanted = std::ceil(length / kReceiverSpacing - 1e-9);
        // A zero-length zone (wanted 0) or a non-finite quotient falls back to 1 gap, so the zone
        // still gets two receivers.
        const int32_t gaps = wanted >= 1.0 && wanted < 1e6 ? static_cast<int32_t>(wanted) : 1;
        for (int32_t i = 0; i <= gaps; ++i) {
            const double t = static_cast<double>(i) / gaps;
            const double distance = zone.near + t * dx;
            const double floor = zone.floorNear + t * dz;
            line.position.push_back(
                {0.0f, static_cast<float>(-distance), static_cast<float>(floor + request.earHeight)});
            line.distance.push_back(distance);
            line.zone.push_back(static_cast<int32_t>(z));
        }
        // Each receiver takes an equal part of its zone's weight; a zone of weight 12 with 5 gaps
        // gives 6 receivers of 2 each.
        receiverWeight.push_back(zoneWeight(zone) / (gaps + 1));
        totalWeight += zoneWeight(zone);
    }
    // Scaled so that the mean weight is 1: a single zone's receivers weigh
    // exactly 1 each (the same quotient twice).
    const double meanWeight = line.position.empty() ? 1.0 : totalWeight / static_cast<double>(line.position.size());
    for (const int32_t z : line.zone) {
        const double w = receiverWeight[static_cast<size_t>(z)] / meanWeight;
        // A zero, negative or non-finite weight falls back to 1.
        line.weight.push_back(std::isfinite(w) && w > 0.0 ? w : 1.0);
    }
    return line;
}

WorkingDesign withAngles(const WorkingDesign& design, const SplayAngles& angles) {
    WorkingDesign result = design;
    result.gridElevation = static_cast<float>(angles.grid);
    for (int32_t k = 0; k < kMaxBoxes; ++k) result.boxes[k].differenceAngle = static_cast<float>(angles.difference[k]);
    recomputeElevations(result);
    return result;
}

// lastBand is clamped to at least firstBand, so a field always has one band or more; firstBand 11
// and lastBand 20 give bandCount 10.
ReceiverField::ReceiverField(const WorkingDesign& design, const SplayRequest& request, int32_t firstBand,
                             int32_t lastBand, ResponseCache& responseCache)
    : design_(design),
      boxCount_(std::clamp(design.boxCount, kMinBoxes, kMaxBoxes)),
      firstBand_(std::clamp(firstBand, 1, kBandCount)),
      bandCount_(std::clamp(lastBand, firstBand_, kBandCount) - firstBand_ + 1),
      trim_(static_cast<float>(request.trim)),
      air_(splayAir()),
      responseCache_(responseCache) {
    line_ = audienceLine(request);
    for (int32_t band = firstBand_; band < firstBand_ + bandCount_; ++band) {
        // computeBox indexes these as b * kBandAverageTones + k, so each band must yield
        // kBandAverageTones tones, in order.
        for (const double tone : bandAverageTones(band)) toneSteps_.push_back(tone * kTurnTableSize);
    }
}

void ReceiverField::keepSums() {
    // Sized on first use: a field that only evaluates whole designs
    // (levelsOf) never needs them.
    if (!sums_.empty()) return;
    // Layout: 2 · (boxCount + 1) sum rows, then one scratch row for a single box. All start at
    // zero, so both rows of k = 0 (nothing above box 0) stay zero, since addBox only writes row
    // box + 1.
    sums_.assign((2 * (static_cast<size_t>(boxCount_) + 1) + 1) * pressureCount(), Pressure{});
    currentRow_.fill(0);
}

std::span<ReceiverField::Pressure> ReceiverField::sumRow(int32_t k, bool current) {
    // With mark m for k, the current row is 2k + m and the candidate's is the other one; for m =
    // 1, current is row 2k + 1 and candidate row 2k.
    const size_t row = 2 * static_cast<size_t>(k) + (currentRow_[static_cast<size_t>(k)] ^ (current ? 0u : 1u));
    return std::span<Pressure>(sums_).subspan(row * pressureCount(), pressureCount());
}

void ReceiverField::addBox(int32_t box, std::span<const Pressure> above, std::span<Pressure> below) {
    const std::span<Pressure> scratch =
        std::span<Pressure>(sums_).subspan(2 * (static_cast<size_t>(boxCount_) + 1) * pressureCount());
    computeBox(box, scratch);
    for (size_t i = 0; i < below.size(); ++i) below[i] = above[i] + scratch[i];
    if (pulse_) pulse_();
}

void ReceiverField::place(float grid, const std::array<float, kMaxBoxes>& difference) {
    WorkingDesign design = design_;
    design.gridElevation = grid;
    for (int32_t k = 0; k < kMaxBoxes; ++k) design.boxes[k].differenceAngle = difference[k];
    recomputeElevations(design);
    // Every later componentResponse call reads instance_, so each evaluation must place its own
    // angles first.
    hangDesign(design, trim_, instance_);
}

void ReceiverField::computeBox(int32_t box, std::span<Pressure> out) {
    ComponentResponse response;
    const TurnTable& turns = turnTable();
    const size_t tones = static_cast<size_t>(toneCount());
    for (size_t r = 0; r < line_.position.size(); ++r) {
        instance_.seatPosition = line_.position[r];
        componentResponse(instance_, box + 1, air_, true, responseCache_, response);
        const double delay = response.delay;
        Pressure* row = out.data() + r * tones;
        for (int32_t b = 0; b < bandCount_; ++b) {
            const int32_t i = firstBand_ - 1 + b;
            // exp(ln10/20 · L) equals 10^(L/20); a level of 6 dB gives an amplitude of about 2.0.
            const double amplitude = std::exp(kLn10Over20 * static_cast<double>(response.level[i]));
            const double phase = response.phase[i];
            // A zero phase skips the cosine and sine.
            const double shareRe = phase == 0.0 ? amplitude : amplitude * std::cos(phase);
            const double shareIm = phase == 0.0 ? 0.0 : amplitude * std::sin(phase);
            for (int32_t k = 0; k < kBandAverageTones; ++k) {
                const size_t t = static_cast<size_t>(b * kBandAverageTones + k);
                // e^{-j 2π f τ}: the table's entry at or below f·τ turns, turned
                // on by the remainder, an angle below 2π/4096, for which the
                // short series is exact to double precision (r² < 2.4e-6).
                // f·τ is never negative; receivers within a few hundred
                // metres keep the steps far inside the int64 range.
                const double steps = toneSteps_[t] * delay;
                // Negative, huge or non-finite steps are taken as step 0.
                const int64_t whole = steps >= 0.0 && steps < 1e15 ? static_cast<int64_t>(steps) : 0;
                // The fractional step in radians, in [0, 2π/4096).
                const double rest = (steps - static_cast<double>(whole)) * kTurnStep;
                const double r2 = rest * rest;
                // Taylor series of cos to r⁴ and sin to r⁵ of the remainder.
                const double c = 1.0 - r2 * (0.5 - r2 * (1.0 / 24.0));
                const double s = rest * (1.0 - r2 * (1.0 / 6.0 - r2 * (1.0 / 120.0)));
                // Masking wraps whole turns away, since e^{-j2πn} = 1; steps 5000.3 use entry 904
                // and a remainder of 0.3 steps.
                const Pressure& base = turns[static_cast<size_t>(whole & (kTurnTableSize - 1))];
                // The table entry times e^{-j rest} = c - j s: re = br·c + bi·s, im = bi·c - br·s.
                const double turnRe = base.real() * c + base.imag() * s;
                const double turnIm = base.imag() * c - base.real() * s;
                row[t] = {shareRe * turnRe - shareIm * turnIm, shareRe * turnIm + shareIm * turnRe};
            }
        }
    }
}

void ReceiverField::levelsFromSum(std::span<const Pressure> sum, LevelTable& out) const {
    out.resize(line_.position.size());
    const size_t tones = static_cast<size_t>(toneCount());
    for (size_t r = 0; r < line_.position.size(); ++r) {
        // Bands outside the field's range stay kSilentLevel.
        out[r].fill(kSilentLevel);
        const Pressure* row = sum.data() + r * tones;
        for (int32_t b = 0; b < bandCount_; ++b) {
            double energy = 0.0;
            for (int32_t k = 0; k < kBandAverageTones; ++k) energy += std::norm(row[b * kBandAverageTones + k]);
            // Mean energy over the band's tones, so the level is the band average of the summed
            // pressures.
            energy /= kBandAverageTones;
            out[r][static_cast<size_t>(firstBand_ - 1 + b)] =
                energy > 0.0 && std::isfinite(energy) ? 10.0 * std::log10(energy) : kSilentLevel;
        }
    }
}

void ReceiverField::levelsOf(const WorkingDesign& design, LevelTable& out) {
    std::array<float, kMaxBoxes> difference{};
    for (int32_t k = 0; k < kMaxBoxes; ++k) difference[k] = design.boxes[k].differenceAngle;
    // Moves instance_ away from the current design; this is harmless, because tryCandidate and
    // setCurrent place their own angles before computing.
    place(design.gridElevation, difference);
    // Local buffers, so this works without keepSums and leaves the current and candidate rows
    // intact.
    std::vector<Pressure> sum(pressureCount());
    std::vector<Pressure> scratch(pressureCount());
    for (int32_t box = 0; box < boxCount_; ++box) {
        computeBox(box, scratch);
        for (size_t i = 0; i < sum.size(); ++i) sum[i] += scratch[i];
        if (pulse_) pulse_();
    }
    levelsFromSum(sum, out);
}

void ReceiverField::boxPressuresOf(const WorkingDesign& design, std::vector<Pressures>& out) {
    std::array<float, kMaxBoxes> difference{};
    for (int32_t k = 0; k < kMaxBoxes; ++k) difference[k] = design.boxes[k].differenceAngle;
    place(design.gridElevation, difference);
    out.assign(static_cast<size_t>(boxCount_), Pressures(pressureCount()));
    for (int32_t box = 0; box < boxCount_; ++box) {
        computeBox(box, out[static_cast<size_t>(box)]);
        if (pulse_) pulse_();
    }
}

namespace {

std::array<float, kMaxBoxes> asFloats(const SplayAngles& angles) {
    std::array<float, kMaxBoxes> difference{};
    for (int32_t k = 0; k < kMaxBoxes; ++k) difference[k] = static_cast<float>(angles.difference[k]);
    return difference;
}

}  // namespace

void ReceiverField::setCurrent(const SplayAngles& angles, LevelTable& out) {
    keepSums();
    place(static_cast<float>(angles.grid), asFloats(angles));
    // Row 0 stays zero; each box adds itself to the row above, so row boxCount ends up as the full
    // sum.
    for (int32_t box = 0; box < boxCount_; ++box) addBox(box, sumRow(box, true), sumRow(box + 1, true));
    current_ = angles;
    hasCurrent_ = true;
    // Nothing pending, so acceptCandidate does nothing until a candidate is tried.
    candidateFirst_ = boxCount_;
    levelsFromSum(sumRow(boxCount_, true), out);
}

int32_t ReceiverField::firstChangedBox(const SplayAngles& candidate) const {
    // A new grid moves every box, so all must be recomputed.
    if (candidate.grid != current_.grid) return 0;
    for (int32_t k = 0; k < boxCount_; ++k) {
        if (candidate.difference[k] != current_.difference[k]) return k;
    }
    return boxCount_;
}

int32_t ReceiverField::tryCandidate(const SplayAngles& candidate, LevelTable& out) {
    // Without a current design, the first candidate becomes the current one, and all boxCount
    // boxes count as recomputed.
    if (!hasCurrent_) {
        setCurrent(candidate, out);
        return boxCount_;
    }
    candidate_ = candidate;
    candidateFirst_ = firstChangedBox(candidate);
    // An identical candidate reuses the current full sum. candidateFirst_ stays boxCount, so
    // acceptCandidate has nothing to do.
    if (candidateFirst_ == boxCount_) {
        levelsFromSum(sumRow(boxCount_, true), out);
        return 0;
    }
    place(static_cast<float>(candidate.grid), asFloats(candidate));
    for (int32_t box = candidateFirst_; box < boxCount_; ++box) {
        // The first changed box builds on the current row above it, since the boxes above are
        // unchanged, and the candidate rows chain from there. With boxCount 8 and the first change
        // at box 3, rows 4..8 are written and 5 is returned.
        addBox(box, sumRow(box, box == candidateFirst_), sumRow(box + 1, false));
    }
    levelsFromSum(sumRow(boxCount_, false), out);
    return boxCount_ - candidateFirst_;
}

void ReceiverField::acceptCandidate() {
    if (!hasCurrent_ || candidateFirst_ == boxCount_) return;
    // The rows above candidateFirst_ + 1 hold the candidate's sums, so flipping their marks adopts
    // them without copying; row candidateFirst_ and the rows above it were shared.
    for (int32_t k = candidateFirst_ + 1; k <= boxCount_; ++k) currentRow_[static_cast<size_t>(k)] ^= 1u;
    current_ = candidate_;
    candidateFirst_ = boxCount_;
}

}  // namespace ksr
