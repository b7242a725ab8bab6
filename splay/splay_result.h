#pragma once
// What an auto-splay run answers: its designs, each evaluated over the
// audience with the figures of its report. Levels in dB.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bands/bands.h"
#include "design/working_design.h"

namespace ksr {

// The figures of one band over the receivers, dB unless named.
struct BandFigures {
    double mean = 0.0;            // mean level
    double deviation = 0.0;       // standard deviation of level - target - mean
    double spread90to10 = 0.0;    // 90 % quantile - 10 % quantile of the same residual
    double range = 0.0;           // max - min of the level
    double fittedSlope = 0.0;     // least-squares slope, dB per doubling of distance
    double shareWithin3dB = 0.0;  // share of receivers within ±3 dB of target + mean, 0..1
};

// Over all receivers, each with its weight (the spread's quantiles and the
// range count receivers alone).
struct FieldFigures {
    std::array<BandFigures, kBandCount> band{};  // band 1 first
    double summary = 0.0;          // mean deviation over bands 11..20
    double meanLevel1to8k = 0.0;   // mean of the band means over bands 11..20
};

// The figures of one zone (or of all), each the mean over bands 11..20, dB
// unless named. The residual is level - target - the band's mean over all
// zones, so that a zone sitting below the others shows it.
struct ZoneFigures {
    double summary = 0.0;         // evenness within the zone: deviation of level - target about the zone's own mean
    double offset = 0.0;          // the zone's mean residual: above (+) or below (-) the target line of all zones
    double fittedSlope = 0.0;     // least-squares slope of level against distance, dB per doubling
    double spread90to10 = 0.0;    // 90 % quantile - 10 % quantile of the residual
    double shareWithin3dB = 0.0;  // share of the zone's receivers within ±3 dB of the residual's zero, 0..1
    double meanLevel1to8k = 0.0;  // mean level
};

// One design evaluated over the audience.
struct SplayCandidate {
    WorkingDesign design;                  // grid elevation and difference angles set; elevations recomputed
    FieldFigures figures;
    std::vector<ZoneFigures> zones;        // per zone of the request, in its order
    ZoneFigures allZones;                  // the same over every receiver, weighted
    std::vector<double> distance;          // horizontal distance of each receiver, metres
    std::vector<int32_t> zone;             // the zone of each receiver, 0 first; receivers run zone by zone
    std::vector<std::array<double, kBandCount>> level;  // per receiver, per band, dB
};

struct SplayResult {
    SplayCandidate proposal;           // the optimiser's design
    SplayCandidate input;              // the design as handed in
    SplayCandidate constantCurvature;  // best constant-curvature array (one angle, whole-degree grid)
    SplayCandidate equalShare;         // geometric equal-share curving, rounded to legal angles
    SplayCandidate unshaded;           // with shading asked for, the proposal's angles with the gains handed in;
                                       // otherwise empty (no design, no levels)
    std::vector<std::string> unreached;  // plain statements of what could not be reached; empty when all was
    int64_t evaluations = 0;           // designs evaluated
    double seconds = 0.0;              // wall-clock run time, seconds
    bool cancelled = false;            // the progress callback asked to stop: the proposal is the best design
                                       // so far, and no candidate is evaluated (figures and levels empty)
};

}  // namespace ksr
