#pragma once
// Hanging a design as the host tool does for an auto-splay request: the
// array's reference point at (0, 0, trim), aimed towards -y with the array
// angles (0, grid, 0).

#include <vector>

#include "design/working_design.h"
#include "model/instance.h"

namespace ksr {

// Hangs a design (elevations as recomputed from its angles) in an instance as
// a host does for a request: applyDesign, the array's reference point at
// (0, 0, trim) aimed with the angles (0, grid, 0), then placeComponents.
// Gains cross in the setup's sign; the instance's filter stays as it is.
void hangDesign(const WorkingDesign& design, float trim, ArrayInstance& instance);

// Where a design's boxes hang at a rigging height, for drawing the side view.
struct SplayBoxPose {
    double distance = 0.0;   // horizontal, metres in front of the reference point (towards the audience)
    double height = 0.0;     // metres above the floor datum
    double elevation = 0.0;  // aim above the horizontal, degrees
};
// One pose per box of boxCount, top box first.
std::vector<SplayBoxPose> splayBoxPoses(const WorkingDesign& design, double trim);

}  // namespace ksr
