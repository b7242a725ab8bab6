#pragma once
// What Python hands the package, checked with the engine's own words, and
// what the package hands back: numbers, points, JSON documents, numpy
// arrays that own their memory.

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "host/base/coordinates.h"
#include "host/designs/scene.h"

namespace ksrpy {

namespace py = pybind11;

// A Python number as a finite double; name is the parameter for messages,
// which are the engine's ("name: expected a finite number, got 'nan'").
double finiteNumber(const py::handle& value, const std::string& name);

// A file name: a str or an os.PathLike (pathlib.Path); a HostError naming
// name for anything else.
std::string pathText(const py::handle& value, const std::string& name);

// The shortest text that reads back as the same double.
std::string numberText(double value);

// Three numbers (a tuple, list or array) as the engine's text "x,y,z".
std::string tripleText(const py::handle& value, const std::string& name);

// A Python value (dict, list, str, bool, int, float, None) as JSON; NaN and
// infinities stay numbers, for the engine's field checks to refuse.
nlohmann::json toJson(const py::handle& value, const std::string& name);
// JSON as Python values.
py::object fromJson(const nlohmann::ordered_json& json);

// A floating-point or integer array of shape (n, width) as doubles, C order;
// a HostError naming name for anything else, or for more than maxRows rows
// (too much for what is to follow; the message says so with what).
py::array_t<double> numberTable(const py::handle& value, size_t width, const std::string& name,
                                size_t maxRows = static_cast<size_t>(-1), const std::string& what = {});

// A new array of the given shape, owned by numpy, uninitialised.
template <typename T>
py::array_t<T> newArray(std::vector<py::ssize_t> shape) {
    return py::array_t<T>(shape);
}

// The arrays of a predict or map call: an Array, a sequence of them or a
// Scene, as the engine's scene (its air the scene's, or the module's
// defaults). air, when not None, replaces the air.
ksrhost::Scene sceneOf(const py::handle& arrays, const py::handle& air, const std::string& name);

}  // namespace ksrpy
