// ksr.Design, ksr.Array, ksr.Scene, ksr.Air: designs and scenes read, built
// and written by the engine's own readers and writers.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

#include <pybind11/stl.h>

#include "design/design_rules.h"
#include "host/base/host_error.h"
#include "host/base/text_file.h"
#include "host/base/text_values.h"
#include "host/designs/design_departures.h"
#include "host/designs/design_files.h"
#include "host/designs/velt_files.h"
#include "host/outputs/output_file.h"
#include "objects.h"
#include "values.h"

namespace ksrpy {

namespace {

using ksrhost::HostError;

// Bound on the magnitude of each air value that makeAir accepts.
constexpr double kMaxAirValue = 1e6;
// Bound in degrees on the grid elevation the Python setter accepts.
constexpr double kMaxGridElevation = 180.0;

// snake_case keys of a box as the design file spells them.
std::string fieldName(const std::string& key) {
    // Only difference_angle is renamed; every other key, such as type or gain, passes through
    // unchanged.
    if (key == "difference_angle") return "differenceAngle";
    return key;
}

// Builds a design-file JSON object from the Python arguments and parses it with the design file
// parser, so a design built in Python meets the same checks as one read from disk.
DesignObject designFromPython(const py::list& boxes, const py::handle& gridElevation, const py::handle& groundStacked,
                              const py::handle& hostValue) {
    nlohmann::json json = nlohmann::json::object();
    // boxCount always equals the list's length, so it cannot disagree with the boxes given.
    json["boxCount"] = static_cast<long long>(boxes.size());
    if (!gridElevation.is_none()) json["gridElevation"] = toJson(gridElevation, "grid_elevation");
    // None gives 0; any other value maps to 1 or 0 by Python truthiness, so ground_stacked="yes"
    // counts as 1.
    json["groundStacked"] = groundStacked.is_none() ? nlohmann::json(0) : nlohmann::json(PyObject_IsTrue(groundStacked.ptr()) == 1 ? 1 : 0);
    if (!hostValue.is_none()) json["hostValue"] = toJson(hostValue, "host_value");
    nlohmann::json list = nlohmann::json::array();
    for (const py::handle box : boxes) {
        if (py::isinstance<py::dict>(box)) {
            nlohmann::json entry = nlohmann::json::object();
            // Each key of a dict box goes through fieldName and each value is turned into JSON,
            // with errors naming the boxes argument.
            for (const auto& [key, value] : box.cast<py::dict>()) {
                entry[fieldName(py::str(key))] = toJson(value, "boxes");
            }
            list.push_back(entry);
        } else {
            // A box type alone, hung straight below the box above.
            list.push_back({{"type", toJson(box, "boxes")}, {"differenceAngle", 0}});
        }
    }
    json["boxes"] = list;
    DesignObject design;
    // Parse errors carry the name "Design" as their source.
    design.design = ksrhost::parseDesignJson(json.dump(), "Design");
    return design;
}

// The larger of the working box count and the listed count, so writing includes as many boxes as
// either count names.
int listedBoxes(const ksrhost::HostDesign& design) { return std::max(design.working.boxCount, design.listedBoxes); }

py::list departures(const ksrhost::HostDesign& design) {
    py::list list;
    for (const ksrhost::Departure& d : ksrhost::reviewDesign(design).departures) {
        py::dict entry;
        // A departure with a negative box belongs to no box and is reported as None.
        entry["box"] = d.box < 0 ? py::object(py::none()) : py::object(py::int_(d.box));
        entry["field"] = d.field;
        entry["rule"] = d.rule;
        entry["value"] = d.value;
        entry["ruled"] = d.ruled;
        entry["message"] = d.message;
        list.append(entry);
    }
    return list;
}

// Checks the arguments with the GIL held, then writes with it released; a path the .velt test
// accepts goes to the VELT exporter with the version, and any other is written as JSON.
void saveDesign(const DesignObject& design, const py::handle& target, int version) {
    const std::string path = pathText(target, "path");
    if (version != 1 && version != 2) throw HostError("version: expected 1 or 2, got " + std::to_string(version));
    const py::gil_scoped_release release;
    if (ksrhost::isVeltPath(path)) {
        ksrhost::exportVeltFile(design.design, path, version);
        return;
    }
    ksrhost::requireFileName(path, "path");
    ksrhost::OutputFile file(path, "path", std::cout);
    // The JSON holds listedBoxes entries and is indented by two spaces.
    file.stream() << ksrhost::designToJson(design.design, listedBoxes(design.design)).dump(2) << "\n";
    file.commit();
}

// Reads the four air values through one table of name, Python value and destination field, each
// checked finite and within ±kMaxAirValue before narrowing to float; the first failure throws,
// naming its argument.
AirObject makeAir(const py::handle& temperature, const py::handle& humidity, const py::handle& pressure,
                  const py::handle& speedOfSound, bool absorption) {
    AirObject air;
    // The table's order sets which failure is reported first: speed_of_sound is checked before
    // humidity, temperature and pressure.
    const std::pair<const char*, std::pair<py::handle, float*>> values[] = {
        {"speed_of_sound", {speedOfSound, &air.air.speedOfSound}},
        {"humidity", {humidity, &air.air.humidity}},
        {"temperature", {temperature, &air.air.temperature}},
        {"pressure", {pressure, &air.air.pressure}}};
    for (const auto& [name, value] : values) {
        const double number = finiteNumber(value.first, name);
        // A temperature of 2e6 fails here even though it is finite.
        if (std::fabs(number) > kMaxAirValue) {
            throw HostError(std::string(name) + ": expected a number within -1000000..1000000, got '" +
                            numberText(number) + "'");
        }
        *value.second = static_cast<float>(number);
    }
    air.air.absorption = absorption;
    return air;
}

py::tuple tupleOf(const ksrhost::Triple& t) { return py::make_tuple(t[0], t[1], t[2]); }

// Hangs a design in a scene array, taking defaults from whether the design is ground stacked.
ArrayObject makeArray(const DesignObject& design, const py::handle& position, const py::handle& angles,
                      const std::string& name) {
    ArrayObject array;
    ksrhost::SceneArray& a = array.array;
    a.design = design.design;
    // An unsourced design gets the source "Design", which the design property maps back to empty.
    a.source = design.source.empty() ? "Design" : design.source;
    // Name precedence: the given name, else the design's source, else "array"; an unsourced design
    // with no name becomes "array".
    a.name = !name.empty() ? name : design.source.empty() ? std::string("array") : design.source;
    const bool ground = a.design.working.groundStacked != 0;
    // Defaults go through parsePoint like given text, so both follow the same parsing; a given
    // position is first turned into triple text.
    a.placement.position = position.is_none() ? ksrhost::parsePoint(ground ? "0,0,0" : "0,0,10", "position")
                                              : ksrhost::parsePoint(tripleText(position, "position"), "position");
    // conventionAngles supplies the default angles from the design.
    a.placement.angles = angles.is_none() ? ksrhost::conventionAngles(a.design)
                                          : ksrhost::parseAngles(tripleText(angles, "angles"), "angles");
    return array;
}

// An audience area as a dict of its name, corner tuples and ear height.
py::dict areaDict(const ksrhost::AudienceArea& area) {
    py::dict entry;
    entry["name"] = area.name;
    py::list corners;
    for (const ksrhost::Point3& c : area.corners) corners.append(py::make_tuple(c[0], c[1], c[2]));
    entry["corners"] = corners;
    entry["ear_height"] = area.earHeight;
    return entry;
}

}  // namespace

// Binds Design, Air, Array and Scene, each Python object wrapping a host value whose properties
// are converted to Python types on access.
void bindDesigns(py::module_& m) {
    py::class_<DesignObject>(m, "Design",
                             "A design: box count and types, splay angles, gains, grid elevation, flown or ground "
                             "stacked.")
        .def(py::init(&designFromPython), py::kw_only(), py::arg("boxes"), py::arg("grid_elevation") = py::none(),
             py::arg("ground_stacked") = false, py::arg("host_value") = py::none(),
             "boxes: a list of box types or of dicts {type, difference_angle or elevation, gain}; gains in dB, "
             "0 full level, negative attenuates. The design file's checks apply.")
        .def_static(
            "load",
            [](const py::handle& file) {
                // The path is read from Python with the GIL held; only the file read runs without
                // it.
                const std::string path = pathText(file, "path");
                DesignObject design;
                {
                    const py::gil_scoped_release release;
                    design.design = ksrhost::readDesignFile(path);
                }
                // The source is the path as given, which the repr and makeArray's naming then
                // show.
                design.source = path;
                return design;
            },
            py::arg("path"), "A design file: JSON, or a .velt exchange file imported as the design dialog does it.")
        .def(
            "to_dict",
            [](const DesignObject& d) { return fromJson(ksrhost::designToJson(d.design, listedBoxes(d.design))); },
            "The design as its JSON file holds it.")
        .def("save", &saveDesign, py::arg("path"), py::arg("version") = 2,
             "Writes the design: a .velt exchange file by that suffix (version 2 VELT current, 1 VELT v2.1), else "
             "JSON. The previous file is replaced only when the new one is complete.")
        .def(
            "check", [](const DesignObject& d) { return departures(d.design); },
            "The departures from the design rules: dicts {box, field, rule, value, ruled, message}; empty when the "
            "design keeps every rule.")
        .def_property_readonly("box_count", [](const DesignObject& d) { return d.design.working.boxCount; })
        .def_property(
            "grid_elevation", [](const DesignObject& d) { return d.design.working.gridElevation; },
            [](DesignObject& d, const py::handle& value) {
                // The setter rejects non-finite values and those beyond ±kMaxGridElevation; 200
                // fails, 180 passes.
                const double grid = finiteNumber(value, "grid_elevation");
                if (std::fabs(grid) > kMaxGridElevation) {
                    throw HostError("grid_elevation: expected degrees within -180..180, got '" + numberText(grid) + "'");
                }
                d.design.working.gridElevation = static_cast<float>(grid);
                // Recomputes the box elevations from the new grid elevation so they stay
                // consistent with it.
                ksr::recomputeElevations(d.design.working);
            },
            "Degrees; setting it turns the whole array as the design dialog does.")
        .def_property_readonly("ground_stacked", [](const DesignObject& d) { return d.design.working.groundStacked != 0; })
        .def_property_readonly("source", [](const DesignObject& d) { return d.source; })
        .def_property_readonly(
            "boxes", [](const DesignObject& d) { return fromJson(ksrhost::designToJson(d.design, d.design.working.boxCount))["boxes"]; })
        .def("__repr__", [](const DesignObject& d) {
            // Grid elevation is printed with three decimals; ground stacked and source appear only
            // when set.
            return "ksr.Design(" + std::to_string(d.design.working.boxCount) + " boxes, grid " +
                   ksrhost::decimal(d.design.working.gridElevation, 3) + (d.design.working.groundStacked ? ", ground stacked" : "") +
                   (d.source.empty() ? "" : ", from '" + d.source + "'") + ")";
        });

    // Air has no setters, so values from makeAir keep their checks; an Air taken from a scene
    // carries the scene's values.
    py::class_<AirObject>(m, "Air", "The air in the room; the module keeps each value within its range.")
        .def(py::init(&makeAir), py::kw_only(), py::arg("temperature") = 20.0, py::arg("humidity") = 60.0,
             py::arg("pressure") = 1013.0, py::arg("speed_of_sound") = 343.0, py::arg("absorption") = true,
             "temperature in degrees Celsius, humidity in percent, pressure in hPa, speed of sound in m/s; "
             "absorption False leaves out air absorption.")
        .def_property_readonly("temperature", [](const AirObject& a) { return a.air.temperature; })
        .def_property_readonly("humidity", [](const AirObject& a) { return a.air.humidity; })
        .def_property_readonly("pressure", [](const AirObject& a) { return a.air.pressure; })
        .def_property_readonly("speed_of_sound", [](const AirObject& a) { return a.air.speedOfSound; })
        .def_property_readonly("absorption", [](const AirObject& a) { return a.air.absorption; })
        .def("__repr__", [](const AirObject& a) {
            return "ksr.Air(temperature=" + ksrhost::shortest(a.air.temperature) +
                   ", humidity=" + ksrhost::shortest(a.air.humidity) + ", pressure=" + ksrhost::shortest(a.air.pressure) +
                   ", speed_of_sound=" + ksrhost::shortest(a.air.speedOfSound) +
                   ", absorption=" + (a.air.absorption ? "True" : "False") + ")";
        });

    py::class_<ArrayObject>(m, "Array", "A design hung in the room.")
        .def(py::init(&makeArray), py::arg("design"), py::arg("position") = py::none(), py::arg("angles") = py::none(),
             py::arg("name") = "",
             "position: the reference point (top rigging point of the first box), metres, default (0, 0, 10) flown "
             "and (0, 0, 0) ground stacked; angles (turn, raise, roll) in degrees, default (0, grid, 0) flown and "
             "(0, -grid, 180) ground stacked, as ksrhost predict places a design.")
        .def_property_readonly("design",
                               [](const ArrayObject& a) {
                                   // Maps the source "Design" back to empty, undoing makeArray's
                                   // default, so a design built in Python stays unsourced after a
                                   // round trip through Array.
                                   return DesignObject{a.array.design, a.array.source == "Design" ? "" : a.array.source};
                               })
        .def_property_readonly("position", [](const ArrayObject& a) { return tupleOf(a.array.placement.position); })
        .def_property_readonly("angles", [](const ArrayObject& a) { return tupleOf(a.array.placement.angles); })
        .def_property_readonly("name", [](const ArrayObject& a) { return a.array.name; })
        .def("__repr__", [](const ArrayObject& a) {
            const auto& p = a.array.placement;
            return "ksr.Array('" + a.array.name + "', position=(" + ksrhost::shortest(p.position[0]) + ", " +
                   ksrhost::shortest(p.position[1]) + ", " + ksrhost::shortest(p.position[2]) + "), angles=(" +
                   ksrhost::shortest(p.angles[0]) + ", " + ksrhost::shortest(p.angles[1]) + ", " +
                   ksrhost::shortest(p.angles[2]) + "))";
        });

    // Scene has no bound constructor; scenes come from load.
    py::class_<SceneObject>(m, "Scene", "A venue: its arrays, audience areas and air.")
        .def_static(
            "load",
            [](const py::handle& file) {
                const std::string path = pathText(file, "path");
                SceneObject scene;
                scene.source = path;
                // The release lasts to the end of the lambda, covering the read, the check and the
                // parse.
                const py::gil_scoped_release release;
                const std::string text = ksrhost::readTextFile(path, "scene file");
                // A text that is not a scene raises a message pointing to Design.load, so a design
                // file handed here is explained rather than misparsed.
                if (!ksrhost::isSceneJson(text)) {
                    throw HostError(path + ": not a scene file (a JSON object with \"arrays\"); a design is read with "
                                           "ksr.Design.load");
                }
                scene.scene = ksrhost::parseSceneJson(text, path);
                return scene;
            },
            py::arg("path"))
        .def_property_readonly("name", [](const SceneObject& s) { return s.scene.name; })
        .def_property_readonly("source", [](const SceneObject& s) { return s.source; })
        .def_property_readonly("arrays",
                               [](const SceneObject& s) {
                                   py::list list;
                                   // Each SceneArray is wrapped in a new ArrayObject on every
                                   // access.
                                   for (const ksrhost::SceneArray& a : s.scene.arrays) list.append(ArrayObject{a});
                                   return list;
                               })
        .def_property_readonly("areas",
                               [](const SceneObject& s) {
                                   py::list list;
                                   // Areas come back as plain dicts built by areaDict.
                                   for (const ksrhost::AudienceArea& a : s.scene.areas) list.append(areaDict(a));
                                   return list;
                               })
        .def_property_readonly("air", [](const SceneObject& s) { return AirObject{s.scene.air}; })
        .def("__repr__", [](const SceneObject& s) {
            // The repr gives counts only, not the names of arrays or areas.
            return "ksr.Scene('" + s.scene.name + "', " + std::to_string(s.scene.arrays.size()) + " arrays, " +
                   std::to_string(s.scene.areas.size()) + " audience areas)";
        });
}

}  // namespace ksrpy
