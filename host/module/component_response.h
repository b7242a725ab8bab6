#pragma once
// One component's answer at one seat, as the module's CI_GetCompFR gives it.

#include <array>
#include <cstdint>

#include "exports/ksr.h"

namespace ksrhost {

inline constexpr int kBands = KSR_BAND_COUNT;

struct ComponentResponse {
    int32_t component = 0;                  // 1-based
    std::array<float, kBands> level{};      // dB
    std::array<float, kBands> phase{};      // radians
    float delay = 0.0f;                     // seconds
};

}  // namespace ksrhost
