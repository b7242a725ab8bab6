/*
 * Checks how the splay report turns a SplayResult into text. optimisedBandLevels averages each
 * receiver's optimised bands. splaySummaryLines gives lines for the figures and the proposal's
 * angles, one line per zone when there are several, a shading line when an unshaded candidate was
 * evaluated, and then the unreached statements.
 */
#include "splay/splay_report.h"
#include "splay/splay_request.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "design/design_rules.h"

namespace {

// Six type-4 boxes, with box 0 at a difference angle of 0 and every other box at splay. The loop
// sets the whole boxes array, not only the first boxCount boxes, and recomputeElevations then
// derives the elevations.
ksr::WorkingDesign curvedArray(float grid, float splay) {
    ksr::WorkingDesign design;
    design.boxCount = 6;
    design.gridElevation = grid;
    for (size_t k = 0; k < design.boxes.size(); ++k) {
        design.boxes[k].type = 4;
        design.boxes[k].differenceAngle = k == 0 ? 0.0f : splay;
    }
    ksr::recomputeElevations(design);
    return design;
}

// Only the two figures that the summary lines print are set; everything else keeps its default.
ksr::SplayCandidate candidate(double summary, double mean) {
    ksr::SplayCandidate c;
    c.figures.summary = summary;
    c.figures.meanLevel1to8k = mean;
    return c;
}

}  // namespace

TEST(SplayReport, TheCurveAveragesTheOptimisedBandsOfEachReceiver) {
    ksr::SplayCandidate c;
    std::array<double, ksr::kBandCount> levels{};
    // Band b reads b dB on both receivers, so a curve value is simply the mean of the optimised
    // band numbers.
    for (int32_t band = 1; band <= ksr::kBandCount; ++band) levels[static_cast<size_t>(band - 1)] = band;
    c.level = {levels, levels};
    c.level[1][ksr::kFirstOptimisedBand - 1] += 10.0;  // one optimised band 10 dB up: the mean rises 1 dB
    c.level[1][0] += 50.0;                             // bands outside 1..8 kHz do not count
    const std::vector<double> curve = ksr::optimisedBandLevels(c);
    ASSERT_EQ(curve.size(), 2u);
    EXPECT_DOUBLE_EQ(curve[0], 15.5);  // the mean of 11..20
    EXPECT_DOUBLE_EQ(curve[1], 16.5);
}

TEST(SplayReport, TheSummaryGivesTheFiguresTheSplaysAndWhatWasNotReached) {
    ksr::SplayResult result;
    result.input = candidate(4.24, 91.0);
    result.proposal = candidate(1.5, 92.34);
    result.proposal.design = curvedArray(-3, -2);
    result.proposal.design.boxes[5].differenceAngle = -5;
    result.constantCurvature = candidate(2.0, 92.0);
    result.unreached = {"The last receivers lie above the top box's aim."};
    const std::vector<std::string> lines = ksr::splaySummaryLines(result);
    // Four lines: summary evenness, mean level, the proposal's angles, then the one unreached
    // statement. Figures print to one decimal, so 4.24 reads 4.2 and 92.34 reads 92.3.
    ASSERT_EQ(lines.size(), 4u);
    for (const char* figure : {"current 4.2 dB", "proposal 1.5 dB", "constant curvature 2.0 dB"})
        EXPECT_NE(lines[0].find(figure), std::string::npos) << lines[0];
    for (const char* figure : {"current 91.0 dB", "proposal 92.3 dB", "constant curvature 92.0 dB"})
        EXPECT_NE(lines[1].find(figure), std::string::npos) << lines[1];
    // Box 0's angle is not listed: six boxes give five splays, the last being box 5's -5.
    EXPECT_EQ(lines[2], "Proposal: grid -3 deg, splays -2 -2 -2 -2 -5 deg");
    EXPECT_EQ(lines[3], result.unreached[0]);
}

TEST(SplayReport, SeveralZonesAndShadingGetLinesOfTheirOwn) {
    ksr::SplayResult result;
    result.input = candidate(4.0, 91.0);
    result.proposal = candidate(1.6, 92.0);
    result.proposal.design = curvedArray(-3, -2);
    result.proposal.design.boxes[5].gain = -1.5f;
    result.constantCurvature = candidate(2.0, 92.0);
    result.proposal.zones.resize(2);
    // Fields in ZoneFigures order: summary, offset, fitted slope, spread, share within 3 dB, mean
    // level.
    result.proposal.zones[0] = {1.4, 0.62, -1.0, 4.0, 0.9, 93.0};
    result.proposal.zones[1] = {1.9, -1.04, 0.0, 5.0, 0.755, 90.0};
    result.unshaded = candidate(1.8, 92.7);
    result.unshaded.level.resize(3);  // evaluated: shading was asked for
    const std::vector<std::string> names{"Audience", "Balcony or tier"};
    const std::vector<std::string> lines = ksr::splaySummaryLines(result, names);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "Audience: evenness 1.4 dB, 0.6 dB above the target, 90 % within 3 dB");
    // An offset of -1.04 reads as 1.0 dB below, and a share of 0.755 as 76 %.
    EXPECT_EQ(lines[4], "Balcony or tier: evenness 1.9 dB, 1.0 dB below the target, 76 % within 3 dB");
    // The unshaded summary 1.8 is set against the proposal's 1.6, and the mean level is 92.0 -
    // 92.7 = -0.7; the gains list every box up to boxCount.
    EXPECT_EQ(lines[5], "Shading: evenness 1.8 dB unshaded, 1.6 dB shaded, mean level -0.7 dB; gains 0 0 0 0 0 -1.5 dB");
    // Without names the zones are numbered; a single zone gets no line.
    EXPECT_EQ(ksr::splaySummaryLines(result)[4].rfind("Zone 2: evenness", 0), 0u);
    result.proposal.zones.resize(1);
    // A default unshaded candidate has an empty level table, so the shading line goes as well as
    // the zone line, leaving three.
    result.unshaded = {};
    EXPECT_EQ(ksr::splaySummaryLines(result).size(), 3u);
}
