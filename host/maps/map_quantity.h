#pragma once
// What a map shows at each seat: one band or the A-weighted broadband level,
// summed one way.

#include <span>
#include <string>

#include "host/sums/band_sums.h"

namespace ksrhost {

struct MapQuantity {
    int band = 0;                 // 1..21, or 0 for the A-weighted broadband level
    SumKind sum = SumKind::complex;
};

// The quantity of band text ("A" or "a" for A-weighted, else a band 1..21)
// and sum text ("complex", "tone" or "power"). Throws HostError naming
// bandOption or sumOption.
MapQuantity parseMapQuantity(const std::string& band, const std::string& sum, const std::string& bandOption,
                             const std::string& sumOption);

// "A-weighted, complex sum", "band 13 (1.6 kHz), power sum".
std::string describe(const MapQuantity& quantity);

// The level of the quantity at one seat, from every component's response.
double seatLevel(std::span<const ComponentResponse> components, const MapQuantity& quantity);

}  // namespace ksrhost
