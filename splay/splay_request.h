#pragma once
// What an auto-splay run is asked: the audience, the target and the shape
// rules of a request, the work it may spend, and the callback that hears its
// progress.
//
// Geometry (the host tool's): the array's reference point at (0, 0, trim),
// aimed towards -y and tilted by its grid elevation (array angles
// (0, grid, 0)). The audience is 1 to 8 zones, each a straight run of seats
// in the vertical plane of the aim; a zone's receivers lie evenly along it
// at ear height, at most 0.5 m apart, from (0, -near, floorNear + ear) to
// (0, -far, floorFar + ear) (both included). Zones may overlap in distance
// (a balcony over the floor) or meet (a floor, then a raked tier), and may
// rise above the reference point (an upper bowl or circle, served by aiming
// the top boxes up).
// Distances are horizontal, from the reference point.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/working_design.h"

namespace ksr {

inline constexpr double kReceiverSpacing = 0.5;  // metres along the audience line, at most
inline constexpr int32_t kFirstOptimisedBand = 11;  // 1 kHz
inline constexpr int32_t kLastOptimisedBand = 20;   // 8 kHz
// The largest splay between two line boxes, degrees: no step between
// neighbouring splays may ask for more.
inline constexpr int32_t kLargestSplay = 10;
// The steepest a flown grid tilts up, degrees: the top box aims no higher.
inline constexpr int32_t kHighestGrid = 60;
// A zone all of whose ears are seen more than this above the rigging point
// lies beyond the reach of every box (the steepest grid plus the spread of
// a box's beam), degrees.
inline constexpr double kSteepestSeat = kHighestGrid + 10.0;

// windows.h defines near and far as empty words of 16-bit C; the fields
// below keep their names whatever was included before, and a Windows file
// that reads them includes platform/windows_header.h, which undoes both.
#pragma push_macro("near")
#pragma push_macro("far")
#undef near
#undef far
// One straight run of seats in the vertical plane of the aim.
struct SplayZone {
    double near = 5.0;       // horizontal distance of the first receiver, metres
    double far = 40.0;       // horizontal distance of the last receiver, metres
    double floorNear = 0.0;  // floor height at near, metres
    double floorFar = 0.0;   // floor height at far, metres
    double weight = 0.0;     // the zone's share of the objective; 0 takes the zone's length in metres
};

inline constexpr size_t kMaxSplayZones = 8;
// The seats of all zones together, metres along the runs, at most: it bounds
// the receivers (and the search's memory) of a request.
inline constexpr double kLongestSeating = 600.0;

struct SplayRequest {
    double trim = 10.0;      // height of the array's reference point above the floor datum, metres
    // The one-zone form: the audience line, used when zones is empty.
    double near = 5.0;       // horizontal distance of the first receiver, metres
    double far = 40.0;       // horizontal distance of the last receiver, metres
    double floorNear = 0.0;  // floor height at near, metres
    double floorFar = 0.0;   // floor height at far, metres
    double earHeight = 1.2;  // metres above the floor, in every zone
    double slope = 0.0;      // target level change per doubling of distance, dB (0 to -3 in practice)
    bool allowZeroSplay = false;  // may a box below box 0 hang at 0° to the box above?
    double maxStep = 2.0;    // largest change between neighbouring splays, degrees
    // The zones, 1 to kMaxSplayZones; when given, near, far, floorNear and
    // floorFar above are not read.
    std::vector<SplayZone> zones;
    bool shadeGains = false;  // choose each box's gain on the gain grid too
};
#pragma pop_macro("far")
#pragma pop_macro("near")

// The zones a request stands for: its zones, or the one zone of its
// single-line fields (weight 0) when it has none.
std::vector<SplayZone> splayZones(const SplayRequest& request);

// A zone's weight as the objective takes it: the weight given, or its
// length along the seats when that is 0, metres.
double zoneWeight(const SplayZone& zone);

// A request that cannot be computed, in words for the user ("The far edge of
// the audience must lie beyond its near edge."); nullopt when it can.
// Checks every number for being finite and in range, and the design for
// being one the optimiser handles (a ground-stacked design is refused here).
// An audience above the rigging point is refused only where no box could
// reach it: a zone whose ears all lie more than kSteepestSeat above it.
std::optional<std::string> checkSplayRequest(const WorkingDesign& design, const SplayRequest& request);

// How much work a run may spend. The defaults are the product's: the
// dialog and the host tool run with them, and every figure quoted for the
// optimiser is theirs. A smaller budget keeps every rule a proposal obeys
// and every figure the result carries; it only searches less (a test or the
// fuzz target that needs the whole run, not the best design).
struct SplayBudget {
    // The angle search's work, in boxes computed at every receiver, per box
    // of the design: enough for the local searches to settle on every
    // scenario tried.
    double searchWorkPerBox = 400.0;
    // Designs the gain shading tries, at most: far more than the searches
    // tried needed to settle.
    int32_t shadingTries = 20000;
    // The constant-curvature baseline tries the grids from the highest the
    // aim allows down, this many degrees apart (1: every whole degree).
    int32_t baselineGridStep = 1;
};

// Told the fraction done (0..1) now and then; returns false to stop the
// search, which then ends within a few designs and answers the best one so
// far. Called at least every 50 ms of work (every 10 ms or so), on the
// thread that runs autoSplay, and once more with 1 at the end.
using SplayProgress = std::function<bool(double fraction)>;

}  // namespace ksr
