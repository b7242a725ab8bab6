#include "host/splay_requests/scene_cut.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace ksrhost {

namespace {

// Shorter stretches are a graze of a corner, not seats.
constexpr double kShortestStretch = 1e-6;  // metres

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

double floorAt(const AudienceArea& area, double x, double y) {
    return area.slopeX * x + area.slopeY * y + area.offset;
}

// The floor height of a zone's line at a distance, extended beyond its ends.
double floorOnLine(const ksr::SplayZone& zone, double distance) {
    const double t = (distance - zone.near) / (zone.far - zone.near);
    return zone.floorNear + t * (zone.floorFar - zone.floorNear);
}

// True when b begins where a ends, on a's line (ears at the same height
// both ends).
bool continues(const ksr::SplayZone& a, const ksr::SplayZone& b) {
    return std::fabs(b.near - a.far) <= kJoinTolerance && std::fabs(b.floorNear - a.floorFar) <= kJoinTolerance &&
           std::fabs(floorOnLine(a, b.far) - b.floorFar) <= kJoinTolerance;
}

// Joins every pair of pieces that continue each other until none is left.
void joinContinuing(std::vector<CutZone>& zones) {
    bool joined = true;
    while (joined) {
        joined = false;
        for (size_t a = 0; a < zones.size() && !joined; ++a) {
            for (size_t b = 0; b < zones.size() && !joined; ++b) {
                if (a == b) continue;
                ksr::SplayZone& first = zones[a].zone;
                const ksr::SplayZone& second = zones[b].zone;
                if (!continues(first, second)) continue;
                first.far = second.far;
                first.floorFar = second.floorFar;
                zones[a].name += " + " + zones[b].name;
                for (const std::string& name : zones[b].areas) {
                    if (std::find(zones[a].areas.begin(), zones[a].areas.end(), name) == zones[a].areas.end()) {
                        zones[a].areas.push_back(name);
                    }
                }
                zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(b));
                joined = true;
            }
        }
    }
}

}  // namespace

std::vector<CutZone> cutAudience(const std::vector<AudienceArea>& areas, double x, double y, double turn,
                                 double earHeight) {
    const double t = turn * std::numbers::pi / 180.0;
    const double ux = std::sin(t), uy = -std::cos(t);
    std::vector<CutZone> zones;
    for (const AudienceArea& area : areas) {
        // Where the line crosses the area's edges, as distances along it;
        // between two neighbouring crossings the line is inside or outside
        // throughout, which the middle point tells.
        std::vector<double> crossings;
        const size_t n = area.corners.size();
        for (size_t i = 0; i < n; ++i) {
            const Point3& a = area.corners[i];
            const Point3& b = area.corners[(i + 1) % n];
            const double ex = b[0] - a[0], ey = b[1] - a[1];
            const double d = cross(ux, uy, ex, ey);
            if (std::fabs(d) < 1e-12) continue;  // parallel: its ends are crossings of the neighbouring edges
            const double s = cross(a[0] - x, a[1] - y, ex, ey) / d;
            const double v = cross(a[0] - x, a[1] - y, ux, uy) / d;
            if (v >= -1e-12 && v <= 1.0 + 1e-12 && std::isfinite(s)) crossings.push_back(s);
        }
        crossings.push_back(kNearestCutSeat);
        std::sort(crossings.begin(), crossings.end());
        std::vector<std::pair<double, double>> stretches;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            const double from = crossings[i], to = crossings[i + 1];
            if (to <= kNearestCutSeat || to - from < kShortestStretch) continue;
            const double middle = 0.5 * (from + to);
            if (!contains(area, x + middle * ux, y + middle * uy)) continue;
            if (!stretches.empty() && std::fabs(stretches.back().second - from) < kShortestStretch) {
                stretches.back().second = to;
            } else {
                stretches.emplace_back(std::max(from, kNearestCutSeat), to);
            }
        }
        for (size_t k = 0; k < stretches.size(); ++k) {
            const auto [first, last] = stretches[k];
            CutZone cut;
            cut.name = stretches.size() > 1 ? area.name + " (" + std::to_string(k + 1) + ")" : area.name;
            const double raise = area.earHeight - earHeight;
            cut.zone = {first, last, floorAt(area, x + first * ux, y + first * uy) + raise,
                        floorAt(area, x + last * ux, y + last * uy) + raise, 0.0};
            cut.areas = {area.name};
            zones.push_back(cut);
        }
    }
    joinContinuing(zones);
    return zones;
}

}  // namespace ksrhost
