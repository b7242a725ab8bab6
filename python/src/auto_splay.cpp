// ksr.auto_splay: the auto-splay search as ksrhost design splay runs it, with
// progress and Ctrl-C heard between the search's steps.

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>

#include <pybind11/stl.h>

#include "auto_splay.h"
#include "host/base/host_error.h"
#include "host/base/text_file.h"
#include "host/outputs/output_file.h"
#include "host/outputs/render.h"
#include "host/splay_requests/splay_job.h"
#include "host/splay_requests/splay_json.h"
#include "objects.h"
#include "splay/auto_splay.h"
#include "values.h"

namespace ksrpy {

namespace {

using ksrhost::HostError;

// Reads each bound of a zone as a finite number, naming the Python argument in any error; a weight
// of None is stored as 0.0.
ksr::SplayZone makeZone(const py::handle& near, const py::handle& far, const py::handle& zNear, const py::handle& zFar,
                        const py::handle& weight) {
    ksr::SplayZone zone;
    zone.near = finiteNumber(near, "near");
    zone.far = finiteNumber(far, "far");
    zone.floorNear = finiteNumber(zNear, "z_near");
    zone.floorFar = finiteNumber(zFar, "z_far");
    zone.weight = weight.is_none() ? 0.0 : finiteNumber(weight, "weight");
    return zone;
}

// Copies a zone's figures into a dict under the snake_case keys the Python side reads.
py::dict zoneFigures(const ksr::ZoneFigures& z) {
    py::dict d;
    d["summary"] = z.summary;
    d["offset"] = z.offset;
    d["fitted_slope"] = z.fittedSlope;
    d["spread_90_10"] = z.spread90to10;
    d["within_3db"] = z.shareWithin3dB;
    d["mean_level"] = z.meanLevel1to8k;
    return d;
}

}  // namespace

// Builds a SplayJob from the Python arguments, checks that exactly one audience form is given and
// that its companions match, validates the request, runs the search with the GIL released, and
// converts the proposal, baselines and JSON outputs into one dict.
py::dict autoSplay(const py::handle& design, const py::handle& trim, const py::handle& zones,
                   const py::handle& audience, const py::handle& floor, const py::handle& earHeight,
                   const py::handle& slope, bool allowZero, const py::handle& maxStep, bool shade,
                   const py::handle& progress, const py::handle& sceneValue, const py::handle& arrayName) {
    ksrhost::SplayJob job;
    ksr::SplayRequest& request = job.request;
    request.earHeight = finiteNumber(earHeight, "ear_height");
    request.slope = finiteNumber(slope, "slope");
    request.maxStep = finiteNumber(maxStep, "max_step");
    request.allowZeroSplay = allowZero;
    request.shadeGains = shade;
    // Each given form counts 1 through bool-to-int conversion, so audience plus zones gives 2 and
    // is refused.
    const int forms = !audience.is_none() + !zones.is_none() + !sceneValue.is_none();
    if (forms == 0) throw HostError("give the audience with audience, zones or scene");
    if (forms > 1) throw HostError("audience, zones and scene: give the audience in one of these forms");
    if (!floor.is_none() && audience.is_none()) throw HostError("floor: goes with audience; a zone gives its own floor heights");
    // scene and array must come together: either both None or both given.
    if (sceneValue.is_none() != arrayName.is_none()) {
        throw HostError(sceneValue.is_none() ? "array: names an array of a scene" : "scene: name the array to splay with array");
    }
    // Without a scene the design and trim must both be given; with one they are optional, and
    // whether they were given is passed to takeSceneAudience below.
    if (sceneValue.is_none() && design.is_none()) throw HostError("design is required");
    if (sceneValue.is_none() && trim.is_none()) throw HostError("trim is required");
    if (!trim.is_none()) request.trim = finiteNumber(trim, "trim");
    if (!design.is_none()) {
        if (!py::isinstance<DesignObject>(design)) {
            throw HostError("design: expected a ksr.Design, got " + std::string(py::str(design.get_type().attr("__name__"))));
        }
        const DesignObject& given = design.cast<const DesignObject&>();
        job.design = given.design;
        // An unsourced design is named "design"; a loaded one is named by its file name alone, so
        // "venue/main.json" gives "main.json".
        job.designSource = given.source.empty() ? "design" : given.source;
        job.designName = given.source.empty() ? "design" : std::filesystem::path(given.source).filename().string();
    }
    if (!audience.is_none()) {
        if (!py::isinstance<py::sequence>(audience) || py::len(audience) != 2) {
            throw HostError("audience: expected (NEAR, FAR) in metres, got '" + std::string(py::str(audience)) + "'");
        }
        const auto pair = py::reinterpret_borrow<py::sequence>(audience);
        request.near = finiteNumber(pair[0], "audience");
        request.far = finiteNumber(pair[1], "audience");
        // floor without audience was refused above, so it only reaches here alongside an audience
        // pair.
        if (!floor.is_none()) {
            if (!py::isinstance<py::sequence>(floor) || py::len(floor) != 2) {
                throw HostError("floor: expected (ZNEAR, ZFAR) in metres, got '" + std::string(py::str(floor)) + "'");
            }
            const auto heights = py::reinterpret_borrow<py::sequence>(floor);
            request.floorNear = finiteNumber(heights[0], "floor");
            request.floorFar = finiteNumber(heights[1], "floor");
        }
    }
    if (!zones.is_none()) {
        if (!py::isinstance<py::sequence>(zones)) throw HostError("zones: expected a list of ksr.Zone");
        // Zones are named by their 1-based place in the list: the first is "zone 1".
        size_t number = 0;
        for (const py::handle zone : zones) {
            if (!py::isinstance<ZoneObject>(zone)) {
                throw HostError("zones: expected a list of ksr.Zone, got a list holding " +
                                std::string(py::str(zone.get_type().attr("__name__"))));
            }
            request.zones.push_back(zone.cast<const ZoneObject&>().zone);
            job.zoneNames.push_back("zone " + std::to_string(++number));
        }
    }
    if (!sceneValue.is_none()) {
        if (!py::isinstance<SceneObject>(sceneValue)) throw HostError("scene: expected a ksr.Scene");
        const SceneObject& scene = sceneValue.cast<const SceneObject&>();
        takeSceneAudience(job, scene.scene, scene.source, arrayName.cast<std::string>(), !design.is_none(),
                          !trim.is_none());
    }
    // Checked against the job's working design before any search, so a bad request raises with its
    // message and no search work is done.
    if (const std::optional<std::string> problem = ksr::checkSplayRequest(job.design.working, request)) {
        throw HostError(*problem);
    }

    // The search asks now and then whether to go on: a signal (Ctrl-C) or an
    // exception of the caller's progress function stops it, and is raised
    // once the search has returned.
    std::exception_ptr stopped;
    // Called by the search with its progress fraction while the GIL is released; returning false
    // asks the search to stop.
    const ksr::SplayProgress hear = [&](double fraction) {
        // Once stopped, later calls return false without entering Python again.
        if (stopped) return false;
        // The GIL must be held for the signal check and the progress call, since the search runs
        // with it released.
        const py::gil_scoped_acquire gil;
        try {
            // A nonzero result means a Python exception such as KeyboardInterrupt is pending;
            // error_already_set captures it so it can be stored.
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            if (!progress.is_none()) progress(fraction);
        } catch (...) {
            // Stored so the callback can still answer false; the GIL is held again by the time it
            // is rethrown.
            stopped = std::current_exception();
            return false;
        }
        return true;
    };
    ksr::SplayResult result;
    {
        const py::gil_scoped_release release;
        result = ksr::autoSplay(job.design.working, request, hear);
    }
    // A stored exception wins over the result's cancelled flag, so Ctrl-C surfaces as
    // KeyboardInterrupt rather than a HostError.
    if (stopped) std::rethrow_exception(stopped);
    if (result.cancelled) throw HostError("auto-splay was cancelled");

    DesignObject proposal;
    // The proposal keeps the job's design and swaps in the searched working design.
    proposal.design = job.design;
    proposal.design.working = result.proposal.design;
    py::list zoneList;
    for (const ksr::ZoneFigures& z : result.proposal.zones) zoneList.append(zoneFigures(z));
    py::list unreached;
    for (const std::string& statement : result.unreached) unreached.append(statement);
    py::list splays;
    // One splay per box after the first: for boxCount 4, k = 1, 2, 3 gives three difference
    // angles.
    for (int32_t k = 1; k < result.proposal.design.boxCount; ++k) splays.append(result.proposal.design.boxes[k].differenceAngle);

    py::dict d;
    d["design"] = proposal;
    d["grid_elevation"] = result.proposal.design.gridElevation;
    d["splays"] = splays;
    d["summary"] = result.proposal.figures.summary;
    d["mean_level"] = result.proposal.figures.meanLevel1to8k;
    d["zones"] = zoneList;
    d["zone_names"] = job.zoneNames;
    // Summary figures of the three reference layouts the result carries, for comparison with the
    // proposal.
    d["baselines"] = py::dict(py::arg("input") = result.input.figures.summary,
                              py::arg("constant_curvature") = result.constantCurvature.figures.summary,
                              py::arg("equal_share") = result.equalShare.figures.summary);
    d["unreached"] = unreached;
    d["evaluations"] = result.evaluations;
    d["seconds"] = result.seconds;
    d["design_json"] = fromJson(ksrhost::proposalJson(job, result));
    d["report"] = fromJson(ksrhost::reportJson(job, result));
    // Kept as indented JSON text, the form drawSplay takes.
    d["picture_json"] = ksrhost::pictureJson(job, result).dump(2);
    return d;
}

void drawSplay(const std::string& pictureJson, const std::string& png) {
    // No Python object is touched below, so the GIL stays released for the whole write and render.
    const py::gil_scoped_release release;
    ksrhost::requireFileName(png, "path");
    ksrhost::OutputFile picture(png, "path", std::cout, ".png");
    // The picture data is written beside the PNG as png + ".data.json", so "side.png" also writes
    // "side.png.data.json".
    ksrhost::OutputFile data(png + ".data.json", "path", std::cout, ".json");
    data.stream() << pictureJson << "\n";
    // Finished before the renderer is given its temporary path, so the renderer reads the data in
    // full.
    data.finish();
    ksrhost::renderSplayPicture(data.temporaryPath(), picture.temporaryPath());
    // Committed only after rendering returns; a throwing render leaves it uncommitted.
    picture.commit();
}

void bindZone(py::module_& m) {
    // Binds the Zone class: the constructor goes through makeZone, with floor heights defaulting
    // to 0 and weight to None.
    py::class_<ZoneObject>(m, "Zone", "A straight run of seats in the plane of the aim, for auto_splay.")
        .def(py::init([](const py::handle& near, const py::handle& far, const py::handle& zNear, const py::handle& zFar,
                         const py::handle& weight) { return ZoneObject{makeZone(near, far, zNear, zFar, weight)}; }),
             py::arg("near"), py::arg("far"), py::arg("z_near") = 0.0, py::arg("z_far") = 0.0,
             py::arg("weight") = py::none(),
             "near and far: horizontal distances from the array's plumb line, metres; z_near and z_far: the floor "
             "heights there; weight: the zone's share (default its length).")
        .def_property_readonly("near", [](const ZoneObject& z) { return z.zone.near; })
        .def_property_readonly("far", [](const ZoneObject& z) { return z.zone.far; })
        .def_property_readonly("z_near", [](const ZoneObject& z) { return z.zone.floorNear; })
        .def_property_readonly("z_far", [](const ZoneObject& z) { return z.zone.floorFar; })
        .def_property_readonly("weight", [](const ZoneObject& z) { return z.zone.weight; })
        .def("__repr__", [](const ZoneObject& z) {
            // The repr lists near, far and both floor heights but leaves out the weight.
            return "ksr.Zone(" + numberText(z.zone.near) + ", " + numberText(z.zone.far) + ", " +
                   numberText(z.zone.floorNear) + ", " + numberText(z.zone.floorFar) + ")";
        });
}

}  // namespace ksrpy
