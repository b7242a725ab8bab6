#pragma once
// What predict finds at a seat: every component's response there, the
// distances, and the sums of every array of the scene per band and
// A-weighted. The module answers on the calling thread (it is not safe for
// threads); the sums run on the machine's cores.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "host/seating/seats_file.h"
#include "host/sums/band_sums.h"
#include "host/sums/scene_sound.h"

namespace ksrhost {

struct SeatPrediction {
    NamedSeat seat;
    std::vector<float> arrayDistances;  // from each array's reference point (CI_GetDistance)
    std::vector<ComponentResponse> components;
    std::vector<size_t> componentArrays;  // 0-based array of each component
    // Per component: a box type without measured data, whose levels are the
    // module's floor for "no sound", not a level; shown as silent.
    std::vector<bool> silent;
    std::vector<float> componentDistances;
    BandValues power{}, complexLevel{}, toneLevel{}, tonePhase{};
    double powerA = 0.0, complexA = 0.0, toneA = 0.0;

    const BandValues& levels(SumKind kind) const {
        return kind == SumKind::power ? power : kind == SumKind::tone ? toneLevel : complexLevel;
    }
    double aWeighted(SumKind kind) const {
        return kind == SumKind::power ? powerA : kind == SumKind::tone ? toneA : complexA;
    }
    float nearestArray() const { return *std::min_element(arrayDistances.begin(), arrayDistances.end()); }
};

// The predictions of the seats, in their order, into predictions (resized
// to match). finished(count) is called on the calling thread as seats are
// summed; it may be empty. threads counts the calling thread.
void predictSeats(SceneSound& sound, std::span<const NamedSeat> seats, std::vector<SeatPrediction>& predictions,
                  unsigned threads, const std::function<void(size_t count)>& finished);

}  // namespace ksrhost
