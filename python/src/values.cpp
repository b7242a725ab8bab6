/*
 * Converts Python arguments into engine values and back, and names the offending parameter in each
 * HostError. Single numbers and triples are written as text by numberText, so the engine's own
 * parsers pass judgement and word the refusals. toJson and fromJson move structured values across
 * as JSON. numberTable turns array-likes into C-ordered double tables of a fixed width. sceneOf
 * gathers an Array, a list of them or a Scene, with optional air, into one engine Scene.
 */
#include "values.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "host/base/host_error.h"
#include "host/base/text_values.h"
#include "objects.h"

namespace ksrpy {

// NaN of either sign becomes "nan" and infinities get fixed spellings. Other values use to_chars'
// shortest round-trip form, e.g. 0.1 gives "0.1".
std::string numberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string pathText(const py::handle& value, const std::string& name) {
    // Accepts str or anything with __fspath__; os.fspath may still return bytes for a bytes path,
    // which is refused below.
    if (!py::isinstance<py::str>(value) && !PyObject_HasAttrString(value.ptr(), "__fspath__")) {
        throw ksrhost::HostError(name + ": expected a file name (str or path), got " +
                                 std::string(py::str(value.get_type().attr("__name__"))));
    }
    const py::object text = py::module_::import("os").attr("fspath")(value);
    if (!py::isinstance<py::str>(text)) throw ksrhost::HostError(name + ": expected a file name as text, not bytes");
    return text.cast<std::string>();
}

double finiteNumber(const py::handle& value, const std::string& name) {
    // bool is refused although it is an int subclass, so True never passes as 1; objects with
    // __float__, such as numpy scalars, are accepted.
    if (PyBool_Check(value.ptr()) || !(PyFloat_Check(value.ptr()) || PyLong_Check(value.ptr()) ||
                                       PyObject_HasAttrString(value.ptr(), "__float__"))) {
        throw ksrhost::HostError(name + ": expected a finite number, got '" + std::string(py::str(value)) + "'");
    }
    double number = 0.0;
    try {
        number = value.cast<double>();
    } catch (const py::cast_error&) {
        throw ksrhost::HostError(name + ": expected a finite number, got '" + std::string(py::str(value)) + "'");
    }
    // Round-trips through text so the engine's parseNumber refuses NaN and infinities with its own
    // message; the shortest text reads back as the same double.
    return ksrhost::parseNumber(numberText(number), name);
}

std::string tripleText(const py::handle& value, const std::string& name) {
    if (!py::isinstance<py::sequence>(value) && !py::isinstance<py::array>(value)) {
        throw ksrhost::HostError(name + ": expected three numbers x,y,z, got '" + std::string(py::str(value)) + "'");
    }
    // Builds a list from the object, so a tuple, list or 1-D array gives its items; the length is
    // checked only afterwards.
    const py::list items(py::reinterpret_borrow<py::object>(value));
    if (items.size() != 3) {
        throw ksrhost::HostError(name + ": expected three numbers x,y,z, got '" + std::string(py::str(value)) + "'");
    }
    std::string text;
    for (size_t i = 0; i < 3; ++i) {
        const py::handle item = items[i];
        // A bool or an item that will not cast stays NaN and is written "nan", leaving the
        // engine's parse of the triple to refuse it.
        double number = std::numeric_limits<double>::quiet_NaN();
        if (!PyBool_Check(item.ptr())) {
            try {
                number = item.cast<double>();
            } catch (const py::cast_error&) {
            }
        }
        text += (i == 0 ? "" : ",") + numberText(number);
    }
    return text;
}

nlohmann::json toJson(const py::handle& value, const std::string& name) {
    if (value.is_none()) return nullptr;
    if (PyBool_Check(value.ptr())) return value.cast<bool>();
    // An int beyond long long, e.g. 2**70, falls back to a double and loses precision.
    if (PyLong_Check(value.ptr())) {
        try {
            return value.cast<long long>();
        } catch (const py::cast_error&) {
            return value.cast<double>();
        }
    }
    if (PyFloat_Check(value.ptr())) return value.cast<double>();
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    if (py::isinstance<py::dict>(value)) {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, item] : value.cast<py::dict>()) {
            // Keys pass through str(), so a key 1 becomes "1"; two keys with the same text keep
            // the later value in iteration order.
            const std::string field = py::str(key);
            object[field] = toJson(item, name);
        }
        return object;
    }
    if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
        nlohmann::json list = nlohmann::json::array();
        for (const py::handle item : value) list.push_back(toJson(item, name));
        return list;
    }
    // tolist gives nested lists of Python scalars, which the branches above convert.
    if (py::isinstance<py::array>(value)) return toJson(value.attr("tolist")(), name);
    if (PyObject_HasAttrString(value.ptr(), "__float__")) return value.cast<double>();
    throw ksrhost::HostError(name + ": cannot take a value of type " +
                             std::string(py::str(value.get_type().attr("__name__"))));
}

py::object fromJson(const nlohmann::ordered_json& json) {
    // Goes through JSON text; dump keeps the ordered_json key order, so the Python dict keeps that
    // order too.
    return py::module_::import("json").attr("loads")(json.dump());
}

py::array_t<double> numberTable(const py::handle& value, size_t width, const std::string& name, size_t maxRows,
                                const std::string& what) {
    const py::module_ numpy = py::module_::import("numpy");
    py::array array;
    try {
        // Ragged or otherwise unconvertible input makes asarray raise, which becomes a HostError.
        array = numpy.attr("asarray")(value);
    } catch (const py::error_already_set&) {
        throw ksrhost::HostError(name + ": expected an (n, " + std::to_string(width) + ") array of numbers");
    }
    // Float and signed or unsigned integer kinds only; bool ('b') and complex ('c') arrays are
    // refused.
    const char kind = array.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u') {
        throw ksrhost::HostError(name + ": expected an (n, " + std::to_string(width) +
                                 ") array of numbers, got dtype " + std::string(py::str(array.dtype())));
    }
    if (array.ndim() != 2 || static_cast<size_t>(array.shape(1)) != width) {
        std::string shape = "(";
        for (py::ssize_t d = 0; d < array.ndim(); ++d) shape += (d ? ", " : "") + std::to_string(array.shape(d));
        // A 1-D shape prints as Python does, e.g. "(5,)".
        shape += array.ndim() == 1 ? ",)" : ")";
        throw ksrhost::HostError(name + ": expected an (n, " + std::to_string(width) + ") array, got shape " + shape);
    }
    // The default maxRows is the largest size_t, so without one no row count is refused.
    if (static_cast<size_t>(array.shape(0)) > maxRows) {
        throw ksrhost::HostError(name + ": " + std::to_string(array.shape(0)) + " rows, more than " +
                                 std::to_string(maxRows) + what);
    }
    // forcecast converts integers to double, and ensure gives C-ordered data.
    return py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
}

ksrhost::Scene sceneOf(const py::handle& arrays, const py::handle& air, const std::string& name) {
    ksrhost::Scene scene;
    // The Scene is copied, so replacing its air below leaves the caller's object unchanged.
    if (py::isinstance<SceneObject>(arrays)) {
        scene = arrays.cast<const SceneObject&>().scene;
    } else if (py::isinstance<ArrayObject>(arrays)) {
        scene.arrays.push_back(arrays.cast<const ArrayObject&>().array);
    } else if (py::isinstance<py::sequence>(arrays) && !py::isinstance<py::str>(arrays)) {
        for (const py::handle item : arrays) {
            if (!py::isinstance<ArrayObject>(item)) {
                throw ksrhost::HostError(name + ": expected an Array, a list of Arrays or a Scene, got a list holding " +
                                         std::string(py::str(item.get_type().attr("__name__"))));
            }
            scene.arrays.push_back(item.cast<const ArrayObject&>().array);
        }
    } else {
        throw ksrhost::HostError(name + ": expected an Array, a list of Arrays or a Scene, got " +
                                 std::string(py::str(arrays.get_type().attr("__name__"))));
    }
    // An empty list or a Scene without arrays ends up here.
    if (scene.arrays.empty()) throw ksrhost::HostError(name + ": give at least one array");
    if (scene.arrays.size() > ksrhost::kMaxSceneArrays) {
        throw ksrhost::HostError(name + ": " + std::to_string(scene.arrays.size()) + " arrays, more than " +
                                 std::to_string(ksrhost::kMaxSceneArrays));
    }
    // None keeps the air already in the scene.
    if (!air.is_none()) {
        if (!py::isinstance<AirObject>(air)) {
            throw ksrhost::HostError("air: expected a ksr.Air, got " + std::string(py::str(air.get_type().attr("__name__"))));
        }
        scene.air = air.cast<const AirObject&>().air;
    }
    return scene;
}

}  // namespace ksrpy
