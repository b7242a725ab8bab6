#include "splay/auto_splay.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

#include "design/design_rules.h"
#include "model/numeric.h"
#include "model/response.h"
#include "model/rotation.h"
#include "splay/hanging.h"
#include "splay/receiver_field.h"
#include "splay/splay_baselines.h"
#include "splay/splay_figures.h"
#include "splay/splay_limits.h"
#include "splay/splay_search.h"
#include "splay/splay_shading.h"

namespace ksr {

namespace {

// Gain shading: how far below the unshaded proposal's mean level (1-8 kHz,
// all zones) the shaded one may fall, and its share of the planned work.
constexpr double kShadingAllowance = 1.5;  // dB
constexpr double kShadingWorkPerBox = 60.0;
// The shading search scales pressures in double; the model takes gains in
// single precision. Levels of the two agree to this much.
constexpr double kGainRounding = 1e-6;  // dB
// A zone whose mean residual lies further than this from the target of all
// zones is named in the statements.
constexpr double kZoneOffset = 3.0;  // dB

// The level floor of the search: how far below the best constant-curvature
// array's mean level (1-8 kHz) a proposal may fall before it is penalised.
constexpr double kLevelAllowance = 0.75;  // dB

// Statements about the audience: a stretch counts when the level stays this
// far from the target over at least kShortestStretch metres.
constexpr double kStretchDeviation = 6.0;  // dB
constexpr double kShortestStretch = 1.0;   // metres
constexpr double kSlopeTolerance = 1.5;    // dB per doubling
constexpr double kCoverageMargin = 10.0;   // degrees below the bottom box's aim

std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// Elevation of the line from the reference point to a point of the
// audience, degrees.
double elevationFromTop(const SplayRequest& request, double distance, double floor) {
    return std::atan2(floor + request.earHeight - request.trim, distance) * kRadToDeg;
}

SplayCandidate candidateOf(ReceiverField& field, const WorkingDesign& design, std::span<const double> target,
                           int32_t zoneCount) {
    SplayCandidate candidate;
    candidate.design = design;
    field.levelsOf(design, candidate.level);
    const AudienceLine& line = field.receivers();
    candidate.distance = line.distance;
    candidate.zone = line.zone;
    candidate.figures = fieldFigures(candidate.level, candidate.distance, target, line.weight);
    candidate.zones = zoneFigures(candidate.level, candidate.distance, target, line.weight, line.zone, zoneCount);
    candidate.allZones = allZoneFigures(candidate.level, candidate.distance, target, line.weight);
    return candidate;
}

// The mean over bands 11..20 of level - target - band mean (weighted over
// all receivers), per receiver.
std::vector<double> meanResidual(const SplayCandidate& candidate, std::span<const double> target,
                                 std::span<const double> weight) {
    std::vector<double> residual(candidate.level.size(), 0.0);
    double total = 0.0;
    for (size_t r = 0; r < residual.size(); ++r) total += weight[r];
    for (int32_t band = kFirstOptimisedBand; band <= kLastOptimisedBand; ++band) {
        double mean = 0.0;
        for (size_t r = 0; r < residual.size(); ++r) mean += weight[r] * (candidate.level[r][band - 1] - target[r]);
        mean /= total;
        for (size_t r = 0; r < residual.size(); ++r) residual[r] += candidate.level[r][band - 1] - target[r] - mean;
    }
    for (double& value : residual) value /= kLastOptimisedBand - kFirstOptimisedBand + 1;
    return residual;
}

// The elevation of a zone's ears at a distance along it, seen from the
// reference point, degrees.
double seenAt(const SplayRequest& request, const SplayZone& zone, double distance) {
    const double t = zone.far > zone.near ? (distance - zone.near) / (zone.far - zone.near) : 0.0;
    return elevationFromTop(request, distance, zone.floorNear + t * (zone.floorFar - zone.floorNear));
}

// What a statement says bound it, beyond the rules of the bottom boxes'
// curving (curvingLimit).
struct Bounds {
    double top = 0.0;            // the top box's aim, degrees
    bool topAtAimLimit = false;  // as high as the aim rule allows
    bool outOfWork = false;      // the search spent its work before it settled
    std::string curving;         // what kept the bottom boxes from curving further, as curvingLimit says
};

// " The aim rule bound it: ...": seats seen up to highest degrees that a top
// box held at the aim rule's limit does not reach.
std::string aimClause(const Bounds& bounds, double highest) {
    return format(" The aim rule bound it: the top box aims at %.0f degrees, as high as the rule allows (2 degrees "
                  "above the line to the highest far seat), and these seats are seen up to %.0f degrees.",
                  bounds.top, highest);
}

// The clause of a statement no rule explains: the budget when the search
// ran out of work, else the evenness of the rest of the audience.
std::string otherClause(const Bounds& bounds) {
    if (bounds.outOfWork) return " The budget bound it: the search spent its work before it settled.";
    return " No rule bound it: a design closer to the target here left the rest of the audience less even.";
}

// "From 2 m to 6.5 m the level stays more than 6 dB below the target": each
// stretch of a zone where the 1-8 kHz residual stays beyond
// kStretchDeviation ("In zone 2, from ..." when there are several), with
// what bound it: the aim rule for the far or high seats of a zone the top
// box cannot aim higher at, the bottom boxes' curving for its near seats.
void addStretches(const SplayCandidate& proposal, const SplayRequest& request, const Bounds& bounds,
                  std::span<const double> target, std::span<const double> weight, bool several,
                  std::vector<std::string>& out) {
    const std::vector<SplayZone> zones = splayZones(request);
    const std::vector<double> residual = meanResidual(proposal, target, weight);
    for (const int32_t sign : {-1, +1}) {
        size_t r = 0;
        while (r < residual.size()) {
            if (sign * residual[r] <= kStretchDeviation) {
                ++r;
                continue;
            }
            const size_t first = r;
            const int32_t zone = proposal.zone[first];
            while (r < residual.size() && proposal.zone[r] == zone && sign * residual[r] > kStretchDeviation) ++r;
            const double from = proposal.distance[first], to = proposal.distance[r - 1];
            if (to - from < kShortestStretch) continue;
            const bool atNearEnd = first == 0 || proposal.zone[first - 1] != zone;
            const bool atFarEnd = r == residual.size() || proposal.zone[r] != zone;
            const std::string where = several ? "In zone " + std::to_string(zone + 1) + ", from" : "From";
            std::string statement = where + format(" %.1f m to %.1f m the level stays more than %g dB ", from, to,
                                                   kStretchDeviation) +
                                    (sign < 0 ? "below" : "above") + " the target (1-8 kHz).";
            const size_t z = static_cast<size_t>(std::clamp<int32_t>(zone, 0, static_cast<int32_t>(zones.size()) - 1));
            const double highest = std::max(seenAt(request, zones[z], from), seenAt(request, zones[z], to));
            if (sign < 0 && bounds.topAtAimLimit && (atFarEnd || highest > bounds.top)) {
                statement += aimClause(bounds, highest);
            } else if (sign < 0 && atNearEnd && !atFarEnd) {
                statement += " These seats lie below the bottom boxes' aim; " + bounds.curving;
            } else {
                statement += otherClause(bounds);
            }
            out.push_back(statement);
        }
    }
}

// What kept the bottom box from aiming further down, as the end of a
// sentence: the limit that bound, with its figure. In order: every pair at
// the largest angle it may take, or an audience spanning more than all of
// them together (the boxes' total curvature, or the rigging rules where a
// pair may take less than the largest splay); the bottom
// splay held by the largest step from the one above; the bottom pair at
// the largest its rule allows; the search's work spent; else the evenness
// of the rest of the audience, which the search judged worth more.
std::string curvingLimit(const WorkingDesign& design, const SplayLimits& limits, double span, bool outOfWork) {
    int32_t curving = 0, most = 0;
    int32_t last = -1, above = -1, lastLargest = 0, lastBox = 0;
    std::string capped;  // pairs whose rule holds them below the largest splay, at that angle
    for (int32_t k = 1; k < limits.boxCount; ++k) {
        const int32_t angle = std::clamp(truncateToInt32(-design.boxes[k].differenceAngle), -kLargestSplay,
                                         kLargestSplay);
        const int32_t largest = limits.allowed[k].empty() ? 0 : -limits.allowed[k].back();
        curving += angle;
        most += largest;
        if (largest < kLargestSplay) {
            capped += (capped.empty() ? "" : ", ") +
                      format("box %.0f at most %.0f degrees below box %.0f", k + 1.0, largest, k);
        }
        if (limits.linePair[k]) {
            above = last;
            last = angle;
            lastLargest = largest;
            lastBox = k;
        }
    }
    if (curving >= most || span > most) {
        if (!capped.empty()) {
            return format("the rigging rules bound it: the audience spans %.0f degrees seen from the array, and these "
                          "boxes curve by at most %.0f degrees, ",
                          span, most) +
                   capped + ".";
        }
        return format("the boxes' total curvature bound it: the audience spans %.0f degrees seen from the array, and "
                      "these boxes curve by at most %.0f degrees.",
                      span, most);
    }
    if (lastBox > 0 && above >= 0 && last < lastLargest && last + 1 - above > limits.step) {
        return format("the largest step between splays bound it (%.0f degrees): the bottom splay is %.0f degrees ",
                      limits.step, last) +
               format("under one of %.0f, and curving further would take a step of %.0f.", above, last + 1.0 - above);
    }
    if (lastBox > 0 && last >= lastLargest && lastLargest < kLargestSplay) {
        return format("the rigging rules bound it: box %.0f hangs at most %.0f degrees below the box above it.",
                      lastBox + 1.0, lastLargest);
    }
    if (outOfWork) return "the budget bound it: the search spent its work before it settled.";
    return format("no rule bound it (the boxes could curve %.0f degrees more): curving further left the rest of the "
                  "audience less even.",
                  static_cast<double>(most - curving));
}

std::vector<std::string> unreachedStatements(const SplayResult& result, const SplayRequest& request,
                                             const SplayLimits& limits, std::span<const double> target,
                                             std::span<const double> weight, bool outOfWork) {
    std::vector<std::string> out;
    const SplayCandidate& proposal = result.proposal;
    const std::vector<SplayZone> zones = splayZones(request);
    const bool several = zones.size() > 1;

    // Coverage: the near edge seen lowest from the bottom box, against its
    // aim; the audience's span from the highest far seat to the lowest near
    // seat seen from the reference point.
    const std::vector<SplayBoxPose> poses = splayBoxPoses(proposal.design, request.trim);
    const SplayBoxPose& bottom = poses.back();
    double nearAngle = 90.0, highestFar = -90.0, lowestNear = 90.0;
    for (const SplayZone& zone : zones) {
        nearAngle = std::min(nearAngle, std::atan2(zone.floorNear + request.earHeight - bottom.height,
                                                   zone.near - bottom.distance) *
                                            kRadToDeg);
        highestFar = std::max(highestFar, elevationFromTop(request, zone.far, zone.floorFar));
        lowestNear = std::min(lowestNear, elevationFromTop(request, zone.near, zone.floorNear));
    }
    Bounds bounds;
    bounds.top = proposal.design.gridElevation;
    bounds.topAtAimLimit = truncateToInt32(bounds.top) >= limits.gridHigh;
    bounds.outOfWork = outOfWork;
    bounds.curving = curvingLimit(proposal.design, limits, highestFar - lowestNear, outOfWork);
    addStretches(proposal, request, bounds, target, weight, several, out);
    if (nearAngle < bottom.elevation - kCoverageMargin) {
        out.push_back(format("The near edge lies %.0f degrees below the aim of the bottom box; ",
                             bottom.elevation - nearAngle) +
                      bounds.curving);
    }

    double slope = 0.0;
    for (int32_t band = kFirstOptimisedBand; band <= kLastOptimisedBand; ++band) {
        slope += proposal.figures.band[band - 1].fittedSlope;
    }
    slope /= kLastOptimisedBand - kFirstOptimisedBand + 1;
    if (std::fabs(slope - request.slope) > kSlopeTolerance) {
        // Falling faster than asked: the far seats want more, which the aim
        // rule denies once the top box aims as high as it may.
        out.push_back(format("The level changes by %.1f dB per doubling of distance (1-8 kHz) against a target of "
                             "%.1f dB.",
                             slope, request.slope) +
                      (slope < request.slope && bounds.topAtAimLimit ? aimClause(bounds, highestFar)
                                                                      : otherClause(bounds)));
    }
    if (several) {
        for (size_t z = 0; z < proposal.zones.size(); ++z) {
            const double offset = proposal.zones[z].offset;
            if (std::fabs(offset) <= kZoneOffset) continue;
            const double far = z < zones.size() ? elevationFromTop(request, zones[z].far, zones[z].floorFar) : 0.0;
            const bool aimHeld = offset < 0.0 && bounds.topAtAimLimit && far > bounds.top - kCoverageMargin;
            out.push_back("Zone " + std::to_string(z + 1) + format(" lies %.1f dB ", std::fabs(offset)) +
                          (offset < 0.0 ? "below" : "above") + " the target of all zones on average (1-8 kHz)." +
                          (aimHeld ? aimClause(bounds, far) : otherClause(bounds)));
        }
    }
    const double quieter = result.constantCurvature.figures.meanLevel1to8k - proposal.figures.meanLevel1to8k;
    if (quieter > 1.0) {
        bool shaded = false;  // the proposal's gains differ from the unshaded design's
        for (int32_t k = 0; request.shadeGains && k < kMaxBoxes; ++k) {
            shaded = shaded || result.proposal.design.boxes[k].gain != result.unshaded.design.boxes[k].gain;
        }
        out.push_back(format("The proposal is %.1f dB quieter over the audience (1-8 kHz) than the best "
                             "constant-curvature array.",
                             quieter) +
                      (shaded ? format(" The gain shading bound it: it may cost up to %.1f dB for evenness.",
                                       kShadingAllowance)
                              : otherClause(bounds)));
    }
    return out;
}

WorkingDesign withGains(const WorkingDesign& design, const std::array<float, kMaxBoxes>& gain) {
    WorkingDesign result = design;
    for (int32_t k = 0; k < kMaxBoxes; ++k) result.boxes[k].gain = gain[k];
    return result;
}

}  // namespace

SplayResult autoSplay(const WorkingDesign& design, const SplayRequest& request, const SplayProgress& progress,
                      const SplayBudget& budget) {
    const auto started = std::chrono::steady_clock::now();
    SplayResult result;
    // The design as handed in, its elevations recomputed from its angles: the
    // one copy of the run that is normalised; every other design of the run
    // starts from it.
    WorkingDesign input = design;
    recomputeElevations(input);
    if (const std::optional<std::string> problem = checkSplayRequest(input, request)) {
        result.input.design = result.proposal.design = result.constantCurvature.design = result.equalShare.design =
            input;
        result.unreached.push_back(*problem);
        return result;
    }
    const int32_t zoneCount = static_cast<int32_t>(splayZones(request).size());

    // Boxes beyond the count may hold types that do not stack; they are not
    // heard, and the rules repair them as the dialog would.
    WorkingDesign working = input;
    enforceStacking(working, ClampAngles::all);
    const SplayLimits limits = splayLimits(working, request);

    // The run's response data copies, shared by its three fields and dropped
    // with the run (see ReceiverField). Default-initialised: the copies are
    // written before they are read (ResponseCache::ready), so some 2 MB need
    // not be zeroed.
    const std::unique_ptr<ResponseCache> responses = std::make_unique_for_overwrite<ResponseCache>();
    ReceiverField field(working, request, kFirstOptimisedBand, kLastOptimisedBand, *responses);
    const std::vector<double> target = targetOffsets(field.distance(), request.slope);
    const std::vector<double> weight = field.receivers().weight;
    const int32_t gridStep = std::max(budget.baselineGridStep, 1);
    const double gridCount = (limits.gridHigh - limits.gridLow) / gridStep + 1;
    const double splayCount = kLargestSplay - limits.smallestSplay + 1;
    const double searchWork = std::max(0.0, budget.searchWorkPerBox) * limits.boxCount;  // NaN: none
    const double shadingWork = request.shadeGains ? kShadingWorkPerBox * limits.boxCount : 0.0;
    SearchMonitor monitor(progress, (gridCount * splayCount + 4.0) * limits.boxCount + searchWork + shadingWork);
    SplayScorer scorer(field, target, monitor);

    const ScoredAngles constant = bestConstantCurvature(scorer, limits, gridStep);
    const SplayAngles share = equalShare(working, request, limits);
    SplayAngles proposal = constant.angles;
    SplayScore proposalScore = constant.score;
    bool outOfWork = false;  // the search ended on its budget, not settled
    if (!scorer.stopped()) {
        scorer.setLevelFloor(constant.score.meanLevel - kLevelAllowance);
        const SplayAngles starts[] = {constant.angles, shaped(share, limits)};
        const ScoredAngles searched = searchSplay(scorer, limits, starts, searchWork);
        if (searched.found) {
            proposal = searched.angles;
            proposalScore = searched.score;
            outOfWork = searched.outOfWork;
        }
    }
    WorkingDesign proposed = withAngles(working, proposal);
    WorkingDesign unshaded = proposed;
    bool shaded = false;
    if (request.shadeGains && !scorer.stopped()) {
        const ShadedGains gains = shadeGains(field, proposed, target, weight,
                                             proposalScore.meanLevel - kShadingAllowance, monitor,
                                             std::max(budget.shadingTries, 0));
        // Kept only when it is more even; a cancel keeps the gains so far,
        // which obey the same rules.
        if (gains.summary < proposalScore.summary) {
            proposed = withGains(proposed, gains.gain);
            shaded = true;
        }
    }
    result.cancelled = scorer.stopped();
    result.evaluations = scorer.evaluations();

    const std::pair<SplayCandidate*, WorkingDesign> finals[] = {
        {&result.proposal, proposed},
        {&result.input, input},
        {&result.constantCurvature, withAngles(working, constant.angles)},
        {&result.equalShare, withAngles(working, share)},
    };
    if (result.cancelled) {
        // A stop answers at once: the designs as far as the search got, not
        // evaluated over every band (that would take as long again).
        for (const auto& [candidate, finalDesign] : finals) candidate->design = finalDesign;
        if (request.shadeGains) result.unshaded.design = unshaded;
        result.unreached.push_back("The search was cancelled; the designs are not evaluated.");
    } else {
        // The designs in every band; the callback still hears between them
        // (a stop asked now changes nothing, the work is nearly done). A
        // shaded proposal has gains of its own, so a field of its own.
        ReceiverField full(working, request, 1, kBandCount, *responses);
        full.setPulse([&monitor] { monitor.advance(1.0); });
        for (const auto& [candidate, finalDesign] : finals) {
            if (candidate == &result.proposal && shaded) continue;
            *candidate = candidateOf(full, finalDesign, target, zoneCount);
        }
        result.evaluations += 4;
        if (request.shadeGains) {
            result.unshaded = candidateOf(full, unshaded, target, zoneCount);
            ++result.evaluations;
            if (shaded) {
                ReceiverField fullShaded(proposed, request, 1, kBandCount, *responses);
                fullShaded.setPulse([&monitor] { monitor.advance(1.0); });
                result.proposal = candidateOf(fullShaded, proposed, target, zoneCount);
                // The rules of shading, judged on the full figures: never
                // less even, never more than the allowance quieter.
                const FieldFigures& plain = result.unshaded.figures;
                if (result.proposal.figures.summary > plain.summary ||
                    result.proposal.figures.meanLevel1to8k <
                        plain.meanLevel1to8k - kShadingAllowance - kGainRounding) {
                    result.proposal = result.unshaded;
                }
            } else {
                result.proposal = result.unshaded;
            }
        }
        result.unreached = unreachedStatements(result, request, limits, target, weight, outOfWork);
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    monitor.finish();
    return result;
}

}  // namespace ksr
