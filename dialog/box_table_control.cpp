/*
 * Turns a list box into an owner-drawn table of box rows with a header band. attach subclasses the
 * list with this object as its reference data and makes it owner-drawn fixed without strings, so
 * each item carries a pointer to a caller-owned TableRow. handle reserves the header band above
 * the client area and paints the column titles into it, while drawItem paints each row from its
 * pointer. The list keeps only addresses of the caller's rows, which drawItem dereferences, so
 * those rows must stay in place while they are listed.
 */
#include "dialog/box_table_control.h"

#include <commctrl.h>

#include <algorithm>

#include "dialog/gdi_scope.h"
#include "model/guarded.h"

namespace ksr {

namespace {

// The same id has to go to both SetWindowSubclass and RemoveWindowSubclass.
constexpr UINT_PTR kSubclassId = 0x4B425443;  // one subclass of the list

// Left, and any value not listed, gets DT_LEFT.
UINT drawTextFlags(CellAlignment alignment) {
    const UINT line = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    switch (alignment) {
        case CellAlignment::centred:
            return DT_CENTER | line;
        case CellAlignment::right:
            return DT_RIGHT | line;
        case CellAlignment::left:
            break;
    }
    return DT_LEFT | line;
}

// A null window gives no font, and no message is sent.
HFONT fontOf(HWND window) {
    return window != nullptr ? reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)) : nullptr;
}

}  // namespace

BoxTableControl::BoxTableControl()
    : oddRowBrush_(CreateSolidBrush(kOddRowColour)),
      evenRowBrush_(CreateSolidBrush(kEvenRowColour)),
      selectedRowBrush_(CreateSolidBrush(kSelectedRowColour)),
      frameBrush_(CreateSolidBrush(kFrameColour)) {}

// Detaching stops the list from calling into a destroyed object.
BoxTableControl::~BoxTableControl() { detach(); }

void BoxTableControl::attach(HWND list) {
    // Any earlier list is released first. If subclassing fails, list_ stays null and the other
    // methods do nothing.
    detach();
    if (list == nullptr || !SetWindowSubclass(list, subclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
        return;
    }
    list_ = list;
    // Owner-drawn fixed rows holding record pointers: no sorting, no strings.
    const LONG_PTR style = GetWindowLongPtrA(list_, GWL_STYLE);
    // Without LBS_HASSTRINGS, an owner-drawn list stores LB_ADDSTRING's lParam as item data, which
    // is how the row pointers get in.
    SetWindowLongPtrA(list_, GWL_STYLE, (style & ~(LBS_SORT | LBS_HASSTRINGS)) | LBS_OWNERDRAWFIXED);
    // The frame is worked out again, now with the header band.
    SetWindowPos(list_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void BoxTableControl::detach() {
    if (list_ != nullptr) RemoveWindowSubclass(list_, subclassProc, kSubclassId);
    list_ = nullptr;
}

// Keeps existing items when the count grows and rebuilds when it shrinks or the count query fails:
// with 5 shown, 7 appends rows 5 and 6, and 3 resets the list and adds rows 0 to 2.
void BoxTableControl::syncRows(TableRows& rows, int32_t count, const std::function<void()>& selectionChanged) {
    if (list_ == nullptr) return;
    count = std::clamp(count, 0, kMaxBoxes);
    LRESULT shown = SendMessageA(list_, LB_GETCOUNT, 0, 0);
    if (shown < 0 || shown > count) {
        SendMessageA(list_, LB_RESETCONTENT, 0, 0);
        shown = 0;
    }
    for (int32_t k = static_cast<int32_t>(shown); k < count; ++k) {
        SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&rows[static_cast<size_t>(k)]));
    }
    // LB_SETSEL selects the first row but sends no selection notification, so the callback is
    // called here.
    if (count > 0 && SendMessageA(list_, LB_GETSELCOUNT, 0, 0) <= 0) {
        SendMessageA(list_, LB_SETSEL, TRUE, 0);
        if (selectionChanged) selectionChanged();
    }
}

void BoxTableControl::drawItem(const DRAWITEMSTRUCT& item) const {
    const auto* row = reinterpret_cast<const TableRow*>(item.itemData);
    // An itemID of -1 is the focus drawing of an empty list, which has no row.
    if (row == nullptr || item.itemID == static_cast<UINT>(-1)) return;
    HDC dc = item.hDC;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const OwnedBrush& fill = selected ? selectedRowBrush_ : (item.itemID % 2 != 0 ? oddRowBrush_ : evenRowBrush_);
    FillRect(dc, &item.rcItem, fill.get());

    const ScopedTextStyle style(dc, selected ? kSelectedTextColour : kRowTextColour);
    const ScopedSelection font(dc, fontOf(list_));
    RECT client{};
    GetClientRect(list_, &client);
    const auto geometry = layoutColumns(columns_, client.left, client.right);
    // Only texts the row has filled and the table has columns for are drawn; absent texts leave
    // the cell blank.
    const int32_t shown = std::min(row->filled, columns_.columnCount);
    for (int32_t i = 0; i < shown; ++i) {
        const auto& text = row->texts[static_cast<size_t>(i)];
        if (!text) continue;
        const TableColumn& column = columns_.slots[static_cast<size_t>(i)];
        const ColumnGeometry& g = geometry[static_cast<size_t>(i)];
        // Left-aligned texts keep 2 more pixels from the frame.
        const int margin = column.cell == CellAlignment::left ? 2 : 0;
        RECT cell{g.cellLeft + margin, item.rcItem.top, g.cellRight, item.rcItem.bottom};
        DrawTextA(dc, text->c_str(), -1, &cell, drawTextFlags(column.cell));
    }
    // The focus frame follows the focus however the row came to be drawn.
    if ((item.itemState & ODS_FOCUS) != 0) FrameRect(dc, &item.rcItem, frameBrush_.get());
}

void BoxTableControl::paintHeader() const {
    RECT window{}, client{};
    GetWindowRect(list_, &window);
    GetClientRect(list_, &client);
    POINT origin{0, 0};
    ClientToScreen(list_, &origin);
    // The client origin's offset within the window rectangle gives the band's place in window
    // coordinates: the strip just above the client area that WM_NCCALCSIZE reserved.
    const int left = origin.x - window.left;
    const int top = origin.y - window.top;
    const RECT band{left, top - kHeaderBandHeight, left + client.right, top};

    HDC dc = GetWindowDC(list_);
    if (dc == nullptr) return;
    {
        const COLORREF oldBackground = SetBkColor(dc, kHeaderBandColour);
        // ETO_OPAQUE with no text fills the band with the background colour.
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &band, "", 0, nullptr);
        SetBkColor(dc, oldBackground);

        HFONT dialogFont = fontOf(GetParent(list_));
        const ScopedTextStyle style(dc, kHeaderTextColour);
        const ScopedSelection font(dc, dialogFont);
        const auto geometry = layoutColumns(columns_, band.left, band.right);
        for (int32_t i = 0; i < columns_.columnCount; ++i) {
            const TableColumn& column = columns_.slots[static_cast<size_t>(i)];
            const ColumnGeometry& g = geometry[static_cast<size_t>(i)];
            RECT frame{g.frameLeft, band.top, g.frameRight, band.bottom};
            FrameRect(dc, &frame, frameBrush_.get());
            DrawTextA(dc, column.title.c_str(), -1, &frame, drawTextFlags(column.header));
        }
    }
    ReleaseDC(list_, dc);

    // Aligns the list's font with the dialog's so rows and header match. FALSE skips a redraw
    // here.
    HFONT dialogFont = fontOf(GetParent(list_));
    if (dialogFont != nullptr && fontOf(list_) != dialogFont) {
        SendMessageA(list_, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), FALSE);
    }
}

LRESULT BoxTableControl::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCALCSIZE: {
            const LRESULT result = DefSubclassProc(list_, message, wParam, lParam);
            RECT* client =
                wParam != 0 ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
            // Clamped so the client area never turns inside out: a top of 0 and a bottom of 10
            // with a band of 20 give a top of 10.
            client->top = std::min(client->top + kHeaderBandHeight, client->bottom);
            return result;
        }
        case WM_NCPAINT: {
            // The default frame is drawn first, and then the header over it.
            const LRESULT result = DefSubclassProc(list_, message, wParam, lParam);
            paintHeader();
            return result;
        }
        case WM_NCDESTROY: {
            // list_ is cleared before removal so a later detach does not act on the dying window;
            // the saved handle forwards the message.
            HWND list = list_;
            list_ = nullptr;
            RemoveWindowSubclass(list, subclassProc, kSubclassId);
            return DefSubclassProc(list, message, wParam, lParam);
        }
        default:
            return DefSubclassProc(list_, message, wParam, lParam);
    }
}

LRESULT CALLBACK BoxTableControl::subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                               DWORD_PTR self) {
    auto* table = reinterpret_cast<BoxTableControl*>(self);
    return guarded(LRESULT{0}, [&] {
        // Messages for any window other than the attached list go straight to the default
        // handling.
        if (table == nullptr || table->list_ != window) return DefSubclassProc(window, message, wParam, lParam);
        return table->handle(message, wParam, lParam);
    });
}

}  // namespace ksr
