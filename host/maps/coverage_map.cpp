/*
 * Builds coverage pictures for a scene. sectionDirection fixes the horizontal axis from the
 * reference array's first angle. computeCoverage lays a grid of seats on the vertical section and
 * a row of seats on an audience line, gets all their levels in one mapLevels run, and adds the
 * boxes as sectionBoxes projects them. The defaults and checkLinePoints supply and bound what
 * callers pass in.
 */
#include "host/maps/coverage_map.h"

#include <cmath>
#include <numbers>

#include "host/base/host_error.h"

#include "host/maps/map_levels.h"
#include "host/sums/seat_sums.h"

namespace ksrhost {

std::pair<double, double> defaultSectionHeights(std::span<const ArraySetup> arrays) {
    double top = 0.0;
    // Starts at 0, so the top is 4 m even when every array sits below the floor; arrays at z 10
    // and 6 give {0, 14}.
    for (const ArraySetup& array : arrays) top = std::max(top, static_cast<double>(array.placement.position[2]));
    return {0.0, top + 4.0};
}

AudienceLine defaultAudienceLine(const ArrayPlacement& reference, const SectionGrid& grid, int points) {
    AudienceLine line;
    line.points = points;
    const Triple direction = sectionDirection(reference);
    // The line begins at least 1 m out and ends at least 1 m beyond its start. With the default
    // grid 0..40 and a reference at (-6, 0) aimed at angle 0, it runs from (-6, -1) to (-6, -40).
    const double from = std::max(grid.distanceFrom, 1.0);
    const double to = std::max(grid.distanceTo, from + 1.0);
    for (size_t k = 0; k < 2; ++k) {
        line.start[k] = static_cast<float>(reference.position[k] + from * direction[k]);
        line.end[k] = static_cast<float>(reference.position[k] + to * direction[k]);
    }
    // Both ends sit at ear height, whatever the reference point's height.
    line.start[2] = line.end[2] = kDefaultEarHeight;
    return line;
}

void checkLinePoints(long long points, const std::string& option) {
    // points is long long, so a value beyond int range is still checked and shown as given.
    if (points < 2 || points > kMaxLinePoints) {
        throw HostError(option + ": " + std::to_string(points) + " is outside 2.." + std::to_string(kMaxLinePoints));
    }
}

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// Step i of count evenly spaced values, both ends included: lerp(0, 40, 100, 201) is 20.
double lerp(double from, double to, int i, int count) { return from + (to - from) * i / (count - 1); }

}  // namespace

// Angle 0 gives (0, -1, 0) and 90 gives (1, 0, 0); the other two angles do not tilt the section.
Triple sectionDirection(const ArrayPlacement& placement) {
    const double a = placement.angles[0] * kDegree;
    return {static_cast<float>(std::sin(a)), static_cast<float>(-std::cos(a)), 0.0f};
}

std::vector<BoxMark> sectionBoxes(SceneSound& sound, const ArrayPlacement& reference, const Triple& direction) {
    std::vector<BoxMark> boxes;
    const Triple& origin = reference.position;
    for (size_t a = 0; a < sound.arrayCount(); ++a) {
        const HostArray& array = sound.array(a);
        for (int32_t c = 1; c <= array.componentCount(); ++c) {
            const Triple position = array.componentPosition(c);
            const Triple angles = array.componentAngles(c);
            const double yaw = angles[0] * kDegree, pitch = angles[1] * kDegree;
            // The aim, local -y, turned by R(a, b, c): (sin a cos b, -cos a cos b, sin b).
            const double aim[3] = {std::sin(yaw) * std::cos(pitch), -std::cos(yaw) * std::cos(pitch), std::sin(pitch)};
            BoxMark mark;
            mark.array = static_cast<int>(a + 1);
            mark.component = c;
            // Components are counted from 1, while the applied record's boxes are indexed from 0.
            mark.type = array.appliedRecord().boxes[c - 1].boxType;
            // The horizontal offset from the reference point projected on the section axis; height
            // stays the absolute host z, matching the section's vertical axis.
            mark.distance = (position[0] - origin[0]) * direction[0] + (position[1] - origin[1]) * direction[1];
            mark.height = position[2];
            mark.aimDistance = aim[0] * direction[0] + aim[1] * direction[1];
            mark.aimHeight = aim[2];
            boxes.push_back(mark);
        }
    }
    return boxes;
}

CoverageMap computeCoverage(SceneSound& sound, const ArrayPlacement& reference, const SectionGrid& grid,
                            const AudienceLine& line, const MapQuantity& quantity, Progress* progress,
                            unsigned threads) {
    CoverageMap map;
    map.direction = sectionDirection(reference);
    const Triple& origin = reference.position;

    map.section.reserve(static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows));
    for (int row = 0; row < grid.rows; ++row) {
        // Rows are outer and columns inner, so seat (row, column) lands at index row * columns +
        // column.
        const double height = lerp(grid.heightFrom, grid.heightTo, row, grid.rows);
        for (int column = 0; column < grid.columns; ++column) {
            const double distance = lerp(grid.distanceFrom, grid.distanceTo, column, grid.columns);
            map.section.push_back({distance, height,
                                   {static_cast<float>(origin[0] + distance * map.direction[0]),
                                    static_cast<float>(origin[1] + distance * map.direction[1]),
                                    static_cast<float>(height)},
                                   0.0});
        }
    }

    // along measures the straight 3D length, while alongAim projects each seat onto the section
    // axis so the line can be drawn against the section.
    const double length = std::hypot(line.end[0] - line.start[0], line.end[1] - line.start[1], line.end[2] - line.start[2]);
    map.line.reserve(static_cast<size_t>(line.points));
    for (int i = 0; i < line.points; ++i) {
        LineSeat seat;
        seat.along = lerp(0.0, length, i, line.points);
        for (size_t k = 0; k < 3; ++k) seat.seat[k] = static_cast<float>(lerp(line.start[k], line.end[k], i, line.points));
        seat.alongAim = (seat.seat[0] - origin[0]) * map.direction[0] + (seat.seat[1] - origin[1]) * map.direction[1];
        map.line.push_back(seat);
    }

    // The section's seats, then the line's, summed in one run.
    std::vector<Triple> seats;
    seats.reserve(map.section.size() + map.line.size());
    for (const SectionSeat& seat : map.section) seats.push_back(seat.seat);
    for (const LineSeat& seat : map.line) seats.push_back(seat.seat);
    // Levels return in seat order: the first section.size() belong to the section, and the line's
    // follow.
    const std::vector<double> levels = mapLevels(sound, seats, quantity, progress, threads);
    for (size_t i = 0; i < map.section.size(); ++i) map.section[i].level = levels[i];
    for (size_t i = 0; i < map.line.size(); ++i) map.line[i].level = levels[map.section.size() + i];

    map.boxes = sectionBoxes(sound, reference, map.direction);
    return map;
}

}  // namespace ksrhost
