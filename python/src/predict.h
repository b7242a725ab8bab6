#pragma once
// ksr.predict's engine side: a dict of numpy arrays that the package wraps.

#include <pybind11/pybind11.h>

namespace ksrpy {

namespace py = pybind11;

// arrays: an Array, a list of them or a Scene; seats an (n, 3) array of host
// metres. With components, also each component's levels, phases, delays and
// distances. With strict, a design that departs from the rules is refused.
py::dict predict(const py::handle& arrays, const py::handle& seats, const py::handle& air, bool components,
                 bool strict);

}  // namespace ksrpy
