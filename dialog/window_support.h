#pragma once
// Small pieces the dialog's window code shares: the module's own instance
// handle (for its resources), reading window texts, and telling edit fields
// from other controls.

#include "platform/windows_header.h"

#include <cstddef>
#include <string>

namespace ksr {

// The loaded module that holds this code and its resources, whatever its
// file name.
HINSTANCE moduleInstance();

// At most maxChars characters of a window's text.
std::string windowText(HWND window, size_t maxChars);

// True for an edit control. Edit fields keep the platform's colours, also
// when disabled or read-only (they then ask for their colours as statics).
bool isEditControl(HWND control);

}  // namespace ksr
