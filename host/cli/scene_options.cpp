// The options predict and map share: the design or scene, the array's
// placement and the air.

#include <cmath>
#include <iostream>

#include "design/design_rules.h"
#include "host/base/host_error.h"
#include "host/base/progress.h"
#include "host/base/text_file.h"
#include "host/base/text_values.h"
#include "host/cli/commands.h"
#include "host/designs/velt_files.h"
#include "host/outputs/output_set.h"
#include "exchange/file_access.h"

namespace ksrhost {

namespace {

// Registers the design-or-scene argument and the placement and air options on a command, then
// turns those strings into a Scene. readScene takes one of two paths. A JSON scene file places its
// own arrays, so it rejects the placement options. Any other file is read as a single design and
// becomes a one-array scene, placed from the options or from defaults. On both paths the air
// options then override the scene's air. addSceneInputs registers the files that were read, and
// reportNotes prints notes to stderr. kMaxAirValue is the single magnitude bound that every air
// option must pass before it is narrowed to float.
constexpr double kMaxAirValue = 1e6;

// A .velt path returns false without reading the file, leaving text empty. Any other path is read
// once into text, which the caller reuses for parseDesignJson, so a plain design file is never
// read twice.
bool isJsonScene(const std::string& path, std::string& text) {
    if (isVeltPath(path)) return false;
    text = readTextFile(path, "design or scene file");
    return isSceneJson(text);
}

}  // namespace

void addSceneOptions(CLI::App& command, SceneOptions& options) {
    command.add_option("design", options.source,
                       "Design file (JSON, or a .velt exchange file imported as the design dialog's Import does it), "
                       "or a scene file (JSON with \"arrays\", see README)")
        ->required();
    // Each option is kept as a raw string, and an empty string means it was not given; readScene
    // tests empty() to choose between the value and a default.
    command.add_option("--array-position", options.arrayPosition,
                       "Reference point of the array, host metres x,y,z (z up): the top rigging point of a flown array "
                       "(default 0,0,10), the point a ground stack stands on (default 0,0,0)");
    command.add_option("--array-angles", options.arrayAngles,
                       "Array orientation in degrees: turn about the vertical (0 aims along -y, 90 along +x), raise, "
                       "roll (default: 0,GRID,0 flown; 0,-GRID,180 ground stacked, the stack upside down)");
    command.add_option("--grid-elevation", options.gridElevation,
                       "Grid elevation in degrees, replacing the design's (an exchange file carries none)");
    command.add_option("--speed-of-sound", options.speedOfSound, "m/s (the module keeps 100..1000; default 343)");
    command.add_option("--humidity", options.humidity, "Relative humidity, percent (20..100; default 60)");
    command.add_option("--temperature", options.temperature, "Air temperature, degrees Celsius (-100..100; default 20)");
    command.add_option("--pressure", options.pressure, "Air pressure, hPa (100..2000; default 1013)");
    // This flag can only clear absorption; it never turns it on.
    command.add_flag("--no-air-absorption", options.noAirAbsorption, "Leave out air absorption (host flag 1)");
}

Scene readScene(const SceneOptions& options) {
    // A scene of many large areas takes a while to check.
    const Heartbeat heartbeat("design", "reading '" + options.source + "'", std::cerr);
    Scene scene;
    std::string text;
    if (isJsonScene(options.source, text)) {
        // Each option name is paired with its string so that one loop can reject whichever was
        // given. The scene file already positions its arrays, so these options would conflict with
        // it.
        const std::pair<const char*, const std::string*> placement[] = {{"--array-position", &options.arrayPosition},
                                                                       {"--array-angles", &options.arrayAngles},
                                                                       {"--grid-elevation", &options.gridElevation}};
        for (const auto& [option, value] : placement) {
            if (!value->empty()) {
                throw HostError(std::string(option) + ": the scene file '" + options.source +
                                "' places its arrays; give this in the scene file instead");
            }
        }
        scene = parseSceneJson(text, options.source);
    } else {
        // A single design becomes a one-array scene. Its source equals options.source, which lets
        // addSceneInputs skip registering the file a second time.
        SceneArray array;
        array.source = options.source;
        array.name = options.source;
        // For a non-.velt design, text already holds the file contents read by isJsonScene.
        array.design = isVeltPath(options.source) ? importVeltFile(options.source)
                                                  : parseDesignJson(text, options.source);
        ksr::WorkingDesign& w = array.design.working;
        // The grid override accepts fractional degrees within ±180. recomputeElevations runs after
        // the change so the box elevations follow the new grid.
        if (!options.gridElevation.empty()) {
            const double grid = parseNumber(options.gridElevation, "--grid-elevation");
            if (std::fabs(grid) > 180.0) {
                throw HostError("--grid-elevation: expected degrees within -180..180, got '" + options.gridElevation +
                                "'");
            }
            w.gridElevation = static_cast<float>(grid);
            ksr::recomputeElevations(w);
        }
        // w refers into array.design, so conventionAngles below sees an overridden grid. For
        // example, --grid-elevation 5 on a flown design gives default angles built from grid 5 and
        // position 0,0,10.
        const char* defaultPosition = w.groundStacked != 0 ? "0,0,0" : "0,0,10";
        array.placement.position = parsePoint(
            options.arrayPosition.empty() ? std::string(defaultPosition) : options.arrayPosition, "--array-position");
        array.placement.angles = options.arrayAngles.empty() ? conventionAngles(array.design)
                                                             : parseAngles(options.arrayAngles, "--array-angles");
        scene.arrays.push_back(std::move(array));
    }

    // Each entry pairs an option's string with the Scene field it overrides. A field whose option
    // is empty keeps the value that the scene file or the Scene defaults gave it.
    const std::pair<const char*, std::pair<const std::string*, float*>> air[] = {
        {"--speed-of-sound", {&options.speedOfSound, &scene.air.speedOfSound}},
        {"--humidity", {&options.humidity, &scene.air.humidity}},
        {"--temperature", {&options.temperature, &scene.air.temperature}},
        {"--pressure", {&options.pressure, &scene.air.pressure}}};
    for (const auto& [option, value] : air) {
        if (value.first->empty()) continue;
        const double number = parseNumber(*value.first, option);
        // Both signs are bounded: "-40" passes, while "2e6" (2,000,000) fails the check.
        if (std::fabs(number) > kMaxAirValue) {
            throw HostError(std::string(option) + ": expected a number within -1000000..1000000, got '" +
                            *value.first + "'");
        }
        *value.second = static_cast<float>(number);
    }
    // A scene file that already turns absorption off stays off, because this line only ever clears
    // the flag.
    if (options.noAirAbsorption) scene.air.absorption = false;
    return scene;
}

void reportNotes(const std::vector<std::string>& notes) {
    // Each note is printed on its own line with the ksrhost prefix.
    for (const std::string& note : notes) std::cerr << "ksrhost: note: " << note << "\n";
}

void addSceneInputs(FileSet& files, const SceneOptions& options, const Scene& scene) {
    files.input(options.source, "the design or scene file");
    for (const SceneArray& array : scene.arrays) {
        // The main source is registered above. An array naming a different file is added only when
        // that path exists, so sources that are not files on disk are skipped.
        if (array.source != options.source && ksr::pathExists(array.source)) {
            files.input(array.source, "the design file of array '" + array.name + "'");
        }
    }
}

}  // namespace ksrhost
