#pragma once
// The audience of a scene as auto-splay sees it: the audience areas cut by
// the vertical plane through an array's aim. Each stretch of the plane
// inside an area is a zone of seats; an area the plane crosses twice (a
// horseshoe) gives two, an area it misses gives none.
//
// Distances run along the plane from the array's plumb line, forward along
// the aim's horizontal direction (turn t: (sin t, -cos t) in plan, as the
// placement convention of scene.h has it); seats behind the array and
// within kNearestCutSeat of the plumb line are left out. A zone's floor
// heights come from its area's floor plane, raised by the area's ear height
// less the request's, so that the receivers stand at the area's ears.
//
// Pieces that continue each other (one ends where the next begins, on the
// same straight line of ears: an area drawn in two halves, neighbouring
// blocks of one rake) are joined into one zone named after both.

#include <string>
#include <vector>

#include "host/seating/audience_area.h"
#include "splay/splay_request.h"

namespace ksrhost {

inline constexpr double kNearestCutSeat = 1.0;  // metres from the plumb line

struct CutZone {
    std::string name;  // the area's name; "name (1)", "name (2)" for the stretches of an area crossed twice;
                       // "a + b" for pieces joined
    ksr::SplayZone zone;
    std::vector<std::string> areas;  // the names of the areas it was cut from, in order
};

// Where two pieces count as meeting, and as lying on one line: metres
// between the end of one and the start of the next, and between the ears
// of either and the line of the other.
inline constexpr double kJoinTolerance = 0.01;

// The zones in the order of the areas, each area's stretches near first; a
// joined zone stands where its nearer piece stood.
// x, y: the array's reference point in plan; turn: its turn about the
// vertical, degrees; earHeight: the request's, metres.
std::vector<CutZone> cutAudience(const std::vector<AudienceArea>& areas, double x, double y, double turn,
                                 double earHeight);

}  // namespace ksrhost
