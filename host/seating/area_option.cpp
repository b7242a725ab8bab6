#include "host/seating/area_option.h"

#include <cmath>
#include <vector>

#include "host/base/host_error.h"
#include "host/base/text_values.h"

namespace ksrhost {

AudienceArea parseAreaOption(const std::string& text, size_t number, double earHeight) {
    const std::string expected = "a rectangle X0:X1,Y0:Y1 or X0:X1,Y0:Y1,Z in metres";
    std::vector<std::string> parts;
    std::string rest = text;
    // The text is split at every comma; a trailing comma gives an empty last part, left to the
    // parsers below.
    for (size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1)) {
        parts.push_back(rest.substr(0, comma));
    }
    parts.push_back(rest);
    // For example "0:10" (one part) and "0:10,0:5,1,2" (four parts) are refused here.
    if (parts.size() < 2 || parts.size() > 3) throw HostError("--area: expected " + expected + ", got '" + lineWorth(text) + "'");
    const auto [x0, x1] = parseRange(parts[0], "--area");
    const auto [y0, y1] = parseRange(parts[1], "--area");
    // Without a third part the floor height is 0.
    double z = 0.0;
    if (parts.size() == 3) {
        z = parseNumber(parts[2], "--area");
        // The bound is checked on the magnitude, so negative heights have the same limit.
        if (std::fabs(z) > kMaxCoordinate) throw HostError("--area: the floor height '" + lineWorth(parts[2]) + "' is outside -10000..10000");
    }
    // The area is named by its number, "area 3" for number 3.
    return rectangleArea("area " + std::to_string(number), x0, x1, y0, y1, z, earHeight);
}

}  // namespace ksrhost
