#pragma once
// The package's objects: a design, an array placed in the room, a scene, the
// air and an auto-splay zone, each holding the engine's own value.

#include <string>

#include <pybind11/pybind11.h>

#include "host/designs/host_design.h"
#include "host/designs/scene.h"
#include "host/module/host_session.h"
#include "splay/splay_request.h"

namespace ksrpy {

namespace py = pybind11;

struct DesignObject {
    ksrhost::HostDesign design;
    std::string source;  // the file it was read from; empty when built in Python
};

struct ArrayObject {
    ksrhost::SceneArray array;
};

struct SceneObject {
    ksrhost::Scene scene;
    std::string source;
};

struct AirObject {
    ksrhost::Air air;
};

struct ZoneObject {
    ksr::SplayZone zone;
};

void bindDesigns(py::module_& m);

}  // namespace ksrpy
