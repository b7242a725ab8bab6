// The extension _ksr: the host engine's designs, predictions, maps and
// auto-splay for Python. The package ksr (ksr/__init__.py) wraps it.

#include <new>
#include <sstream>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "auto_splay.h"
#include "engine.h"
#include "host/base/host_error.h"
#include "host/cli/commands.h"
#include "host/sums/band_sums.h"
#include "maps.h"
#include "model/catalogue.h"
#include "objects.h"
#include "predict.h"
#include "sofa.h"
#include "values.h"

namespace {

using namespace ksrpy;

// Bands are numbered 1..kBands and stored at band - 1. nominal picks the rounded centres;
// otherwise the exact ones are used.
py::array_t<double> bandCentres(bool nominal) {
    auto centres = newArray<double>({ksrhost::kBands});
    for (int band = 1; band <= ksrhost::kBands; ++band) {
        centres.mutable_data()[band - 1] =
            nominal ? ksrhost::nominalCentreFrequency(band) : ksrhost::bandCentreFrequency(band);
    }
    return centres;
}

// What ksrhost info --json answers, asked of the loaded module.
nlohmann::ordered_json moduleInfo() {
    // runInfo writes JSON text under the engine lock. Parsing happens after the lock is released.
    std::ostringstream text;
    {
        const EngineCall call;
        ksrhost::runInfo(loadedModule(), ksrhost::InfoOptions{true}, text);
    }
    return nlohmann::ordered_json::parse(text.str());
}

py::list boxTypes() {
    const nlohmann::ordered_json info = moduleInfo();
    py::list list;
    // Each box type the module reports is joined with the catalogue row at the same id, which
    // indexes ksr::boxTypeTable directly.
    for (const auto& entry : info["boxTypes"]) {
        const auto id = entry["id"].get<int>();
        const ksr::BoxTypeEntry& row = ksr::boxTypeTable[static_cast<size_t>(id)];
        // A rigging length equal to kLineBoxRigging's marks a line source; any other marks a point
        // source. The same length is reported as the height.
        const bool line = row.rigging.length == ksr::kLineBoxRigging.length;
        py::dict d;
        d["id"] = id;
        d["name"] = entry["name"].get<std::string>();
        d["source"] = line ? "line" : "point";
        d["height"] = row.rigging.length;
        d["preset"] = entry["preset"].get<std::string>();
        d["exchange_name"] = entry["exchangeName"].get<std::string>();
        d["measured_data"] = entry["measuredData"].get<bool>();
        list.append(d);
    }
    return list;
}

}  // namespace

PYBIND11_MODULE(_ksr, m) {
    m.doc() = "The host engine of the KSR line-array module, for Python.";
    m.attr("__version__") = KSR_PACKAGE_VERSION;

    // The exception object is static so that the translator below can raise it for the module's
    // whole life. InputError subclasses ValueError.
    static py::exception<ksrhost::HostError> inputError(m, "InputError", PyExc_ValueError);
    py::register_exception_translator([](std::exception_ptr error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const ksrhost::FileError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        } catch (const ksrhost::HostError& e) {
            inputError(e.what());
        }
    });

    m.def("bands", [] { return bandCentres(true); },
          "The 21 third-octave bands' nominal centres, Hz (100 Hz .. 10 kHz), shape (21,).");
    m.def("band_centres", [] { return bandCentres(false); },
          "The 21 bands' exact centres 62.5 * 2**((band + 1) / 3), Hz: the frequencies of the tone sum.");
    m.def("a_weighting", [] {
        auto weights = newArray<double>({ksrhost::kBands});
        for (int band = 1; band <= ksrhost::kBands; ++band) weights.mutable_data()[band - 1] = ksrhost::aWeighting(band);
        return weights;
    }, "The A-weighting of each band at its nominal centre, dB, shape (21,).");
    m.def("box_types", &boxTypes,
          "The box catalogue: dicts {id, name, source ('line' or 'point'), height (m), preset, exchange_name, "
          "measured_data}.");
    m.def("info", [] { return fromJson(moduleInfo()); }, "What the module answers about itself (ksrhost info --json).");
    // The underscore names are internals that the ksr package wraps with its own arguments.
    m.def("_set_module_path", &setModulePath, py::arg("path"));
    m.def("module_path", &modulePath, "The module's file: the loaded one, or the one the first call will load.");

    bindDesigns(m);
    bindZone(m);

    m.def("_predict", &predict, py::arg("arrays"), py::arg("seats"), py::arg("air"), py::arg("components"),
          py::arg("strict"));
    m.def("_section_map", &sectionMap, py::arg("arrays"), py::arg("distance"), py::arg("height"), py::arg("grid"),
          py::arg("line"), py::arg("line_points"), py::arg("band"), py::arg("sum"), py::arg("air"));
    m.def("_plane_map", &planeMap, py::arg("arrays"), py::arg("resolution"), py::arg("areas"), py::arg("ear_height"),
          py::arg("band"), py::arg("sum"), py::arg("air"));
    m.def("_auto_splay", &autoSplay, py::arg("design"), py::arg("trim"), py::arg("zones"), py::arg("audience"),
          py::arg("floor"), py::arg("ear_height"), py::arg("slope"), py::arg("allow_zero"), py::arg("max_step"),
          py::arg("shade"), py::arg("progress"), py::arg("scene"), py::arg("array"));
    m.def("_draw_splay", &drawSplay, py::arg("picture_json"), py::arg("path"));
    bindSofa(m);
}
