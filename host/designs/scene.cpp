/*
 * Turns a scene file's JSON into a Scene. parseSceneJson checks the top level against its field
 * set and reads the air, then each array through readArray and each audience area through
 * readArea. Every helper refuses unknown keys and reports failures through one JsonFields reader
 * under a field path such as "arrays[2].positionM". An array's design is either a file, read
 * relative to the scene file's folder, or an inline object parsed with the same reader.
 * isSceneJson tells a scene from a design before parsing, and arraySetups and conventionAngles
 * turn parsed arrays into what the module is handed.
 */
#include "host/designs/scene.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "design/design_rules.h"
#include "host/base/host_error.h"
#include "host/base/text_values.h"
#include "host/designs/design_files.h"
#include "host/designs/json_fields.h"

namespace ksrhost {

namespace {

using nlohmann::json;

// The keys each reader accepts; any other key in the matching object is refused by
// onlyKnownFields.
const std::set<std::string> kSceneFields = {"name", "description", "air", "arrays", "audience"};
const std::set<std::string> kAirFields = {"speedOfSoundMPerS", "humidityPercent", "temperatureC", "pressureHPa",
                                          "absorption"};
const std::set<std::string> kArrayFields = {"name", "design", "positionM", "anglesDeg", "gridElevationDeg"};
const std::set<std::string> kAreaFields = {"name", "cornersM", "earHeightM"};

// Upper bound handed to reader.number for every numeric air field.
constexpr double kMaxAirValue = 1e6;

// Narrows a double point to the float Triple that placements hold.
Triple toTriple(const Point3& p) {
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

// Only the last path component, so a design given as "sub/left.json" names its array "left.json".
std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Keys left out keep the values out already holds, so an air block with only temperatureC changes
// that one field.
void readAir(const JsonFields& reader, const json& air, Air& out) {
    reader.onlyKnownFields(air, kAirFields, "air");
    // Pairs each JSON key with the field it fills, so the four numbers share one read, one bound
    // and one path prefix.
    const std::pair<const char*, float*> values[] = {{"speedOfSoundMPerS", &out.speedOfSound},
                                                     {"humidityPercent", &out.humidity},
                                                     {"temperatureC", &out.temperature},
                                                     {"pressureHPa", &out.pressure}};
    for (const auto& [key, target] : values) {
        if (air.contains(key)) *target = static_cast<float>(reader.number(air[key], std::string("air.") + key, kMaxAirValue));
    }
    if (air.contains("absorption")) {
        // Absorption must be a JSON boolean; a number such as 1 is refused.
        if (!air["absorption"].is_boolean()) reader.fail("air.absorption", "expected true or false");
        out.absorption = air["absorption"].get<bool>();
    }
}

SceneArray readArray(const JsonFields& reader, const json& entry, const std::string& where,
                     const std::filesystem::path& folder) {
    reader.onlyKnownFields(entry, kArrayFields, where);
    SceneArray array;
    if (!entry.contains("design")) reader.fail(where + ".design", "missing (a design file name or a design object)");
    const json& design = entry["design"];
    // A string names a design file. A relative name is joined to the scene file's folder, so
    // "ksr12.json" in a scene at "venue/hall.json" reads "venue/ksr12.json".
    if (design.is_string()) {
        const std::string name = design.get<std::string>();
        if (name.empty()) reader.fail(where + ".design", "expected a design file name, got \"\"");
        const std::filesystem::path given(name);
        array.source = (given.is_absolute() ? given : folder / given).string();
        array.design = readDesignFile(array.source);
        array.name = fileName(name);
    } else if (design.is_object()) {
        array.source = where + ".design";
        array.design = parseDesignJson(design.dump(), reader.named(where + ".design"));
        array.name = where;
    } else {
        reader.fail(where + ".design", "expected a design file name or a design object, got " +
                                           lineWorth(design.dump(-1, ' ', false, json::error_handler_t::replace)));
    }
    // An explicit name replaces the default taken from the design file or the entry's path.
    if (entry.contains("name")) array.name = reader.text(entry["name"], where + ".name");
    // The grid elevation is overridden and the elevations recomputed before the angles are chosen
    // below, because conventionAngles reads the design's grid elevation.
    if (entry.contains("gridElevationDeg")) {
        ksr::WorkingDesign& w = array.design.working;
        w.gridElevation = static_cast<float>(reader.number(entry["gridElevationDeg"], where + ".gridElevationDeg", 180.0));
        ksr::recomputeElevations(w);
    }
    // positionM is required. Without anglesDeg, the convention is applied to the design as read,
    // including any grid override above.
    if (!entry.contains("positionM")) reader.fail(where + ".positionM", "missing (the array's reference point x, y, z)");
    array.placement.position =
        toTriple(reader.point(entry["positionM"], where + ".positionM", kMaxCoordinate, "[x, y, z] in metres"));
    array.placement.angles =
        entry.contains("anglesDeg")
            ? toTriple(reader.point(entry["anglesDeg"], where + ".anglesDeg", kMaxAngle, "[a, b, c] in degrees"))
            : conventionAngles(array.design);
    return array;
}

AudienceArea readArea(const JsonFields& reader, const json& entry, const std::string& where) {
    reader.onlyKnownFields(entry, kAreaFields, where);
    // Without a name the area is labelled by its path, e.g. "audience[0]".
    std::string name = entry.contains("name") ? reader.text(entry["name"], where + ".name") : where;
    if (!entry.contains("cornersM")) reader.fail(where + ".cornersM", "missing (the floor's corners [x, y, z])");
    const json& list = entry["cornersM"];
    if (!list.is_array()) reader.fail(where + ".cornersM", "expected a list of corners [x, y, z]");
    // The corner count is checked before any corner is read.
    if (list.size() > kMaxAreaCorners) reader.fail(where + ".cornersM", "more than 1000 corners");
    std::vector<Point3> corners;
    for (size_t i = 0; i < list.size(); ++i) {
        corners.push_back(reader.point(list[i], where + ".cornersM[" + std::to_string(i) + "]", kMaxCoordinate,
                                       "a corner [x, y, z] in metres"));
    }
    // A negative ear height is refused here with the range in the message, and reader.number then
    // applies the upper bound 10. Without earHeightM, the AudienceArea default is used.
    if (entry.contains("earHeightM") && entry["earHeightM"].is_number() && entry["earHeightM"].get<double>() < 0.0) {
        reader.fail(where + ".earHeightM", lineWorth(entry["earHeightM"].dump()) + " is outside 0..10");
    }
    const double ear = entry.contains("earHeightM") ? reader.number(entry["earHeightM"], where + ".earHeightM", 10.0)
                                                    : AudienceArea{}.earHeight;
    // makeAudienceArea gets a reader named for this area, so its messages name this area's path.
    return makeAudienceArea(std::move(name), std::move(corners), ear, reader.named(where));
}

}  // namespace

// One setup per array, in scene order, pairing the design's setup record with its placement.
std::vector<ArraySetup> arraySetups(const Scene& scene) {
    std::vector<ArraySetup> setups;
    for (const SceneArray& a : scene.arrays) setups.push_back({toSetupRecord(a.design), a.placement});
    return setups;
}

// Flown: (0, grid, 0), so grid -3 gives (0, -3, 0). Ground stacked (any nonzero groundStacked):
// (0, -grid, 180), so grid -3 gives (0, 3, 180). Writing 0.0f - grid gives +0 rather than negative
// zero when grid is 0.
Triple conventionAngles(const HostDesign& design) {
    const float grid = design.working.gridElevation;
    if (design.working.groundStacked != 0) return {0.0f, 0.0f - grid, 180.0f};
    return {0.0f, grid, 0.0f};
}

bool isSceneJson(std::string_view text) {
    // Text nested too deep is no scene; the design reader then refuses it.
    if (tooDeep(text)) return false;
    // Parsed without exceptions: text that is not JSON yields a discarded value, which is not an
    // object, so the answer is false.
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    // A scene's own fields; a design has none of them.
    return root.is_object() && !root.contains("boxes") &&
           (root.contains("arrays") || root.contains("audience") || root.contains("air"));
}

// Reads in a fixed order: allowed keys, name, air, arrays, the name check, then audience. The
// first failure stops the parse with the offending field path.
Scene parseSceneJson(std::string_view text, const std::string& path) {
    const json root = parseJsonText(text, path);
    const JsonFields reader(path);
    reader.onlyKnownFields(root, kSceneFields, "(top level)");
    Scene scene;
    if (root.contains("name")) scene.name = reader.text(root["name"], "name");
    if (root.contains("air")) readAir(reader, root["air"], scene.air);

    if (!root.contains("arrays")) reader.fail("arrays", "missing: a scene lists its arrays (a list of one or more)");
    const json& arrays = root["arrays"];
    // A non-list or empty list is refused, and the count limit is checked before any design file
    // is read.
    if (!arrays.is_array() || arrays.empty()) reader.fail("arrays", "expected a list of one or more arrays");
    if (arrays.size() > kMaxSceneArrays) reader.fail("arrays", "more than 32 arrays");
    // A bare file name has an empty parent, so its designs resolve against the working directory.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    for (size_t i = 0; i < arrays.size(); ++i) {
        scene.arrays.push_back(readArray(reader, arrays[i], "arrays[" + std::to_string(i) + "]", folder));
    }
    // A name the scene gives picks one array (design splay --array) and
    // labels its results: it must be the only one. Arrays left unnamed take
    // their design file's name and may share it.
    for (size_t i = 0; i < arrays.size(); ++i) {
        // Only names the JSON gives are checked, but against every other array's resulting name,
        // so a given name may not equal another array's default file name either. Example:
        // arrays[1] and arrays[3] both named "left" fail at arrays[3].name, citing arrays[1].
        if (!arrays[i].contains("name")) continue;
        for (size_t j = 0; j < arrays.size(); ++j) {
            if (j == i || scene.arrays[j].name != scene.arrays[i].name) continue;
            reader.fail("arrays[" + std::to_string(std::max(i, j)) + "].name",
                        "\"" + lineWorth(scene.arrays[i].name) + "\" is also the name of arrays[" +
                            std::to_string(std::min(i, j)) + "]; give each array its own name");
        }
    }
    // Audience is optional; without it the scene has no areas.
    if (root.contains("audience")) {
        const json& areas = root["audience"];
        if (!areas.is_array()) reader.fail("audience", "expected a list of audience areas");
        if (areas.size() > kMaxAreas) reader.fail("audience", "more than 64 audience areas");
        for (size_t i = 0; i < areas.size(); ++i) {
            scene.areas.push_back(readArea(reader, areas[i], "audience[" + std::to_string(i) + "]"));
        }
    }
    return scene;
}

}  // namespace ksrhost
