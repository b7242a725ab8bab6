#pragma once
// ksr.export_sofa: the engine's directivity files (host/sofa/sofa_export.h).

#include <pybind11/pybind11.h>

namespace ksrpy {

void bindSofa(pybind11::module_& m);

}  // namespace ksrpy
