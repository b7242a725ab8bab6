/*
 * Checks an auto-splay request before the optimiser runs and answers the first problem found as a
 * sentence for the user, or nullopt. checkSplayRequest keeps a fixed order: the zone count, then
 * every number for being finite, then each zone's ranges and the total seating, then ear and
 * rigging heights, reach from the rigging point, slope and step, and the design last through
 * checkDesign. splayZones and zoneWeight give the one-zone fields and the zone list one shape, so
 * checks and optimiser read zones alone. zoneMessage adds "Zone n: " only when there are several.
 */
#include "splay/splay_request.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "design/design_rules.h"
#include "model/catalogue.h"
#include "model/rotation.h"

namespace ksr {

namespace {

// Limits of a request the optimiser takes on: metres and dB per doubling.
constexpr double kLongestDistance = 300.0;
constexpr double kNearest = 1.0;
constexpr double kHighestTrim = 200.0;
// The lowest floor also bounds the rigging height from below.
constexpr double kLowestFloor = -50.0, kHighestFloor = 100.0;
constexpr double kHighestEar = 5.0;
// Target slope limits in dB per doubling of distance: from -6 up to +3.
constexpr double kSteepestSlope = -6.0, kRisingSlope = 3.0;
constexpr double kHeaviestZone = 1e6;  // a zone's weight, at most

// Always passes three doubles, and a pattern with fewer specifiers ignores the rest. Counts are
// therefore cast to double and printed with %g. A text over 255 characters is cut.
std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// Boxes are numbered from 1 for the user. A type findBoxType does not know reads "unknown type".
std::string boxName(const WorkingDesign& design, int32_t k) {
    const BoxTypeEntry* entry = findBoxType(design.boxes[k].type);
    return "box " + std::to_string(k + 1) + " (" + (entry ? entry->name : "unknown type") + ")";
}

// Tests in order: box count, ground stacking, each box's type and numbers, the grid, the running
// elevations, at least one line box, then the hanging order. The first failure is returned.
std::optional<std::string> checkDesign(const WorkingDesign& design) {
    if (design.boxCount < kMinBoxes || design.boxCount > kMaxBoxes) return "The design must have 4 to 16 boxes.";
    if (design.groundStacked != 0) {
        return "Auto-splay aims flown arrays; this design is ground stacked. Clear Ground Stacked to aim it.";
    }
    // The line-box test waits until every box has passed its number checks, so a bad number is
    // reported before a missing line box.
    bool audible = false;
    for (int32_t k = 0; k < design.boxCount; ++k) {
        const DesignBox& box = design.boxes[k];
        if (!isCatalogueId(box.type)) return "Box " + std::to_string(k + 1) + " has no known box type.";
        if (!std::isfinite(box.gain) || !std::isfinite(box.differenceAngle)) {
            return "Box " + std::to_string(k + 1) + " needs a gain and an angle that are numbers.";
        }
        audible = audible || isLineBox(box.type);
    }
    if (!std::isfinite(design.gridElevation)) return "The grid elevation must be a number.";
    // Numbers each, the grid and the angles may still add up to elevations
    // beyond any number: such a design hangs nowhere and would be judged
    // silent (perfectly even).
    // Summed here as recomputeElevations sums them, without a copy of the
    // design.
    float elevation = design.gridElevation;
    for (int32_t k = 0; k < design.boxCount; ++k) {
        elevation += design.boxes[k].differenceAngle;
        // A float sum can overflow although each term is finite: a grid of 3e38 plus an angle of
        // 3e38 exceeds float's range and becomes infinite. The box named is the first one whose
        // running sum overflows.
        if (!std::isfinite(elevation)) {
            return "The elevation of box " + std::to_string(k + 1) +
                   " (the grid elevation plus the angles down to it) is not a number; enter smaller angles.";
        }
    }
    if (!audible) return "The design has no line box; KB340 and KBS450 carry no measured data to aim.";
    // Each box below the first must be allowed below the box directly above it and below the type
    // the trail yields for that pair. passBox adds it to the trail only after both tests pass.
    LineBoxTrail trail = startTrail(design.boxes[0].type);
    for (int32_t k = 1; k < design.boxCount; ++k) {
        const int32_t above = design.boxes[k - 1].type;
        const int32_t type = design.boxes[k].type;
        if (!canFollow(type, above) || !canFollow(type, referenceType(trail, above, type))) {
            return "The " + boxName(design, k) + " may not hang below the boxes above it; repair the design first.";
        }
        passBox(trail, type);
    }
    return std::nullopt;
}

// Elevation of the line from the reference point to a seat's ears, degrees.
double seenFromRigging(const SplayRequest& request, double distance, double floor) {
    // Positive when the ears lie above the reference point. With trim 10, ears 1.2 m above floor 0
    // and distance 8.8, atan2(-8.8, 8.8) gives -45 degrees.
    return std::atan2(floor + request.earHeight - request.trim, distance) * kRadToDeg;
}

}  // namespace

std::vector<SplayZone> splayZones(const SplayRequest& request) {
    // A given list is returned as it is. Otherwise the one-zone fields become a zone of weight 0,
    // so that zone weighs its own length.
    if (!request.zones.empty()) return request.zones;
    return {SplayZone{request.near, request.far, request.floorNear, request.floorFar, 0.0}};
}

double zoneWeight(const SplayZone& zone) {
    // A weight not above 0 falls back to the length along the seats: near 5, far 45, floors 0 and
    // 30 give hypot(40, 30) = 50.
    return zone.weight > 0.0 ? zone.weight : std::hypot(zone.far - zone.near, zone.floorFar - zone.floorNear);
}

namespace {

// "The far edge ..." as it reads for one zone, or "Zone 2: the far edge ..."
// when the request has several.
std::string zoneMessage(const std::string& prefix, std::string message) {
    // One zone, with an empty prefix, keeps the message as written. Otherwise the first letter is
    // lowered to read "Zone 2: the far edge ...".
    if (prefix.empty() || message.empty()) return message;
    message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
    return prefix + message;
}

std::optional<std::string> checkZone(const SplayZone& zone, const std::string& prefix) {
    if (zone.near < kNearest || zone.near > kLongestDistance) {
        return zoneMessage(prefix, format("The near edge of the audience must lie %g m to %g m from the array.",
                                          kNearest, kLongestDistance));
    }
    // Written as a negated comparison, so a far edge equal to the near edge is refused too.
    if (!(zone.far > zone.near)) return zoneMessage(prefix, "The far edge of the audience must lie beyond its near edge.");
    if (zone.far > kLongestDistance) {
        return zoneMessage(prefix, format("The far edge of the audience must lie within %g m.", kLongestDistance));
    }
    if (zone.floorNear < kLowestFloor || zone.floorNear > kHighestFloor || zone.floorFar < kLowestFloor ||
        zone.floorFar > kHighestFloor) {
        return zoneMessage(prefix, format("Floor heights must lie between %g m and %g m.", kLowestFloor, kHighestFloor));
    }
    // A weight of 0 is allowed and means the zone's length.
    if (zone.weight < 0.0 || zone.weight > kHeaviestZone) {
        return zoneMessage(prefix, format("The weight must lie between 0 (the zone's length) and %g.", kHeaviestZone));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> checkSplayRequest(const WorkingDesign& design, const SplayRequest& request) {
    // Counted on the list as given. An empty list passes, since it stands for the one-zone form.
    if (request.zones.size() > kMaxSplayZones) {
        return format("A request holds 1 to %g zones.", static_cast<double>(kMaxSplayZones));
    }
    const std::vector<SplayZone> zones = splayZones(request);
    const bool several = zones.size() > 1;
    // Index 2 gives "Zone 3: ", but only when there are several zones.
    auto prefixOf = [&](size_t z) { return several ? "Zone " + std::to_string(z + 1) + ": " : std::string(); };
    if (!std::isfinite(request.trim)) return std::string("The rigging height must be a number.");
    // Every number is checked for being finite before any range test, because a NaN fails both
    // sides of a comparison and would pass the range tests below.
    for (size_t z = 0; z < zones.size(); ++z) {
        const std::pair<double, const char*> numbers[] = {
            {zones[z].near, "near edge of the audience"},
            {zones[z].far, "far edge of the audience"},
            {zones[z].floorNear, "floor height at the near edge"},
            {zones[z].floorFar, "floor height at the far edge"},
            {zones[z].weight, "weight"}};
        for (const auto& [value, name] : numbers) {
            if (!std::isfinite(value)) return zoneMessage(prefixOf(z), std::string("The ") + name + " must be a number.");
        }
    }
    const std::pair<double, const char*> numbers[] = {{request.earHeight, "ear height"},
                                                      {request.slope, "target slope"},
                                                      {request.maxStep, "largest step between splays"}};
    for (const auto& [value, name] : numbers) {
        if (!std::isfinite(value)) return std::string("The ") + name + " must be a number.";
    }
    // Seating sums each zone's length along its run, whatever weight the zone was given. Two zones
    // of 300 m each make 600 m and pass; any more is refused.
    double seating = 0.0;
    for (size_t z = 0; z < zones.size(); ++z) {
        if (std::optional<std::string> problem = checkZone(zones[z], prefixOf(z))) return problem;
        seating += std::hypot(zones[z].far - zones[z].near, zones[z].floorFar - zones[z].floorNear);
    }
    if (seating > kLongestSeating) {
        return format("The zones hold %.0f m of seats together; at most %g m can be computed.", seating,
                      kLongestSeating);
    }
    if (request.earHeight < 0.0 || request.earHeight > kHighestEar) {
        return format("The ear height must lie between 0 m and %g m.", kHighestEar);
    }
    if (request.trim > kHighestTrim) return format("The rigging height must be at most %g m.", kHighestTrim);
    if (request.trim < kLowestFloor) return format("The rigging height must be at least %g m.", kLowestFloor);
    // Seats above the rigging point are served by aiming the top boxes up;
    // only a zone seen so steeply above it that no box can face it is
    // refused.
    for (size_t z = 0; z < zones.size(); ++z) {
        // Only the ears at the two edges are tested, and the zone is refused when even the lower
        // of those angles exceeds kSteepestSeat. With trim 10, ears 1.2 and a zone from 1 m to 10
        // m on a floor of 30, the angles are about 87 and 65 degrees. The lower one is under 70,
        // so the zone passes.
        const double nearSeen = seenFromRigging(request, zones[z].near, zones[z].floorNear);
        const double farSeen = seenFromRigging(request, zones[z].far, zones[z].floorFar);
        const double lowest = std::min(nearSeen, farSeen);
        if (lowest > kSteepestSeat) {
            return zoneMessage(prefixOf(z),
                               format("No box can reach these seats: they are seen %.0f to %.0f degrees above the "
                                      "rigging point, and a flown grid aims at most %g degrees up. Hang the array "
                                      "higher or move the seats further away.",
                                      lowest, std::max(nearSeen, farSeen), static_cast<double>(kHighestGrid)));
        }
    }
    if (request.slope < kSteepestSlope || request.slope > kRisingSlope) {
        return format("The target slope must lie between %g and %g dB per doubling of distance.", kSteepestSlope,
                      kRisingSlope);
    }
    // A step of 0 is allowed; the upper bound is the largest splay, 10 degrees.
    if (request.maxStep < 0.0 || request.maxStep > kLargestSplay) {
        return format("The largest step between neighbouring splays must lie between 0 and %g degrees.",
                      kLargestSplay);
    }
    // The design comes last, so a problem in the request is always reported first.
    return checkDesign(design);
}

}  // namespace ksr
