/*
 * Lays a square grid, with nodes at whole multiples of the step, over the audience areas in plan.
 * It checks the grid's size, finds the seats inside each area and passes their positions to
 * mapLevels for levels and statistics. planGrid takes its extent from every area's corners, and
 * checkedPlanGrid refuses a bad step, grid or seat count before any level is computed.
 * countPlanSeats and computePlan both walk nodes through forEachNode, so they see the same seats
 * in the same order.
 */
#include "host/maps/plan_map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "host/base/host_error.h"
#include "host/base/text_values.h"
#include "host/maps/map_levels.h"

namespace ksrhost {

namespace {

// Nodes a hair outside an edge still count: a rectangle 0..2 at step 0.5
// holds its nodes at 0 and 2 despite rounding.
constexpr double kNodeSlack = 1e-9;

// The grid's indices from..to (inclusive) that cover low..high with a node
// to spare on each side, within first..first+count-1.
std::pair<long, long> coveringIndices(double low, double high, double step, long first, long count) {
    // Reaching one node past each side, clamped to the grid, keeps a rounding error in low / step
    // or high / step from dropping an edge node; contains() decides the rest. Example: low 1.2,
    // high 3.9 and step 0.5 give from 2 - 1 = 1 and to 8 + 1 = 9.
    const long from = static_cast<long>(std::floor(low / step)) - 1;
    const long to = static_cast<long>(std::ceil(high / step)) + 1;
    return {std::max(from, first), std::min(to, first + count - 1)};
}

// Each area's nodes in the order area, row, column. Only the nodes around an
// area's own extent are tested against its outline: many small areas spread
// over a hall would otherwise test every node of the hall against every
// corner of every area.
template <typename Visit>
void forEachNode(const std::vector<AudienceArea>& areas, const PlanGrid& grid, Visit&& visit) {
    for (size_t a = 0; a < areas.size(); ++a) {
        // Each area's own bounding box in plan comes from its corners' x and y only.
        double xMin = std::numeric_limits<double>::max(), yMin = xMin;
        double xMax = std::numeric_limits<double>::lowest(), yMax = xMax;
        for (const Point3& c : areas[a].corners) {
            xMin = std::min(xMin, c[0]);
            xMax = std::max(xMax, c[0]);
            yMin = std::min(yMin, c[1]);
            yMax = std::max(yMax, c[1]);
        }
        const auto [firstColumn, lastColumn] = coveringIndices(xMin, xMax, grid.step, grid.firstColumn, grid.columns);
        const auto [firstRow, lastRow] = coveringIndices(yMin, yMax, grid.step, grid.firstRow, grid.rows);
        for (long j = firstRow; j <= lastRow; ++j) {
            const double y = static_cast<double>(j) * grid.step;
            for (long i = firstColumn; i <= lastColumn; ++i) {
                const double x = static_cast<double>(i) * grid.step;
                // Only the area's own test decides membership, so a node inside two overlapping
                // areas is visited once for each.
                if (contains(areas[a], x, y)) visit(a, i, j, x, y);
            }
        }
    }
}

}  // namespace

PlanGrid planGrid(const std::vector<AudienceArea>& areas, double step) {
    double xMin = std::numeric_limits<double>::max(), yMin = xMin;
    double xMax = std::numeric_limits<double>::lowest(), yMax = xMax;
    for (const AudienceArea& area : areas) {
        for (const Point3& c : area.corners) {
            xMin = std::min(xMin, c[0]);
            xMax = std::max(xMax, c[0]);
            yMin = std::min(yMin, c[1]);
            yMax = std::max(yMax, c[1]);
        }
    }
    PlanGrid grid;
    grid.step = step;
    // Takes the smallest index whose node is at or beyond the minimum, and kNodeSlack lets a node
    // a rounding error outside still count. Example: xMin 0.3, xMax 2.0 and step 0.5 give
    // firstColumn ceil(0.6) = 1 and columns floor(4.0) - 1 + 1 = 4, with nodes at 0.5, 1.0, 1.5
    // and 2.0.
    grid.firstColumn = static_cast<long>(std::ceil(xMin / step - kNodeSlack));
    grid.firstRow = static_cast<long>(std::ceil(yMin / step - kNodeSlack));
    grid.columns = static_cast<long>(std::floor(xMax / step + kNodeSlack)) - grid.firstColumn + 1;
    grid.rows = static_cast<long>(std::floor(yMax / step + kNodeSlack)) - grid.firstRow + 1;
    return grid;
}

PlanGrid checkedPlanGrid(const std::vector<AudienceArea>& areas, const std::string& step, const std::string& option,
                         size_t& seats) {
    const double size = parseNumber(step, option);
    if (size < kMinPlaneStep || size > kMaxPlaneStep) {
        throw HostError(option + ": expected a step of 0.05..100 m, got '" + step + "'");
    }
    const PlanGrid grid = planGrid(areas, size);
    // The product is formed in double, so a very large column and row count is compared without
    // integer overflow.
    if (static_cast<double>(grid.columns) * static_cast<double>(grid.rows) > kMaxPlaneNodes) {
        throw HostError(option + ": a step of " + step + " m makes a grid of " + std::to_string(grid.columns) +
                        " x " + std::to_string(grid.rows) + " over the areas; take a larger step");
    }
    // Seats are counted without computing levels, so an empty or oversized seat set is refused
    // before any module call.
    seats = countPlanSeats(areas, grid);
    if (seats == 0) {
        throw HostError(option + ": no seat of the " + step + " m grid lies in the audience areas; take a smaller step");
    }
    if (seats > kMaxPlaneSeats) {
        throw HostError(option + ": " + std::to_string(seats) + " seats at " + step +
                        " m, more than 4000000; take a larger step");
    }
    return grid;
}

size_t countPlanSeats(const std::vector<AudienceArea>& areas, const PlanGrid& grid) {
    size_t count = 0;
    forEachNode(areas, grid, [&](size_t, long, long, double, double) { ++count; });
    return count;
}

PlanMap computePlan(SceneSound& sound, const std::vector<AudienceArea>& areas, const PlanGrid& grid,
                    const MapQuantity& quantity, Progress* progress, unsigned threads) {
    PlanMap map;
    map.grid = grid;
    // Seats are collected first, in forEachNode order, so positions, levels and seats share the
    // index s.
    forEachNode(areas, grid, [&](size_t a, long i, long j, double x, double y) {
        PlanSeat seat;
        seat.area = a;
        seat.column = i;
        seat.row = j;
        seat.seat = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(earLevel(areas[a], x, y))};
        map.seats.push_back(seat);
    });
    std::vector<Triple> positions;
    positions.reserve(map.seats.size());
    for (const PlanSeat& seat : map.seats) positions.push_back(seat.seat);
    const std::vector<double> levels = mapLevels(sound, positions, quantity, progress, threads);

    // Levels are regrouped by area index, so areaStatistics[a] belongs to area a, even for an area
    // that holds no seat and so gets the statistics of an empty list.
    std::vector<std::vector<double>> areaLevels(areas.size());
    for (size_t s = 0; s < map.seats.size(); ++s) {
        map.seats[s].level = levels[s];
        areaLevels[map.seats[s].area].push_back(levels[s]);
    }
    for (std::vector<double>& area : areaLevels) map.areaStatistics.push_back(levelStatistics(std::move(area)));
    map.statistics = levelStatistics(levels);
    return map;
}

}  // namespace ksrhost
