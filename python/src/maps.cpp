// ksr.section_map and ksr.plane_map: the engine's maps as numpy grids, with
// the figures ksrhost map prints.

#include <algorithm>

#include "engine.h"
#include "host/base/host_error.h"
#include "host/base/text_values.h"
#include "host/maps/coverage_map.h"
#include "host/maps/plan_map.h"
#include "host/seating/area_option.h"
#include "maps.h"
#include "values.h"

namespace ksrpy {

namespace {

using ksrhost::HostError;

// "FROM:TO" of a pair of numbers, for the engine's range check.
std::pair<double, double> rangeOf(const py::handle& value, const std::string& name) {
    // The pair is rejoined as FROM:TO text so that ksrhost::parseRange applies the same checks and
    // messages it gives to text input. Each end must first pass finiteNumber.
    if (!py::isinstance<py::sequence>(value) || py::len(value) != 2) {
        throw HostError(name + ": expected a range (FROM, TO) of two numbers, got '" + std::string(py::str(value)) + "'");
    }
    const auto pair = py::reinterpret_borrow<py::sequence>(value);
    return ksrhost::parseRange(numberText(finiteNumber(pair[0], name)) + ":" + numberText(finiteNumber(pair[1], name)),
                               name);
}

ksrhost::MapQuantity quantityOf(const py::handle& band, const std::string& sum) {
    // A str passes through unchanged, and any other value such as an int takes its str(), so 0 and
    // "0" reach parseMapQuantity alike.
    const std::string text = py::isinstance<py::str>(band) ? band.cast<std::string>() : std::string(py::str(band));
    return ksrhost::parseMapQuantity(text, sum, "band", "sum");
}

py::dict statisticsDict(const ksrhost::LevelStatistics& s) {
    py::dict d;
    d["seats"] = s.count;
    d["mean"] = s.mean;
    d["standard_deviation"] = s.standardDeviation;
    d["median"] = s.median;
    d["p10"] = s.p10;
    d["p90"] = s.p90;
    d["spread"] = s.spread;
    d["within_3db"] = s.withinThreeDb;
    d["minimum"] = s.minimum;
    d["maximum"] = s.maximum;
    return d;
}

// One row of x, y, z per seat, as float32.
py::array_t<float> seatTable(size_t n) { return newArray<float>({static_cast<py::ssize_t>(n), 3}); }

// Band 0 reports dB(A), and every other band reports plain dB.
const char* unitOf(const ksrhost::MapQuantity& quantity) { return quantity.band == 0 ? "dB(A)" : "dB"; }

}  // namespace

py::dict sectionMap(const py::handle& arrays, const py::handle& distance, const py::handle& height,
                    const py::handle& grid, const py::handle& line, long long linePoints, const py::handle& band,
                    const std::string& sum, const py::handle& air) {
    const ksrhost::Scene scene = sceneOf(arrays, air, "arrays");
    const ksrhost::MapQuantity quantity = quantityOf(band, sum);
    const std::vector<ksrhost::ArraySetup> setups = ksrhost::arraySetups(scene);
    // The first array's placement is the reference that the section and the default audience line
    // are laid out from.
    const ksrhost::ArrayPlacement& reference = scene.arrays.front().placement;
    ksrhost::SectionGrid section;
    std::tie(section.distanceFrom, section.distanceTo) = rangeOf(distance, "distance");
    // With no height given, the range comes from the arrays' setups through defaultSectionHeights.
    if (height.is_none()) {
        std::tie(section.heightFrom, section.heightTo) = ksrhost::defaultSectionHeights(setups);
    } else {
        std::tie(section.heightFrom, section.heightTo) = rangeOf(height, "height");
    }
    if (!py::isinstance<py::sequence>(grid) || py::len(grid) != 2) {
        throw HostError("grid: expected (COLUMNS, ROWS), two whole numbers, got '" + std::string(py::str(grid)) + "'");
    }
    const auto counts = py::reinterpret_borrow<py::sequence>(grid);
    // The counts are rejoined as COLUMNSxROWS text for parseGrid, which bounds them by 2 and
    // kMaxSectionSeats.
    std::tie(section.columns, section.rows) =
        ksrhost::parseGrid(numberText(finiteNumber(counts[0], "grid")) + "x" + numberText(finiteNumber(counts[1], "grid")),
                           "grid", 2, ksrhost::kMaxSectionSeats);
    // Checked before either line path casts linePoints to int.
    ksrhost::checkLinePoints(linePoints, "line_points");
    ksrhost::AudienceLine audience;
    if (line.is_none()) {
        audience = ksrhost::defaultAudienceLine(reference, section, static_cast<int>(linePoints));
    } else {
        if (!py::isinstance<py::sequence>(line) || py::len(line) != 2) {
            throw HostError("line: expected two points ((x, y, z), (x, y, z)), got '" + std::string(py::str(line)) + "'");
        }
        const auto ends = py::reinterpret_borrow<py::sequence>(line);
        audience.points = static_cast<int>(linePoints);
        std::tie(audience.start, audience.end) = ksrhost::parseSegment(
            tripleText(ends[0], "line") + ":" + tripleText(ends[1], "line"), "line");
        // Equal ends would make a segment of zero length, so they are refused here, before any
        // engine work.
        if (audience.start == audience.end) {
            throw HostError("line: the two ends are the same point; give two different points");
        }
    }

    // Every input check above runs before the lock is taken, so bad input raises without waiting
    // on other engine calls. Only this block holds the engine lock.
    ksrhost::CoverageMap map;
    {
        const EngineCall call;
        const ksrhost::LoadedModule& module = loadedModule();
        // The air is applied to the shared module, so this call runs under the lock and before the
        // SceneSound is built from it.
        ksrhost::applyAir(module, scene.air);
        ksrhost::SceneSound sound(module, setups);
        map = ksrhost::computeCoverage(sound, reference, section, audience, quantity, nullptr);
    }

    // The section comes back row-major, rows by columns, with seat i at row i / columns and column
    // i % columns. For example, with 40 columns seat 85 is row 2, column 5.
    const auto rows = static_cast<py::ssize_t>(section.rows), columns = static_cast<py::ssize_t>(section.columns);
    auto level = newArray<double>({rows, columns});
    auto seats = newArray<float>({rows, columns, 3});
    auto distances = newArray<double>({columns});
    auto heights = newArray<double>({rows});
    {
        // The arrays were allocated with the GIL held. This loop writes only their raw buffers, so
        // other Python threads can run meanwhile.
        const py::gil_scoped_release release;
        for (size_t i = 0; i < map.section.size(); ++i) {
            const ksrhost::SectionSeat& s = map.section[i];
            level.mutable_data()[i] = s.level;
            std::copy(s.seat.begin(), s.seat.end(), seats.mutable_data() + 3 * i);
        }
        // Column distances are read from the first row (indices 0..columns-1). Row heights are
        // read from each row's first seat at index r*columns, so with 40 columns row 3's height is
        // map.section[120].
        for (py::ssize_t c = 0; c < columns; ++c) distances.mutable_data()[c] = map.section[static_cast<size_t>(c)].distance;
        for (py::ssize_t r = 0; r < rows; ++r) heights.mutable_data()[r] = map.section[static_cast<size_t>(r * columns)].height;
    }
    const size_t points = map.line.size();
    auto lineLevel = newArray<double>({static_cast<py::ssize_t>(points)});
    auto lineAlong = newArray<double>({static_cast<py::ssize_t>(points)});
    auto lineAim = newArray<double>({static_cast<py::ssize_t>(points)});
    py::array_t<float> lineSeats = seatTable(points);
    for (size_t i = 0; i < points; ++i) {
        const ksrhost::LineSeat& s = map.line[i];
        lineLevel.mutable_data()[i] = s.level;
        lineAlong.mutable_data()[i] = s.along;
        lineAim.mutable_data()[i] = s.alongAim;
        std::copy(s.seat.begin(), s.seat.end(), lineSeats.mutable_data() + 3 * i);
    }
    py::list boxes;
    for (const ksrhost::BoxMark& b : map.boxes) {
        py::dict box;
        box["array"] = b.array;
        box["component"] = b.component;
        box["type"] = b.type;
        box["distance"] = b.distance;
        box["height"] = b.height;
        box["aim"] = py::make_tuple(b.aimDistance, b.aimHeight);
        boxes.append(box);
    }
    // Gives (lowest, highest) over every value of the array, used for both the section and the
    // line.
    auto rangeOfLevels = [](const py::array_t<double>& values) {
        const double* v = values.data();
        const auto [low, high] = std::minmax_element(v, v + values.size());
        return py::make_tuple(*low, *high);
    };
    py::dict result;
    result["quantity"] = ksrhost::describe(quantity);
    result["unit"] = unitOf(quantity);
    result["level"] = level;
    result["seats"] = seats;
    result["distance"] = distances;
    result["height"] = heights;
    result["direction"] = py::make_tuple(map.direction[0], map.direction[1], map.direction[2]);
    result["section_range"] = rangeOfLevels(level);
    result["line_level"] = lineLevel;
    result["line_along"] = lineAlong;
    result["line_along_aim"] = lineAim;
    result["line_seats"] = lineSeats;
    result["line_range"] = rangeOfLevels(lineLevel);
    result["boxes"] = boxes;
    return result;
}

py::dict planeMap(const py::handle& arrays, const py::handle& resolution, const py::handle& areas,
                  const py::handle& earHeight, const py::handle& band, const std::string& sum, const py::handle& air) {
    const ksrhost::Scene scene = sceneOf(arrays, air, "arrays");
    const ksrhost::MapQuantity quantity = quantityOf(band, sum);
    const double ear = finiteNumber(earHeight, "ear_height");
    // The ear height must lie from 0 to 10 m inclusive, and the message prints it to three
    // decimals.
    if (ear < 0.0 || ear > 10.0) throw HostError("ear_height: expected 0..10 m, got " + ksrhost::decimal(ear, 3));
    // Any rectangles given are appended after the scene's own areas. Each is numbered by its
    // place, so with two scene areas the first rectangle gets number 3.
    std::vector<ksrhost::AudienceArea> audience = scene.areas;
    if (!areas.is_none()) {
        for (const py::handle area : areas) {
            if (!py::isinstance<py::sequence>(area) || (py::len(area) != 4 && py::len(area) != 5)) {
                throw HostError("areas: expected rectangles (x0, x1, y0, y1[, z]), got '" + std::string(py::str(area)) + "'");
            }
            const auto v = py::reinterpret_borrow<py::sequence>(area);
            std::string text;
            for (size_t i = 0; i < py::len(v); ++i) {
                // Separators go none, ":", ",", ":", ",", so values (a, b, c, d[, e]) become the
                // text a:b,c:d[,e] that parseAreaOption reads.
                text += (i == 0 ? "" : i == 2 || i == 4 ? "," : ":") + numberText(finiteNumber(v[i], "areas"));
            }
            audience.push_back(ksrhost::parseAreaOption(text, audience.size() + 1, ear));
        }
    }
    // Reached when the scene has no areas and none are given, including an empty areas sequence.
    if (audience.empty()) {
        throw HostError("areas: no audience area; give rectangles (x0, x1, y0, y1[, z]) or a Scene with audience areas");
    }
    size_t count = 0;
    const ksrhost::PlanGrid grid = ksrhost::checkedPlanGrid(audience, numberText(finiteNumber(resolution, "resolution")),
                                                            "resolution", count);
    const std::vector<ksrhost::ArraySetup> setups = ksrhost::arraySetups(scene);
    ksrhost::PlanMap map;
    {
        const EngineCall call;
        const ksrhost::LoadedModule& module = loadedModule();
        ksrhost::applyAir(module, scene.air);
        ksrhost::SceneSound sound(module, setups);
        map = ksrhost::computePlan(sound, audience, grid, quantity, nullptr);
    }
    // Plan results are flat, one entry per seat, with column and row giving its cell in the grid
    // below.
    const size_t n = map.seats.size();
    const auto ns = static_cast<py::ssize_t>(n);
    auto level = newArray<double>({ns});
    auto areaOf = newArray<int32_t>({ns});
    auto column = newArray<int64_t>({ns});
    auto row = newArray<int64_t>({ns});
    py::array_t<float> seats = seatTable(n);
    {
        const py::gil_scoped_release release;
        for (size_t i = 0; i < n; ++i) {
            const ksrhost::PlanSeat& s = map.seats[i];
            level.mutable_data()[i] = s.level;
            areaOf.mutable_data()[i] = static_cast<int32_t>(s.area);
            column.mutable_data()[i] = s.column;
            row.mutable_data()[i] = s.row;
            std::copy(s.seat.begin(), s.seat.end(), seats.mutable_data() + 3 * i);
        }
    }
    py::list areaStatistics, areaNames;
    // map.areaStatistics is indexed in the same order as audience, so scene areas come first, then
    // the given rectangles.
    for (size_t a = 0; a < audience.size(); ++a) {
        py::dict d = statisticsDict(map.areaStatistics[a]);
        d["name"] = audience[a].name;
        areaStatistics.append(d);
        areaNames.append(audience[a].name);
    }
    py::dict gridDict;
    gridDict["step"] = grid.step;
    gridDict["first_column"] = grid.firstColumn;
    gridDict["first_row"] = grid.firstRow;
    gridDict["columns"] = grid.columns;
    gridDict["rows"] = grid.rows;
    py::dict result;
    result["quantity"] = ksrhost::describe(quantity);
    result["unit"] = unitOf(quantity);
    result["level"] = level;
    result["seats"] = seats;
    result["area"] = areaOf;
    result["column"] = column;
    result["row"] = row;
    result["grid"] = gridDict;
    result["area_names"] = areaNames;
    result["area_statistics"] = areaStatistics;
    result["statistics"] = statisticsDict(map.statistics);
    return result;
}

}  // namespace ksrpy
