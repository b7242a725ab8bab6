/*
 * Keeps the process's one loaded module and its path in function-local statics, guarded by one
 * mutex. setModulePath and modulePath take that lock through EngineCall themselves. loadedModule
 * does not, so its callers hold an EngineCall first, and it loads the module from the path setting
 * on first use.
 */
#include "engine.h"

#include <memory>

#include "host/base/host_error.h"

namespace ksrpy {

namespace {

std::mutex& engineLock() {
    static std::mutex lock;
    return lock;
}

// Guarded by the engine lock.
std::string& pathSetting() {
    static std::string path;
    return path;
}
std::unique_ptr<ksrhost::LoadedModule>& module() {
    static std::unique_ptr<ksrhost::LoadedModule> loaded;
    return loaded;
}

}  // namespace

void setModulePath(const std::string& path) {
    const EngineCall call;
    if (module() != nullptr && module()->path() != path) {
        throw ksrhost::HostError("the module '" + module()->path() +
                                 "' is loaded already; a process loads one module (start a new Python for another)");
    }
    pathSetting() = path;
}

std::string modulePath() {
    const EngineCall call;
    return module() != nullptr ? module()->path() : pathSetting();
}

const ksrhost::LoadedModule& loadedModule() {
    // Loading is lazy, so once this has run, a setModulePath with a different path throws.
    if (module() == nullptr) module() = std::make_unique<ksrhost::LoadedModule>(pathSetting());
    return *module();
}

// release_ is declared before lock_, so the GIL is dropped before the mutex is waited on. A holder
// such as predict retakes the GIL inside its call, which a waiter still holding the GIL would
// block.
EngineCall::EngineCall() : lock_(engineLock()) {}

void checkSignals() {
    const py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

}  // namespace ksrpy
