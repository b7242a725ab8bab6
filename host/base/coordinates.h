#pragma once
// A point or a set of angles as the module's exports take them: three
// floats, host metres (x, y, z with z up) or degrees; and a point as files
// give it, in doubles, before it is checked and handed over.

#include <array>

namespace ksrhost {

using Triple = std::array<float, 3>;
using Point3 = std::array<double, 3>;

}  // namespace ksrhost
