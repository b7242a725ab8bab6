/*
 * Writes a proposed grid elevation, difference angles and, optionally, gains into a working
 * design, passing each value through the design rules. It reports whether anything landed
 * differently from the proposal. A proposal is refused without touching the design unless it has
 * the same box count and types and a finite grid. Box elevations are recomputed once, after every
 * value is written.
 */
#include "splay/splay_proposal.h"

#include <cmath>

#include "design/design_rules.h"
#include "model/numeric.h"

namespace ksr {

namespace {

// Compares the types only over the visible boxes, clamped into the valid box range.
bool sameBoxes(const WorkingDesign& design, const WorkingDesign& proposal) {
    if (design.boxCount != proposal.boxCount) return false;
    const int32_t count = clampIndex(design.boxCount, kMinBoxes, kMaxBoxes);
    for (int32_t k = 0; k < count; ++k) {
        if (design.boxes[static_cast<size_t>(k)].type != proposal.boxes[static_cast<size_t>(k)].type) return false;
    }
    return true;
}

}  // namespace

SplayApplication applySplayProposal(WorkingDesign& design, const WorkingDesign& proposal, bool withGains) {
    SplayApplication result;
    // A refused proposal returns the default result, with applied left false and the design
    // unchanged.
    if (!sameBoxes(design, proposal) || !std::isfinite(proposal.gridElevation)) return result;
    const int32_t count = clampIndex(design.boxCount, kMinBoxes, kMaxBoxes);

    design.gridElevation = proposal.gridElevation;
    // The grid is rounded in place, and comparing it with the proposal shows whether rounding
    // moved it.
    wholeGrid(design);
    result.adjusted = design.gridElevation != proposal.gridElevation;
    for (int32_t k = 0; k < count; ++k) {
        DesignBox& box = design.boxes[static_cast<size_t>(k)];
        // Box 0 has no box above it; the types match the proposal's, so each pair's rule is the
        // same as the one the proposal was made under.
        const int32_t above = k == 0 ? kNoBoxAbove : design.boxes[static_cast<size_t>(k - 1)].type;
        const float wanted = proposal.boxes[static_cast<size_t>(k)].differenceAngle;
        box.differenceAngle = clampDifferenceAngle(box.type, above, wanted);
        if (box.differenceAngle != wanted) result.adjusted = true;
        if (withGains) {
            const float gain = proposal.boxes[static_cast<size_t>(k)].gain;
            box.gain = roundGain(gain);
            if (box.gain != gain) result.adjusted = true;
        }
    }
    // Runs only after the grid and every angle are set, so the elevations follow the final values.
    recomputeElevations(design);
    result.applied = true;
    return result;
}

}  // namespace ksr
