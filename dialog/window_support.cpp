/*
 * Small Win32 helpers: finding this module's handle from its own code address, reading a window's
 * text into a bounded buffer, and recognising edit controls by class name.
 */
#include "dialog/window_support.h"

#include <vector>

namespace ksr {

HINSTANCE moduleInstance() {
    HMODULE module = nullptr;
    // This function's address identifies the module that contains it. With the unchanged-refcount
    // flag there is nothing to release. On failure the result stays nullptr.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&moduleInstance), &module);
    return module;
}

std::string windowText(HWND window, size_t maxChars) {
    std::vector<char> buffer(maxChars + 1, '\0');
    const int length = GetWindowTextA(window, buffer.data(), static_cast<int>(buffer.size()));
    // A length of 0 or less gives an empty string.
    return std::string(buffer.data(), length > 0 ? static_cast<size_t>(length) : 0);
}

bool isEditControl(HWND control) {
    char className[16] = {};
    // Longer class names are cut to 15 characters. The comparison ignores case.
    GetClassNameA(control, className, sizeof className);
    return lstrcmpiA(className, "Edit") == 0;
}

}  // namespace ksr
