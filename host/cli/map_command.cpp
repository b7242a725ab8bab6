// ksrhost map: the level of a scene's arrays over a vertical section through
// the first array and along an audience line, or in plan over the audience
// areas (--plane); written as CSV (and a JSON summary of the plan's
// statistics) and drawn as a PNG by render_map.py.

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <numbers>
#include <optional>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/base/host_error.h"
#include "host/base/memory_use.h"
#include "host/base/progress.h"
#include "host/base/text_values.h"
#include "host/cli/commands.h"
#include "host/designs/json_fields.h"
#include "host/designs/design_departures.h"
#include "host/maps/coverage_map.h"
#include "host/maps/plan_map.h"
#include "host/outputs/output_file.h"
#include "host/outputs/output_set.h"
#include "host/outputs/render.h"
#include "host/seating/area_option.h"
#include "host/sums/scene_sound.h"

namespace ksrhost {

namespace {

// parseGrid below takes 2 as the least and this as the most for both the columns and the rows of
// the section.
constexpr int kMaxGridSeats = kMaxSectionSeats;

MapQuantity readQuantity(const MapOptions& options) {
    // --band and --sum are read together into one quantity; the option names are passed only so
    // that errors can name them.
    return parseMapQuantity(options.band, options.sum, "--band", "--sum");
}

// Band 0 stands for A-weighted (the help offers "A" or 1..21), so it is labelled dB(A); any
// numbered band is plain dB.
const char* unitOf(const MapQuantity& quantity) { return quantity.band == 0 ? "dB(A)" : "dB"; }

// Three coordinates or angles joined by commas without spaces, each in its shortest form, for both
// the CSV header lines and the console.
std::string joined(const Triple& t) { return shortest(t[0]) + "," + shortest(t[1]) + "," + shortest(t[2]); }

// Every CSV written by map starts with these '#' lines. Arrays are numbered from 1, and each line
// gives index, position x,y,z, angles, and the name last.
void writeHeader(std::ostream& out, const char* what, const Scene& scene, const MapQuantity& quantity) {
    out << "# ksrhost map: " << what << "\n";
    out << "# quantity: " << describe(quantity) << "\n";
    out << "# unit: " << unitOf(quantity) << "\n";
    for (size_t a = 0; a < scene.arrays.size(); ++a) {
        const SceneArray& array = scene.arrays[a];
        out << "# array: " << a + 1 << "," << joined(array.placement.position) << "," << joined(array.placement.angles)
            << "," << array.name << "\n";
    }
}

// Fixed to one decimal; for example range(-3.14, 12.06) gives "-3.1 .. 12.1".
std::string range(double low, double high) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << low << " .. " << high;
    return text.str();
}

// Lowest to highest seat level of a section, a line or a plan. Both iterators from minmax_element
// are dereferenced, so seats must not be empty.
template <typename Seats>
std::string levelRange(const Seats& seats) {
    const auto [low, high] = std::minmax_element(seats.begin(), seats.end(),
                                                 [](const auto& a, const auto& b) { return a.level < b.level; });
    return range(low->level, high->level);
}

// The picture, reserved with the other outputs; none without --png.
void reservePicture(std::optional<OutputFile>& picture, const MapOptions& options, std::ostream& out) {
    // Emplaced only when --png is given; otherwise the optional stays empty, and callers test it
    // both before drawing and before reporting "Drew".
    if (!options.png.empty()) picture.emplace(options.png, "--png", out, ".png");
}

// The picture is drawn from the temporary files, then the two files and the
// picture replace their predecessors together. When the picture cannot be
// drawn the two files still replace theirs, so that the work is not lost,
// and the drawing's error follows; the old picture stays.
void drawThenCommit(const std::vector<std::string>& arguments, const std::string& png, OutputFile& first,
                    OutputFile& second, OutputFile& picture) {
    try {
        // The picture is drawn from the temporary paths, which already hold the finished data
        // before any commit.
        renderPicture(arguments, png, {first.path(), second.path()});
    } catch (const FileError&) {
        commitTogether({&first, &second});
        throw;
    }
    // The two data files and the picture are committed together only after a successful draw.
    commitTogether({&first, &second, &picture});
}

void runSection(const LoadedModule& module, const MapOptions& options, const Scene& scene, const MapQuantity& quantity,
                std::ostream& out) {
    // The section is laid through the first array, so the scene must hold at least one array; the
    // audience line's default is built from the same placement.
    const ArrayPlacement& reference = scene.arrays.front().placement;
    SectionGrid grid;
    std::tie(grid.distanceFrom, grid.distanceTo) = parseRange(options.distance, "--distance");
    if (options.height.empty()) {
        // Without --height, the vertical extent comes from the arrays' setups; the help describes
        // it as the floor to 4 m above the arrays.
        std::tie(grid.heightFrom, grid.heightTo) = defaultSectionHeights(arraySetups(scene));
    } else {
        std::tie(grid.heightFrom, grid.heightTo) = parseRange(options.height, "--height");
    }
    // COLUMNSxROWS, each of them limited to 2..kMaxGridSeats.
    std::tie(grid.columns, grid.rows) = parseGrid(options.grid, "--grid", 2, kMaxGridSeats);
    // Checked even when --line is given, because the seat count along the line is used either way.
    checkLinePoints(options.linePoints, "--line-points");
    AudienceLine line;
    if (options.line.empty()) {
        line = defaultAudienceLine(reference, grid, options.linePoints);
    } else {
        line.points = options.linePoints;
        std::tie(line.start, line.end) = parseSegment(options.line, "--line");
        // A line whose two ends are the same point has no length to place seats along, so it is
        // refused, and the message quotes what was given.
        if (line.start == line.end) {
            throw HostError("--line: the two ends are the same point '" + options.line +
                            "'; give two different points x,y,z:x,y,z");
        }
    }

    // The names are the -o prefix plus fixed suffixes; for example "-o hall" gives
    // hall_section.csv and hall_line.csv, the same names runMap already checked for clashes.
    const std::string sectionPath = options.output + "_section.csv";
    const std::string linePath = options.output + "_line.csv";
    // Every output, the picture included, is set up before the air is applied and before any seat
    // is computed.
    OutputFile sectionFile(sectionPath, "-o", out);
    OutputFile lineFile(linePath, "-o", out);
    std::optional<OutputFile> picture;
    reservePicture(picture, options, out);

    // The air is applied to the module and its notes are reported before SceneSound is built and
    // any seat is computed.
    const AppliedAir air = applyAir(module, scene.air);
    reportNotes(air.notes);
    SceneSound sound(module, arraySetups(scene));
    // The total is the section's seats plus the line's seats, multiplied in size_t rather than
    // int; for example a 400 x 200 grid and 100 line points give 80100.
    Progress progress("map", "seats", static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows) +
                                          static_cast<size_t>(line.points),
                      std::cerr);
    // Kept alive until the function returns, so an out-of-memory error during the computation or
    // the writing carries this description and advice.
    const MemoryUse use("mapping a section of " + std::to_string(grid.columns) + " x " + std::to_string(grid.rows) +
                        " seats and a line of " + std::to_string(line.points),
                        "take a coarser --grid, fewer --line-points or fewer arrays");
    const CoverageMap map = computeCoverage(sound, reference, grid, line, quantity, &progress);

    // The same box lines go into both CSVs: array, component, type, then distance and height with
    // 4 decimals and the aim's distance and height with 5.
    auto boxes = [&](std::ostream& file) {
        file << "# section direction: " << joined(map.direction) << "\n";
        for (const BoxMark& box : map.boxes) {
            file << "# box: " << box.array << "," << box.component << "," << box.type << "," << decimal(box.distance, 4)
                 << "," << decimal(box.height, 4) << "," << decimal(box.aimDistance, 5) << ","
                 << decimal(box.aimHeight, 5) << "\n";
        }
    };
    // The section CSV has the header, the boxes and the grid size, then one row per seat: the
    // distance along the aim and the height with 4 decimals, x,y,z in shortest form, and the level
    // with 3 decimals.
    std::ostream& section = sectionFile.stream();
    writeHeader(section, "the level over a vertical section through the first array", scene, quantity);
    boxes(section);
    section << "# grid: " << grid.columns << " x " << grid.rows << "\n";
    section << "along_aim_m,height_m,x_m,y_m,z_m,level_db\n";
    for (const SectionSeat& s : map.section) {
        section << decimal(s.distance, 4) << "," << decimal(s.height, 4) << "," << shortest(s.seat[0]) << ","
                << shortest(s.seat[1]) << "," << shortest(s.seat[2]) << "," << decimal(s.level, 3) << "\n";
    }
    // Each file is finished as soon as it is written, before the joint commit.
    sectionFile.finish();
    std::ostream& lineOut = lineFile.stream();
    writeHeader(lineOut, "the level along an audience line", scene, quantity);
    boxes(lineOut);
    lineOut << "# line: " << joined(line.start) << " to " << joined(line.end) << "\n";
    lineOut << "along_line_m,x_m,y_m,z_m,along_aim_m,level_db\n";
    for (const LineSeat& s : map.line) {
        lineOut << decimal(s.along, 4) << "," << shortest(s.seat[0]) << "," << shortest(s.seat[1]) << ","
                << shortest(s.seat[2]) << "," << decimal(s.alongAim, 4) << "," << decimal(s.level, 3) << "\n";
    }
    lineFile.finish();
    if (picture) {
        // The renderer runs in "--section" mode on both temporaries, writing into the picture's
        // temporary path; drawThenCommit then commits all three.
        drawThenCommit({"--section", sectionFile.temporaryPath(), lineFile.temporaryPath(), picture->temporaryPath()},
                       options.png, sectionFile, lineFile, *picture);
    } else {
        commitTogether({&sectionFile, &lineFile});
    }

    // The console summary is printed only after the files were committed, since any exception
    // above skips it.
    const std::string unit = std::string(" ") + unitOf(quantity);
    out << "Quantity: " << describe(quantity) << "\n";
    out << "Section:  " << grid.columns << " x " << grid.rows << " seats, " << grid.distanceFrom << ".."
        << grid.distanceTo << " m along the aim, " << grid.heightFrom << ".." << grid.heightTo
        << " m high: " << levelRange(map.section) << unit << "\n";
    out << "Line:     " << line.points << " seats from (" << joined(line.start) << ") to (" << joined(line.end)
        << "): " << levelRange(map.line) << unit << "\n";
    out << "Wrote     " << sectionPath << ", " << linePath << "\n";
    if (picture) out << "Drew      " << options.png << "\n";
}

// The scene's areas come first, then each --area in order, numbered on from them; with two areas
// in the scene, the first --area becomes area 3. Any floor height an --area leaves out defaults as
// parseAreaOption decides, given --ear-height.
std::vector<AudienceArea> planeAreas(const MapOptions& options, const Scene& scene) {
    std::vector<AudienceArea> areas = scene.areas;
    for (const std::string& text : options.areas) {
        areas.push_back(parseAreaOption(text, areas.size() + 1, options.earHeight));
    }
    if (areas.empty()) {
        throw HostError("--plane: no audience area; give --area X0:X1,Y0:Y1[,Z] or a scene file with \"audience\"");
    }
    return areas;
}

nlohmann::ordered_json statisticsJson(const LevelStatistics& s) {
    // Levels are rounded to a thousandth of a dB and the share to four decimals; for example a
    // share of 0.87654 becomes round(8765.4) / 10000 = 0.8765.
    return {{"seats", s.count},
            {"meanDb", jsonNumber(std::round(s.mean * 1000.0) / 1000.0)},
            {"standardDeviationDb", jsonNumber(std::round(s.standardDeviation * 1000.0) / 1000.0)},
            {"medianDb", jsonNumber(std::round(s.median * 1000.0) / 1000.0)},
            {"p10Db", jsonNumber(std::round(s.p10 * 1000.0) / 1000.0)},
            {"p90Db", jsonNumber(std::round(s.p90 * 1000.0) / 1000.0)},
            {"spread10To90Db", jsonNumber(std::round(s.spread * 1000.0) / 1000.0)},
            {"withinThreeDbOfMedianShare", jsonNumber(std::round(s.withinThreeDb * 10000.0) / 10000.0)},
            {"minimumDb", jsonNumber(std::round(s.minimum * 1000.0) / 1000.0)},
            {"maximumDb", jsonNumber(std::round(s.maximum * 1000.0) / 1000.0)}};
}

void printStatistics(std::ostream& out, const std::string& name, const LevelStatistics& s) {
    // One row under the heading printed by runPlane: the name is cut to 18 characters, the level
    // figures are shown with one decimal, and the share as a whole percent, so 0.876 prints "88
    // %". The stream's float format and precision are put back to their defaults afterwards so
    // that later output is unaffected.
    out << "  " << std::left << std::setw(18) << name.substr(0, 18) << std::right << std::setw(8) << s.count
        << std::fixed << std::setprecision(1) << std::setw(8) << s.mean << std::setw(7) << s.standardDeviation
        << std::setw(16) << range(s.p10, s.p90) << std::setw(8) << s.spread << std::setw(8) << std::setprecision(0)
        << 100.0 * s.withinThreeDb << " %\n"
        << std::defaultfloat << std::setprecision(6);
}

void runPlane(const LoadedModule& module, const MapOptions& options, const Scene& scene, const MapQuantity& quantity,
              std::ostream& out) {
    const std::vector<AudienceArea> areas = planeAreas(options, scene);
    size_t seats = 0;
    // An immediately called lambda, so that the heartbeat lasts only while the grid is checked and
    // its seats are counted; checkedPlanGrid returns the count through the seats reference.
    const PlanGrid grid = [&] {
        const Heartbeat heartbeat("map", "counting the seats of " + std::to_string(areas.size()) +
                                             (areas.size() == 1 ? " area" : " areas"), std::cerr);
        return checkedPlanGrid(areas, options.resolution, "--resolution", seats);
    }();
    const double step = grid.step;

    const std::string planePath = options.output + "_plane.csv";
    const std::string summaryPath = options.output + "_plane_summary.json";
    OutputFile planeFile(planePath, "-o", out);
    OutputFile summaryFile(summaryPath, "-o", out);
    std::optional<OutputFile> picture;
    reservePicture(picture, options, out);

    const AppliedAir air = applyAir(module, scene.air);
    reportNotes(air.notes);
    SceneSound sound(module, arraySetups(scene));
    // The total is the seat count found by checkedPlanGrid.
    Progress progress("map", "seats", seats, std::cerr);
    const MemoryUse use("mapping " + std::to_string(seats) + " seats in plan",
                        "take a larger --resolution, smaller areas or fewer arrays");
    const PlanMap map = computePlan(sound, areas, grid, quantity, &progress);

    std::ostream& plane = planeFile.stream();
    writeHeader(plane, "the level in plan over the audience areas", scene, quantity);
    plane << "# step: " << decimal(step, 6) << "\n";
    // One "# area:" line per area with its ear height and name, followed by its corners, each area
    // numbered from 1.
    for (size_t a = 0; a < areas.size(); ++a) {
        plane << "# area: " << a + 1 << "," << decimal(areas[a].earHeight, 4) << "," << areas[a].name << "\n";
        for (const Point3& c : areas[a].corners) {
            plane << "# corner: " << a + 1 << "," << decimal(c[0], 4) << "," << decimal(c[1], 4) << "," << decimal(c[2], 4) << "\n";
        }
    }
    // The boxes are listed as the module applied them, with components numbered from 1, hence
    // boxes[c - 1]. The aim is the unit vector (sin yaw cos pitch, -cos yaw cos pitch, sin pitch)
    // from angles in degrees; yaw 0 and pitch 0 give 0,-1,0.
    for (size_t a = 0; a < sound.arrayCount(); ++a) {
        const HostArray& array = sound.array(a);
        for (int32_t c = 1; c <= array.componentCount(); ++c) {
            const Triple position = array.componentPosition(c);
            const Triple angles = array.componentAngles(c);
            const double yaw = angles[0] * std::numbers::pi / 180.0, pitch = angles[1] * std::numbers::pi / 180.0;
            plane << "# box: " << a + 1 << "," << c << "," << array.appliedRecord().boxes[c - 1].boxType << ","
                  << joined(position) << "," << decimal(std::sin(yaw) * std::cos(pitch), 5) << ","
                  << decimal(-std::cos(yaw) * std::cos(pitch), 5) << "," << decimal(std::sin(pitch), 5) << "\n";
        }
    }
    plane << "area,column,row,x_m,y_m,z_m,level_db\n";
    // Areas are written from 1; the column and row go out as computePlan gave them.
    for (const PlanSeat& s : map.seats) {
        plane << s.area + 1 << "," << s.column << "," << s.row << "," << shortest(s.seat[0]) << ","
              << shortest(s.seat[1]) << "," << shortest(s.seat[2]) << "," << decimal(s.level, 3) << "\n";
    }
    planeFile.finish();

    // The summary holds the quantity, unit, step, the statistics over every seat, then each area's
    // statistics and each scene array's placement.
    nlohmann::ordered_json summary;
    summary["quantity"] = describe(quantity);
    summary["unit"] = unitOf(quantity);
    summary["stepM"] = jsonNumber(step);
    summary["statistics"] = statisticsJson(map.statistics);
    nlohmann::ordered_json areaList = nlohmann::ordered_json::array();
    for (size_t a = 0; a < areas.size(); ++a) {
        areaList.push_back({{"name", areas[a].name},
                            {"earHeightM", jsonNumber(areas[a].earHeight)},
                            {"statistics", statisticsJson(map.areaStatistics[a])}});
    }
    summary["areas"] = areaList;
    nlohmann::ordered_json arrayList = nlohmann::ordered_json::array();
    for (const SceneArray& array : scene.arrays) {
        arrayList.push_back({{"name", array.name},
                             {"positionM", {jsonNumber(array.placement.position[0]), jsonNumber(array.placement.position[1]),
                                            jsonNumber(array.placement.position[2])}},
                             {"anglesDeg", {jsonNumber(array.placement.angles[0]), jsonNumber(array.placement.angles[1]),
                                            jsonNumber(array.placement.angles[2])}}});
    }
    summary["arrays"] = arrayList;
    summaryFile.stream() << jsonText(summary) << "\n";
    summaryFile.finish();
    if (picture) {
        // Only the plane CSV is passed to the renderer; the summary is still committed with it and
        // with the picture.
        drawThenCommit({"--plane", planeFile.temporaryPath(), picture->temporaryPath()}, options.png, planeFile,
                       summaryFile, *picture);
    } else {
        commitTogether({&planeFile, &summaryFile});
    }

    out << "Quantity: " << describe(quantity) << ", " << unitOf(quantity) << "\n";
    out << "Plane:    " << map.seats.size() << " seats on a " << decimal(step, 6) << " m grid, " << areas.size()
        << (areas.size() == 1 ? " area" : " areas") << ", " << scene.arrays.size()
        << (scene.arrays.size() == 1 ? " array" : " arrays") << "\n";
    // The column headings use the same widths as printStatistics, so the rows line up under them.
    out << "  " << std::left << std::setw(18) << "area" << std::right << std::setw(8) << "seats" << std::setw(8)
        << "mean" << std::setw(7) << "sd" << std::setw(16) << "p10 .. p90" << std::setw(8) << "spread" << std::setw(10)
        << "+-3 dB" << "\n";
    for (size_t a = 0; a < areas.size(); ++a) printStatistics(out, areas[a].name, map.areaStatistics[a]);
    // The combined row is printed only when there are two or more areas.
    if (areas.size() > 1) printStatistics(out, "all areas", map.statistics);
    out << "Wrote     " << planePath << ", " << summaryPath << "\n";
    if (picture) out << "Drew      " << options.png << "\n";
}

}  // namespace

CLI::App* addMapCommand(CLI::App& app, MapOptions& options) {
    // The map sub-command with its options; the values land in options, which must outlive parsing
    // and runMap.
    CLI::App* command = app.add_subcommand(
        "map",
        "The level of the arrays over a vertical section through the first array and along a straight audience "
        "line, or with --plane in plan over the audience areas, for one band or A-weighted; CSV files, and a PNG "
        "drawn by render_map.py (the first python3 or python on PATH that has matplotlib).");
    addSceneOptions(*command, options.scene);
    command->add_flag("--strict", options.strict, "Refuse a design that departs from the design rules (exit 1)");
    command->add_option("--band", options.band, "A (A-weighted broadband) or a band 1..21 (100 Hz .. 10 kHz)")
        ->capture_default_str();
    command->add_option("--sum", options.sum,
                        "complex (coherent, band-averaged over 8 tones), tone (coherent at the band's centre alone) "
                        "or power")
        ->check(CLI::IsMember({"complex", "tone", "power"}))
        ->capture_default_str();
    command->add_flag("--plane", options.plane,
                      "Map in plan over the audience areas (of the scene file and --area) at ear height");
    command->add_option("--area", options.areas,
                        "With --plane: a rectangular audience area X0:X1,Y0:Y1 with its floor at Z (default 0); "
                        "give one or more")
        ->allow_extra_args(false);
    command->add_option("--ear-height", options.earHeight, "With --area: ear height above the floor, metres")
        ->capture_default_str();
    command->add_option("--resolution", options.resolution, "With --plane: the grid's step, metres (0.05..100)")
        ->capture_default_str();
    command->add_option("--distance", options.distance,
                        "Section's horizontal extent FROM:TO in metres from the first array along its aim")
        ->capture_default_str();
    command->add_option("--height", options.height,
                        "Section's vertical extent FROM:TO, host z in metres (default: floor to 4 m above the arrays)");
    command->add_option("--grid", options.grid, "Seats of the section, COLUMNSxROWS")->capture_default_str();
    command->add_option("--line", options.line,
                        "Audience line x,y,z:x,y,z in host metres (default: 1.2 m above z = 0 along the section)");
    command->add_option("--line-points", options.linePoints, "Seats along the audience line")->capture_default_str();
    command->add_option("-o,--output", options.output,
                        "Prefix of the files: PREFIX_section.csv and PREFIX_line.csv, or with --plane "
                        "PREFIX_plane.csv and PREFIX_plane_summary.json")
        ->capture_default_str();
    command->add_option("--png", options.png, "Also draw the map into this PNG file");
    // The callback runs once for each value actually given on the command line, and defaults do
    // not trigger it; this is how runMap learns which section-shaping options the user typed.
    // given is captured by copy because name changes with the loop.
    for (const char* name : {"--distance", "--height", "--grid", "--line", "--line-points"}) {
        const std::string given = name;
        command->get_option(given)->each([&options, given](const std::string&) {
            options.sectionOptionsGiven.push_back(given);
        });
    }
    return command;
}

void runMap(const LoadedModule& module, const MapOptions& options, std::ostream& out) {
    // Everything is checked before any output is set up: the scene and its design departures
    // (--strict refuses them), the quantity, the file names, the option combinations, the ear
    // height, and clashes between files.
    const Scene scene = readScene(options.scene);
    for (const SceneArray& array : scene.arrays) reportDepartures(array.design, array.source, options.strict);
    const MapQuantity quantity = readQuantity(options);
    requireFileName(options.output, "-o");
    if (!options.png.empty()) requireFileName(options.png, "--png");
    if (!options.plane && !options.areas.empty()) throw HostError("--area: give --plane as well to map the areas");
    // Only the first section option given is named; any of them is an error together with --plane.
    if (options.plane && !options.sectionOptionsGiven.empty()) {
        throw HostError(options.sectionOptionsGiven.front() +
                        ": shapes the vertical section, which --plane does not draw (the plan's grid is "
                        "--resolution, its seats the audience areas)");
    }
    // Ear height must be 0..10 m. NaN fails both comparisons, hence the isfinite test; infinity
    // already fails the upper bound.
    if (options.earHeight < 0.0 || options.earHeight > 10.0 || !std::isfinite(options.earHeight)) {
        throw HostError("--ear-height: expected 0..10 m, got " + decimal(options.earHeight, 3));
    }
    // Every input of the scene and every output this mode will write is collected so that
    // requireNoClash can refuse overlaps before any work begins.
    FileSet files;
    addSceneInputs(files, options.scene, scene);
    if (options.plane) {
        files.output(options.output + "_plane.csv", "-o");
        files.output(options.output + "_plane_summary.json", "-o");
    } else {
        files.output(options.output + "_section.csv", "-o");
        files.output(options.output + "_line.csv", "-o");
    }
    files.output(options.png, "--png");
    files.requireNoClash();
    if (options.plane) {
        runPlane(module, options, scene, quantity, out);
    } else {
        runSection(module, options, scene, quantity, out);
    }
}

}  // namespace ksrhost
