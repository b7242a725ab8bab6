#pragma once
// Scoped GDI helpers for the dialog's drawing code: whatever a drawing
// selects into a device context is selected out again, and whatever it
// creates is deleted, also when it leaves early or by an exception.

#include "platform/windows_header.h"

namespace ksr {

// A GDI object of our own (pen, brush, bitmap), deleted with the scope.
// Holds nothing when its creation failed.
template <class Handle>
class OwnedGdiObject {
public:
    explicit OwnedGdiObject(Handle object = nullptr) : object_(object) {}
    ~OwnedGdiObject() {
        if (object_ != nullptr) DeleteObject(object_);
    }
    OwnedGdiObject(const OwnedGdiObject&) = delete;
    OwnedGdiObject& operator=(const OwnedGdiObject&) = delete;

    Handle get() const { return object_; }

private:
    Handle object_;
};

using OwnedBrush = OwnedGdiObject<HBRUSH>;
using OwnedPen = OwnedGdiObject<HPEN>;
using OwnedBitmap = OwnedGdiObject<HBITMAP>;

// A memory device context compatible with another, deleted with the scope.
class MemoryDc {
public:
    explicit MemoryDc(HDC compatibleWith) : dc_(CreateCompatibleDC(compatibleWith)) {}
    ~MemoryDc() {
        if (dc_ != nullptr) DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// An object selected into a device context for one scope; the object it
// replaced is selected back at the end. A null object selects nothing.
class ScopedSelection {
public:
    ScopedSelection(HDC dc, HGDIOBJ object)
        : dc_(dc), previous_(object != nullptr ? SelectObject(dc, object) : nullptr) {}
    ~ScopedSelection() {
        if (previous_ != nullptr && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Text colour, alignment and a transparent background for one scope; the
// device context's own settings come back at the end.
class ScopedTextStyle {
public:
    ScopedTextStyle(HDC dc, COLORREF colour)
        : dc_(dc),
          oldColour_(SetTextColor(dc, colour)),
          oldMode_(SetBkMode(dc, TRANSPARENT)),
          oldAlign_(GetTextAlign(dc)) {}
    ~ScopedTextStyle() {
        SetTextAlign(dc_, oldAlign_);
        SetBkMode(dc_, oldMode_);
        SetTextColor(dc_, oldColour_);
    }
    ScopedTextStyle(const ScopedTextStyle&) = delete;
    ScopedTextStyle& operator=(const ScopedTextStyle&) = delete;

private:
    HDC dc_;
    COLORREF oldColour_;
    int oldMode_;
    UINT oldAlign_;
};

}  // namespace ksr
