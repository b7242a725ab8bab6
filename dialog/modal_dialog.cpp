/*
 * Runs a dialog template modally and routes its messages to virtual handlers. runModal passes this
 * through DialogBoxParamA, and dialogProc stores it in DWLP_USER on WM_INITDIALOG and finds it
 * there for each later message. Messages before WM_INITDIALOG are answered FALSE. Later messages
 * are dispatched inside guarded, which is given FALSE as its answer. The base handlers all
 * decline, so a derived dialog answers only what it overrides. Statics and buttons are drawn
 * transparently on one dialog background brush.
 */
#include "dialog/modal_dialog.h"

#include <commctrl.h>

#include "dialog/window_support.h"
#include "model/guarded.h"

namespace ksr {

ModalDialog::ModalDialog() : background_(CreateSolidBrush(kDialogBackground)) {}

INT_PTR ModalDialog::runModal(int templateId, HWND owner, DWORD commonControls) {
    INITCOMMONCONTROLSEX controls{sizeof controls, commonControls};
    InitCommonControlsEx(&controls);
    return DialogBoxParamA(moduleInstance(), MAKEINTRESOURCEA(templateId), owner, dialogProc,
                           reinterpret_cast<LPARAM>(this));
}

void ModalDialog::end(INT_PTR result) {
    // closing_ is set before EndDialog, so handlers triggered while the window closes can check
    // closing().
    closing_ = true;
    EndDialog(window_, result);
}

INT_PTR CALLBACK ModalDialog::dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<ModalDialog*>(lParam);
        // Without an object nothing is stored, and every later message is answered FALSE.
        if (dialog == nullptr) return TRUE;
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        dialog->setUp(window);
        return TRUE;
    }
    auto* dialog = reinterpret_cast<ModalDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    if (dialog == nullptr) return FALSE;
    return guarded(INT_PTR{FALSE}, [&] { return dialog->dispatch(message, wParam, lParam); });
}

void ModalDialog::setUp(HWND window) noexcept {
    window_ = window;
    try {
        initialise();
    } catch (...) {
        // A dialog that could not be set up ends as if cancelled.
        end(IDCANCEL);
    }
}

INT_PTR ModalDialog::dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    // For the owner-draw messages, wParam carries the control id.
    const int id = static_cast<int>(wParam);
    switch (message) {
        case WM_COMMAND:
            return onCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
        case WM_NOTIFY:
            return onNotify(*reinterpret_cast<const NMHDR*>(lParam), lParam) ? TRUE : FALSE;
        case WM_DRAWITEM:
            return drawItem(id, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
        case WM_MEASUREITEM:
            return measureItem(id, *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
        case WM_COMPAREITEM: {
            const std::optional<int> order = compareItem(id, *reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam));
            if (!order) return FALSE;
            // A dialog procedure's return value only says whether the message was handled, so the
            // comparison result goes back through DWLP_MSGRESULT.
            SetWindowLongPtrA(window_, DWLP_MSGRESULT, *order);
            return TRUE;
        }
        case WM_DELETEITEM:
            return deleteItem(id, *reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
        case WM_CTLCOLORDLG:
            // A dialog answers colour messages by returning the brush handle itself rather than
            // TRUE.
            return reinterpret_cast<INT_PTR>(backgroundBrush());
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            return reinterpret_cast<INT_PTR>(
                controlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
        default:
            return onMessage(message, wParam, lParam);
    }
}

HBRUSH ModalDialog::controlColour(HDC dc, HWND control) const {
    // Edit fields (also disabled ones, which ask as statics) keep the
    // platform's colours.
    if (isEditControl(control)) return nullptr;
    SetBkMode(dc, TRANSPARENT);
    if (isWarningLabel(GetDlgCtrlID(control))) SetTextColor(dc, kWarningTextColour);
    return backgroundBrush();
}

bool ModalDialog::onNotify(const NMHDR&, LPARAM) { return false; }

bool ModalDialog::drawItem(int, const DRAWITEMSTRUCT&) { return false; }

bool ModalDialog::measureItem(int, MEASUREITEMSTRUCT&) { return false; }

std::optional<int> ModalDialog::compareItem(int, const COMPAREITEMSTRUCT&) { return std::nullopt; }

bool ModalDialog::deleteItem(int, const DELETEITEMSTRUCT&) { return false; }

bool ModalDialog::isWarningLabel(int) const { return false; }

INT_PTR ModalDialog::onMessage(UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace ksr
