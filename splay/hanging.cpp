/*
 * Hangs a design in an ArrayInstance the way the host does. hangDesign turns the design into an
 * ArraySetup for applyDesign, puts the reference point at (0, 0, trim), aims it with the grid
 * elevation and lays the boxes out with placeComponents. splayBoxPoses hangs a copy with
 * recomputed elevations and reads back where each box ended up.
 */
#include "splay/hanging.h"

#include <algorithm>

#include "design/design_rules.h"
#include "model/placement.h"

namespace ksr {

void hangDesign(const WorkingDesign& design, float trim, ArrayInstance& instance) {
    ArraySetup setup;
    // Box counts outside kMinBoxes..kMaxBoxes are clamped, while the loop below still copies all
    // kMaxBoxes slots.
    setup.boxCount = std::clamp(design.boxCount, kMinBoxes, kMaxBoxes);
    setup.gridElevation = design.gridElevation;
    for (int32_t k = 0; k < kMaxBoxes; ++k) {
        setup.boxType[k] = design.boxes[k].type;
        setup.boxElevation[k] = design.elevations[k];
        setup.boxGain[k] = 0.0f - design.boxes[k].gain;  // the setup's sign, no -0
    }
    setup.groundStacked = design.groundStacked;
    applyDesign(setup, instance.geometry);
    instance.flags |= kInstanceInUse;
    instance.lspkPosition = {0.0f, 0.0f, trim};
    // The host aims the array with the grid elevation, as the design dialog
    // asks the user to.
    instance.lspkAngles = {0.0f, setup.gridElevation, 0.0f};
    placeComponents(instance);
}


std::vector<SplayBoxPose> splayBoxPoses(const WorkingDesign& design, double trim) {
    // A copy, so that recomputing elevations leaves the caller's design as it is.
    WorkingDesign placed = design;
    recomputeElevations(placed);
    ArrayInstance instance;
    hangDesign(placed, static_cast<float>(trim), instance);
    const int32_t count = std::clamp(design.boxCount, kMinBoxes, kMaxBoxes);
    std::vector<SplayBoxPose> poses;
    for (int32_t k = 0; k < count; ++k) {
        // The array faces -y, so the negated y is the distance in front of the reference point.
        poses.push_back({-static_cast<double>(instance.compPosition[k][1]), instance.compPosition[k][2],
                         placed.elevations[k]});
    }
    return poses;
}

}  // namespace ksr
