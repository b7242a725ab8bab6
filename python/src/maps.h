#pragma once
// ksr.section_map and ksr.plane_map's engine side: dicts of numpy arrays and
// figures that the package wraps.

#include <string>

#include <pybind11/pybind11.h>

namespace ksrpy {

namespace py = pybind11;

py::dict sectionMap(const py::handle& arrays, const py::handle& distance, const py::handle& height,
                    const py::handle& grid, const py::handle& line, long long linePoints, const py::handle& band,
                    const std::string& sum, const py::handle& air);

py::dict planeMap(const py::handle& arrays, const py::handle& resolution, const py::handle& areas,
                  const py::handle& earHeight, const py::handle& band, const std::string& sum, const py::handle& air);

}  // namespace ksrpy
