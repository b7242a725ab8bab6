/*
 * Works out what auto-splay may propose and checks or adjusts proposed splay angles against those
 * limits. splayLimits derives the grid window from aimLimit and lists the rule-allowed difference
 * angles for each pair. It also records which pairs are line pairs and the fixed angles for the
 * boxes past boxCount. isRigged, hasShape, nearestAllowed, constantCurvature and shaped all read
 * one SplayLimits, so it must be built for the same design whose angles they handle.
 */
#include "splay/splay_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "design/design_rules.h"
#include "model/numeric.h"
#include "model/rotation.h"

namespace ksr {

double aimLimit(const SplayRequest& request) {
    double highest = -90.0;
    for (const SplayZone& zone : splayZones(request)) {
        // The elevation from the array's reference point to the ears at a zone's far edge. E.g.
        // trim 10, floorFar 1, ear 1.2 and far 30 give rise -7.8 and about -14.6°, so the limit is
        // about -12.6°.
        const double rise = zone.floorFar + request.earHeight - request.trim;
        highest = std::max(highest, std::atan2(rise, zone.far) * kRadToDeg);
    }
    return highest + kAimAllowance;
}

SplayLimits splayLimits(const WorkingDesign& design, const SplayRequest& request) {
    SplayLimits limits;
    limits.boxCount = std::clamp(design.boxCount, kMinBoxes, kMaxBoxes);
    // A hair of tolerance so that a limit of exactly n degrees allows n.
    limits.gridHigh = truncateToInt32(std::floor(aimLimit(request) + 1e-9));
    limits.gridHigh = std::clamp(limits.gridHigh, -90, kHighestGrid);
    // Ten degrees below gridHigh is the search's lowest grid, e.g. -13 gives -23, but never below
    // -90.
    limits.gridLow = std::max(limits.gridHigh - kGridSpan, -90);
    limits.smallestSplay = request.allowZeroSplay ? 0 : 1;
    limits.step = std::clamp(truncateToInt32(std::floor(request.maxStep + 1e-9)), 0, kLargestSplay);
    // Covers every pair up to kMaxBoxes, not just boxCount, so that hidden is set for the boxes
    // the search leaves alone.
    for (int32_t k = 1; k < kMaxBoxes; ++k) {
        const int32_t type = design.boxes[k].type;
        const int32_t above = design.boxes[k - 1].type;
        limits.linePair[k] = isLineBox(type) && isLineBox(above);
        // Keeps each whole angle from 0 down that the design rule leaves unchanged, minus
        // line-pair splays below smallestSplay; the 0-first order is what nearestAllowed's tie
        // rule relies on.
        for (int32_t angle = 0; angle >= -kLargestSplay; --angle) {
            const float a = static_cast<float>(angle);
            if (clampDifferenceAngle(type, above, a) != a) continue;
            if (limits.linePair[k] && -angle < limits.smallestSplay) continue;
            limits.allowed[k].push_back(angle);
        }
        // 0° fits every pair, so a pair outside the shape always has an
        // angle; a line pair always has -1..-10.
        limits.hidden[k] = truncateToInt32(clampDifferenceAngle(type, above, design.boxes[k].differenceAngle));
    }
    return limits;
}

bool isRigged(const SplayAngles& angles, const SplayLimits& limits) {
    if (angles.grid < limits.gridLow || angles.grid > limits.gridHigh) return false;
    // Box 0 has no pair above it, so only 0 is rigged.
    if (angles.difference[0] != 0) return false;
    for (int32_t k = 1; k < kMaxBoxes; ++k) {
        if (k >= limits.boxCount) {
            // Boxes past boxCount must keep exactly the angles splayLimits fixed for them.
            if (angles.difference[k] != limits.hidden[k]) return false;
            continue;
        }
        const std::vector<int32_t>& allowed = limits.allowed[k];
        if (std::find(allowed.begin(), allowed.end(), angles.difference[k]) == allowed.end()) return false;
    }
    return true;
}

// Checks only the shape rules; whether each angle is allowed and whether the grid is in range are
// isRigged's job.
bool hasShape(const SplayAngles& angles, const SplayLimits& limits) {
    int32_t previous = -1;  // no line pair seen yet
    int32_t reversals = 0;
    for (int32_t k = 1; k < limits.boxCount; ++k) {
        // Pairs that are not line pairs are skipped without resetting previous, so the line pair
        // after one is compared with the line pair before it.
        if (!limits.linePair[k]) continue;
        const int64_t wide = -static_cast<int64_t>(angles.difference[k]);  // -INT32_MIN does not fit
        if (wide < limits.smallestSplay || wide > kLargestSplay) return false;
        const int32_t splay = static_cast<int32_t>(wide);
        if (previous >= 0) {
            if (std::abs(splay - previous) > limits.step) return false;
            if (splay < previous) {
                // One drop of one degree is tolerated: splays 2, 3, 3, 2, 4 pass with step 2, but
                // 2, 3, 2, 1 fails at the second drop and 4, 2 fails at once.
                if (previous - splay > 1 || ++reversals > 1) return false;
            }
        }
        previous = splay;
    }
    return true;
}

int32_t nearestAllowed(const SplayLimits& limits, int32_t k, int32_t wanted) {
    const std::vector<int32_t>& allowed = limits.allowed[k];
    // With no allowed angles the answer is 0.
    int32_t best = allowed.empty() ? 0 : allowed.front();
    // Distances in 64 bits: wanted may be any int32.
    const auto distance = [wanted](int32_t angle) { return std::llabs(static_cast<int64_t>(angle) - wanted); };
    for (const int32_t angle : allowed) {  // from 0 down, so ties keep the one nearer 0
        // A strict < keeps the first of two equally near angles: with allowed {0, -2, -4} and
        // wanted -3 the result is -2.
        if (distance(angle) < distance(best)) best = angle;
    }
    return best;
}

SplayAngles constantCurvature(const SplayLimits& limits, int32_t grid, int32_t splay) {
    SplayAngles angles;
    angles.grid = grid;
    for (int32_t k = 1; k < kMaxBoxes; ++k) {
        // Pairs that are not line pairs also aim at -splay and get their nearest allowed angle.
        angles.difference[k] = k < limits.boxCount ? nearestAllowed(limits, k, -splay) : limits.hidden[k];
    }
    return angles;
}

SplayAngles shaped(const SplayAngles& angles, const SplayLimits& limits) {
    SplayAngles result = angles;
    result.grid = std::clamp(angles.grid, limits.gridLow, limits.gridHigh);
    result.difference[0] = 0;
    int32_t previous = -1;
    for (int32_t k = 1; k < kMaxBoxes; ++k) {
        if (k >= limits.boxCount) {
            result.difference[k] = limits.hidden[k];
            continue;
        }
        if (!limits.linePair[k]) {
            result.difference[k] = nearestAllowed(limits, k, angles.difference[k]);
            continue;
        }
        // Widened to 64 bits before negating, as in hasShape, since the incoming angle may be any
        // int32.
        int32_t splay = static_cast<int32_t>(std::clamp<int64_t>(-static_cast<int64_t>(angles.difference[k]),
                                                                  limits.smallestSplay, kLargestSplay));
        // Clamping to previous..previous+step makes the splays non-decreasing, so shaped never
        // uses the one drop that hasShape tolerates. E.g. splays 5, 2, 9 with step 2 become 5, 5,
        // 7.
        if (previous >= 0) splay = std::clamp(splay, previous, previous + limits.step);
        result.difference[k] = -splay;
        previous = splay;
    }
    return result;
}

}  // namespace ksr
