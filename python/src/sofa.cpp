/*
 * Registers three Python functions that write SOFA directivity files through the host exporter:
 * one box type to a path, every box type into a folder, or one placed array with an optional
 * 21-band filter. The array export fills a SofaArray from the ArrayObject's name, design record,
 * position and angles, and checks the filter values with filterBands. It then writes the file.
 * Each function releases the GIL only around the file writing.
 */
#include "sofa.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "engine.h"
#include "host/base/host_error.h"
#include "host/sofa/sofa_export.h"
#include "objects.h"

namespace ksrpy {

namespace {

// A filter's 21 band values within -limit..limit, or the flat filter (0 in
// every band) when none is given.
std::array<float, ksr::kBandCount> filterBands(const std::optional<std::vector<double>>& values, const char* name,
                                                double limit) {
    // Value-initialised, so every band is 0 and a missing filter comes back flat.
    std::array<float, ksr::kBandCount> bands{};
    if (!values) return bands;
    if (values->size() != bands.size()) {
        throw ksrhost::HostError(std::string(name) + ": expected 21 values, one a band, got " +
                                 std::to_string(values->size()));
    }
    for (size_t b = 0; b < bands.size(); ++b) {
        const double v = (*values)[b];
        // isfinite is needed because a NaN fails every comparison, so the fabs test alone would
        // let it through; 1500 with limit 1000 fails the second test.
        if (!std::isfinite(v) || std::fabs(v) > limit) {
            // The index is zero-based, e.g. "filter_gain[3]: 2000.000000 is not a number within
            // -1000..1000".
            throw ksrhost::HostError(std::string(name) + "[" + std::to_string(b) + "]: " + std::to_string(v) +
                                     " is not a number within -" + std::to_string(static_cast<int>(limit)) + ".." +
                                     std::to_string(static_cast<int>(limit)));
        }
        bands[b] = static_cast<float>(v);
    }
    return bands;
}

}  // namespace

void bindSofa(py::module_& m) {
    m.def(
        "_export_sofa_type",
        [](int type, const std::string& path) {
            // Both arguments are already C++ values, so no Python object is touched while other
            // threads run.
            const py::gil_scoped_release release;
            ksrhost::exportBoxTypeSofa(type, path, "path");
        },
        py::arg("type"), py::arg("path"));
    m.def(
        "_export_sofa_all_types",
        [](const std::string& folder) {
            const py::gil_scoped_release release;
            return ksrhost::exportAllBoxTypesSofa(folder, "folder");
        },
        py::arg("folder"));
    m.def(
        "_export_sofa_array",
        [](const ArrayObject& array, const std::string& path, const std::optional<std::vector<double>>& filterGain,
           const std::optional<std::vector<double>>& filterPhase) {
            ksrhost::SofaArray sofa;
            sofa.name = array.array.name;
            sofa.record = ksrhost::toSetupRecord(array.array.design);
            sofa.position = array.array.placement.position;
            sofa.angles = array.array.placement.angles;
            // Beyond these the module clamps (-60..0 dB, -180..180 degrees);
            // larger numbers are typing errors.
            sofa.filterGain = filterBands(filterGain, "filter_gain", 1000.0);
            sofa.filterPhase = filterBands(filterPhase, "filter_phase", 1000.0);
            // Released only after the SofaArray is filled, so the Python-owned ArrayObject and the
            // filter checks are read with the GIL held.
            const py::gil_scoped_release release;
            ksrhost::exportArraySofa(sofa, path, "path");
        },
        py::arg("array"), py::arg("path"), py::arg("filter_gain"), py::arg("filter_phase"));
}

}  // namespace ksrpy
