/*
 * Turns command-line band and sum text into a MapQuantity, describes one for messages, and
 * computes its level at one seat from the module's component responses. The sum text is checked
 * before the band text, so a bad sum is reported even when the band is also bad. Band 0 stands for
 * the A-weighted level in all three functions.
 */
#include "host/maps/map_quantity.h"

#include <cmath>
#include <sstream>

#include "host/base/host_error.h"
#include "host/base/text_values.h"
#include "host/sums/seat_sums.h"

namespace ksrhost {

MapQuantity parseMapQuantity(const std::string& band, const std::string& sum, const std::string& bandOption,
                             const std::string& sumOption) {
    MapQuantity quantity;
    if (sum == "power") {
        quantity.sum = SumKind::power;
    } else if (sum == "tone") {
        quantity.sum = SumKind::tone;
    } else if (sum != "complex") {
        throw HostError(sumOption + ": expected complex, tone or power, got '" + sum + "'");
    }
    if (band == "A" || band == "a") return quantity;
    double number = 0.0;
    // Any text parseNumber rejects becomes 0, which then fails the range test below, so every
    // unreadable band ends in the one message naming bandOption.
    try {
        number = parseNumber(band, bandOption);
    } catch (const HostError&) {
        number = 0.0;
    }
    // Whole numbers from 1 to kBands pass. For example, "2.5" fails the whole-number test and "0"
    // fails the lower bound.
    if (number != std::floor(number) || number < 1 || number > kBands) {
        throw HostError(bandOption + ": expected A or a band 1..21, got '" + band + "'");
    }
    quantity.band = static_cast<int>(number);
    return quantity;
}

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
