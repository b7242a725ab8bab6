#pragma once
// The package's one loaded module and the lock every call into it takes.
//
// The module is single-threaded by contract: its instance table and its
// current instance are process-wide. Every call that reaches the module
// releases the GIL first and then takes the engine's lock, so calls from
// several Python threads run one after another, and threads that do not
// call the module go on meanwhile.

#include <mutex>
#include <string>

#include <pybind11/pybind11.h>

#include "host/module/module_loader.h"

namespace ksrpy {

namespace py = pybind11;

// The module to load on first use: path empty takes libksr.so from the
// package's folder (set by the package at import). Throws HostError when a
// module is already loaded from another path.
void setModulePath(const std::string& path);
std::string modulePath();

// The loaded module, loaded on first use. The caller holds the engine lock.
const ksrhost::LoadedModule& loadedModule();

// The GIL released, then the engine's lock held, for the object's life.
class EngineCall {
public:
    EngineCall();

private:
    py::gil_scoped_release release_;
    std::unique_lock<std::mutex> lock_;
};

// Raises KeyboardInterrupt (or what a signal handler raised) in the calling
// thread when a signal arrived: takes the GIL for the check. Throws
// py::error_already_set.
void checkSignals();

}  // namespace ksrpy
