/*
 * Turns an auto-splay result into what the dialog shows. optimisedBandLevels reduces each
 * receiver's band levels to one value for the distance curve. splaySummaryLines writes the figures
 * of the current design, the proposal and the constant-curvature baseline as text lines. Both only
 * read the result. Every number reaches text through formatted. Zone lines appear only when the
 * proposal has several zones, and shading lines only when the unshaded candidate holds levels.
 */
#include "splay/splay_report.h"

#include <cmath>
#include <cstdio>

#include "model/numeric.h"
#include "splay/splay_request.h"

namespace ksr {

namespace {

template <class... Args>
std::string formatted(const char* format, Args... args) {
    // snprintf returns the length the whole text would need. A longer text is cut to the 159
    // characters the buffer holds before its terminator. A negative return (an encoding failure)
    // gives an empty string.
    char buffer[160];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    if (length < 0) return std::string();
    return std::string(buffer, static_cast<size_t>(length) < sizeof buffer ? static_cast<size_t>(length)
                                                                           : sizeof buffer - 1);
}

}  // namespace

std::vector<double> optimisedBandLevels(const SplayCandidate& candidate) {
    std::vector<double> levels;
    levels.reserve(candidate.level.size());
    // Bands 11 to 20 inclusive: 10 bands.
    constexpr int32_t bands = kLastOptimisedBand - kFirstOptimisedBand + 1;
    for (const auto& receiver : candidate.level) {
        double sum = 0.0;
        for (int32_t band = kFirstOptimisedBand; band <= kLastOptimisedBand; ++band)
            sum += receiver[static_cast<size_t>(band - 1)];
        // The plain mean of dB values, not of power: 90 and 100 dB average to 95.
        levels.push_back(sum / bands);
    }
    return levels;
}

std::vector<std::string> splaySummaryLines(const SplayResult& result, std::span<const std::string> zoneNames) {
    std::vector<std::string> lines;
    lines.push_back(formatted("Evenness 1-8 kHz (deviation, lower is better): current %.1f dB, proposal %.1f dB, "
                              "constant curvature %.1f dB",
                              result.input.figures.summary, result.proposal.figures.summary,
                              result.constantCurvature.figures.summary));
    lines.push_back(formatted("Mean level 1-8 kHz: current %.1f dB, proposal %.1f dB, constant curvature %.1f dB",
                              result.input.figures.meanLevel1to8k, result.proposal.figures.meanLevel1to8k,
                              result.constantCurvature.figures.meanLevel1to8k));
    const WorkingDesign& proposal = result.proposal.design;
    std::string splays = formatted("Proposal: grid %d deg, splays", truncateToInt32(proposal.gridElevation));
    // The count is held within kMinBoxes..kMaxBoxes, so both box loops below index within that
    // range whatever boxCount holds.
    const int32_t count = clampIndex(proposal.boxCount, kMinBoxes, kMaxBoxes);
    for (int32_t k = 1; k < count; ++k)
        splays += formatted(" %d", truncateToInt32(proposal.boxes[static_cast<size_t>(k)].differenceAngle));
    lines.push_back(splays + " deg");
    const std::vector<ZoneFigures>& zones = result.proposal.zones;
    // With a single zone no per-zone line is written.
    for (size_t z = 0; zones.size() > 1 && z < zones.size(); ++z) {
        // A zone past the end of zoneNames is numbered from 1: the third zone with two names given
        // reads "Zone 3".
        const std::string name = z < zoneNames.size() ? zoneNames[z] : "Zone " + std::to_string(z + 1);
        // The offset is printed as its size with a word for its sign: -1.4 reads "1.4 dB below".
        // An offset of exactly 0 reads "above".
        lines.push_back(name + formatted(": evenness %.1f dB, %.1f dB %s the target, %.0f %% within 3 dB",
                                         zones[z].summary, std::fabs(zones[z].offset),
                                         zones[z].offset < 0.0 ? "below" : "above", 100.0 * zones[z].shareWithin3dB));
    }
    // The unshaded candidate holds levels only when shading was asked for, so this line marks a
    // shaded run.
    if (!result.unshaded.level.empty()) {
        // The level change is signed by %+: proposal 95.2 dB against unshaded 96.0 dB prints "-0.8
        // dB".
        std::string gains = formatted("Shading: evenness %.1f dB unshaded, %.1f dB shaded, mean level %+.1f dB; gains",
                                      result.unshaded.figures.summary, result.proposal.figures.summary,
                                      result.proposal.figures.meanLevel1to8k - result.unshaded.figures.meanLevel1to8k);
        // Gains run from box 0, unlike the splays, which start at box 1 because box 0 has no box
        // above to differ from.
        for (int32_t k = 0; k < count; ++k) gains += formatted(" %g", proposal.boxes[static_cast<size_t>(k)].gain);
        lines.push_back(gains + " dB");
    }
    // Unreached statements are appended last, word for word.
    for (const std::string& statement : result.unreached) lines.push_back(statement);
    return lines;
}

}  // namespace ksr
