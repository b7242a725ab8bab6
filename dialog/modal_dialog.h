#pragma once
// What every modal dialog of the module repeats, in one place: the window
// handle, the dialog procedure with its guarded dispatch (no exception leaves
// it: the caller is the system), the closing flag, the colours of the dialog
// and its labels, and the owner-draw hooks. A dialog derives from
// ModalDialog and supplies only its set-up and its reactions.

#include "platform/windows_header.h"

#include <optional>

#include "dialog/gdi_scope.h"

namespace ksr {

// The dialog background and the background of every control except the edit
// fields and the list box.
inline constexpr COLORREF kDialogBackground = RGB(212, 208, 199);
// The red of a warning or reminder label.
inline constexpr COLORREF kWarningTextColour = RGB(204, 0, 0);

class ModalDialog {
public:
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;
    virtual ~ModalDialog() = default;

    HWND window() const { return window_; }
    // True once end() was called or the set-up failed: the dialog is ending
    // and nothing is committed any more.
    bool closing() const { return closing_; }
    // The brush of kDialogBackground that every colour message is answered
    // with; it lives as long as the dialog object.
    HBRUSH backgroundBrush() const { return background_.get(); }

protected:
    ModalDialog();

    // Registers the common-control classes commonControls (ICC_* flags) and
    // runs the dialog of template templateId from the module's resources
    // modally over owner (nullptr: no owner). The result given to end(), or
    // -1 when the window could not be created.
    INT_PTR runModal(int templateId, HWND owner, DWORD commonControls);

    // Ends the dialog with result; closing() is true from now on.
    void end(INT_PTR result);

    HWND control(int id) const { return GetDlgItem(window_, id); }

private:
    // WM_INITDIALOG. A set-up that throws ends the dialog as cancelled.
    virtual void initialise() = 0;
    // WM_COMMAND: true when handled.
    virtual bool onCommand(int id, int code) = 0;
    // WM_NOTIFY: true when handled; a result goes into DWLP_MSGRESULT.
    virtual bool onNotify(const NMHDR& header, LPARAM lParam);
    // Owner-drawn controls: true when the control id was drawn or measured.
    virtual bool drawItem(int id, const DRAWITEMSTRUCT& item);
    virtual bool measureItem(int id, MEASUREITEMSTRUCT& item);
    // The order of two items of a sorted owner-drawn list; nullopt: not
    // answered.
    virtual std::optional<int> compareItem(int id, const COMPAREITEMSTRUCT& item);
    // An owner-drawn item removed from its list: true when handled.
    virtual bool deleteItem(int id, const DELETEITEMSTRUCT& item);
    // True for the labels drawn in kWarningTextColour.
    virtual bool isWarningLabel(int id) const;
    // Every other message (the dialog's own WM_APP messages, say); the
    // dialog procedure's answer.
    virtual INT_PTR onMessage(UINT message, WPARAM wParam, LPARAM lParam);

    static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void setUp(HWND window) noexcept;
    INT_PTR dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    HBRUSH controlColour(HDC dc, HWND control) const;

    HWND window_ = nullptr;
    bool closing_ = false;
    const OwnedBrush background_;
};

}  // namespace ksr
