#include "host/maps/map_quantity.h"

#include <sstream>

#include "host/sums/seat_sums.h"

namespace ksrhost {

std::string describe(const MapQuantity& quantity) {
    std::ostringstream text;
    if (quantity.band == 0) {
        text << "A-weighted";
    } else {
        text << "band " << quantity.band << " (" << frequencyText(nominalCentreFrequency(quantity.band)) << ")";
    }
    text << ", " << sumName(quantity.sum) << " sum";
    return text.str();
}

double seatLevel(std::span<const ComponentResponse> components, const MapQuantity& quantity) {
    if (quantity.band != 0) return seatBandLevel(components, quantity.band, quantity.sum);
    return aWeightedTotal(seatBandLevels(components, quantity.sum));
}

}  // namespace ksrhost
