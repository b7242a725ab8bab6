#pragma once
// ksr.auto_splay's engine side and ksr.Zone.

#include <string>

#include <pybind11/pybind11.h>

namespace ksrpy {

namespace py = pybind11;

py::dict autoSplay(const py::handle& design, const py::handle& trim, const py::handle& zones,
                   const py::handle& audience, const py::handle& floor, const py::handle& earHeight,
                   const py::handle& slope, bool allowZero, const py::handle& maxStep, bool shade,
                   const py::handle& progress, const py::handle& scene, const py::handle& array);

// Draws a run's side view and levels into png (render_splay.py).
void drawSplay(const std::string& pictureJson, const std::string& png);

void bindZone(py::module_& m);

}  // namespace ksrpy
