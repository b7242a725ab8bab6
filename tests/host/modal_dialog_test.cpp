// The base of the module's modal dialogs, linked in and run on a probe
// template of this program's own: a set-up that fails, exceptions thrown by
// the hooks while the dialog runs, and the answers to the colour messages.
// Whatever the probe does once the dialog is up runs inside the window
// procedure; the dialog ends with IDOK afterwards, unless it ended before.

#include "platform/windows_header.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "dialog/modal_dialog.h"
#include "modal_dialog_test_ids.h"

namespace {

// Posted once the set-up has finished: the probe runs, then the dialog ends.
constexpr UINT kProbeMessage = WM_APP + 1;
constexpr UINT kEndMessage = WM_APP + 2;
// A message of the dialog's own whose handler throws something that is no
// std::exception.
constexpr UINT kThrowingMessage = WM_APP + 3;

class ProbeDialog : public ksr::ModalDialog {
public:
    bool failSetUp = false;
    std::function<void(ProbeDialog&)> whenUp;  // runs inside the window procedure
    int throwingCalls = 0;                     // hooks entered that then threw
    bool ended = false;                        // kEndMessage arrived

    INT_PTR run() { return runModal(IDD_PROBE, nullptr, ICC_STANDARD_CLASSES); }
    HWND item(int id) const { return control(id); }

private:
    void initialise() override {
        if (failSetUp) throw std::runtime_error("the probe's set-up fails");
        PostMessageA(window(), kProbeMessage, 0, 0);
    }
    bool onCommand(int id, int) override {
        if (id == IDC_PROBE_THROWING) throwFromHook();
        return false;
    }
    bool onNotify(const NMHDR& header, LPARAM) override {
        if (header.idFrom == IDC_PROBE_THROWING) throwFromHook();
        return false;
    }
    bool drawItem(int id, const DRAWITEMSTRUCT&) override {
        if (id == IDC_PROBE_THROWING) throwFromHook();
        return false;
    }
    bool measureItem(int id, MEASUREITEMSTRUCT&) override {
        if (id == IDC_PROBE_THROWING) throwFromHook();
        return false;
    }
    bool isWarningLabel(int id) const override { return id == IDC_PROBE_WARNING; }
    INT_PTR onMessage(UINT message, WPARAM, LPARAM) override {
        switch (message) {
            case kProbeMessage:
                if (whenUp) whenUp(*this);
                // Posted, so that whatever the probe posted arrives first.
                PostMessageA(window(), kEndMessage, 0, 0);
                return TRUE;
            case kEndMessage:
                ended = true;
                if (!closing()) end(IDOK);
                return TRUE;
            case kThrowingMessage:
                ++throwingCalls;
                throw 42;
            default:
                return FALSE;
        }
    }
    [[noreturn]] void throwFromHook() {
        ++throwingCalls;
        throw std::runtime_error("a hook fails");
    }
};

TEST(ModalDialog, ASetUpThatThrowsEndsTheDialogAsCancelledAndClosing) {
    ProbeDialog dialog;
    dialog.failSetUp = true;
    bool probed = false;
    dialog.whenUp = [&](ProbeDialog&) { probed = true; };
    EXPECT_EQ(dialog.run(), IDCANCEL);
    EXPECT_TRUE(dialog.closing());
    EXPECT_FALSE(probed);
}

TEST(ModalDialog, EndGivesItsResultAndSetsTheClosingFlag) {
    ProbeDialog dialog;
    bool closingWhenUp = true;
    dialog.whenUp = [&](ProbeDialog& up) {
        closingWhenUp = up.closing();
        up.whenUp = nullptr;
    };
    EXPECT_FALSE(dialog.closing());
    EXPECT_EQ(dialog.run(), IDOK);
    EXPECT_FALSE(closingWhenUp);
    EXPECT_TRUE(dialog.closing());
    EXPECT_TRUE(dialog.ended);
}

// Each message reaches a hook that throws: the sender gets FALSE (not
// handled), the window stays, and the dialog goes on to end normally. Sent
// messages come straight into the dialog procedure; a posted WM_COMMAND
// comes through the dialog's message loop, as a click does.
TEST(ModalDialog, AnExceptionInAHandlerDoesNotLeaveTheWindowProcedure) {
    ProbeDialog dialog;
    struct Answer {
        const char* message;
        LRESULT result;
        bool windowStays;
    };
    std::vector<Answer> answers;
    dialog.whenUp = [&](ProbeDialog& up) {
        HWND window = up.window();
        HWND button = up.item(IDC_PROBE_THROWING);
        auto send = [&](const char* name, UINT message, WPARAM wParam, LPARAM lParam) {
            const LRESULT result = SendMessageA(window, message, wParam, lParam);
            answers.push_back({name, result, IsWindow(window) != FALSE});
        };
        NMHDR header{button, IDC_PROBE_THROWING, static_cast<UINT>(NM_CLICK)};
        DRAWITEMSTRUCT draw{};
        draw.CtlType = ODT_BUTTON;
        draw.CtlID = IDC_PROBE_THROWING;
        draw.hwndItem = button;
        MEASUREITEMSTRUCT measure{};
        measure.CtlType = ODT_BUTTON;
        measure.CtlID = IDC_PROBE_THROWING;
        send("WM_COMMAND", WM_COMMAND, MAKEWPARAM(IDC_PROBE_THROWING, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        send("WM_NOTIFY", WM_NOTIFY, IDC_PROBE_THROWING, reinterpret_cast<LPARAM>(&header));
        send("WM_DRAWITEM", WM_DRAWITEM, IDC_PROBE_THROWING, reinterpret_cast<LPARAM>(&draw));
        send("WM_MEASUREITEM", WM_MEASUREITEM, IDC_PROBE_THROWING, reinterpret_cast<LPARAM>(&measure));
        send("own message (throws an int)", kThrowingMessage, 0, 0);
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_PROBE_THROWING, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    };
    EXPECT_EQ(dialog.run(), IDOK);
    ASSERT_EQ(answers.size(), 5u);
    for (const Answer& answer : answers) {
        EXPECT_EQ(answer.result, FALSE) << answer.message;
        EXPECT_TRUE(answer.windowStays) << answer.message;
    }
    EXPECT_EQ(dialog.throwingCalls, 6) << "five sent messages and the posted command";
    EXPECT_TRUE(dialog.ended);
}

// The colour messages as the platform sends them while it paints: the
// dialog and every label and button get the background brush on a
// transparent background, warning labels red text, and edit fields (also
// disabled ones, which ask as statics) are left to the platform, which
// answers with a brush and a text colour of its own.
TEST(ModalDialog, ColourMessagesAreAnsweredWithTheDialogsBrush) {
    constexpr COLORREF kUntouched = RGB(1, 2, 3);
    struct Case {
        const char* what;
        UINT message;
        int id;  // 0: the dialog itself
        bool ownColours;  // answered with the background brush, not the platform's
        int mode;         // the background mode afterwards (OPAQUE before)
        COLORREF text;
    };
    const Case cases[] = {
        {"dialog", WM_CTLCOLORDLG, 0, true, OPAQUE, kUntouched},
        {"label", WM_CTLCOLORSTATIC, IDC_PROBE_LABEL, true, TRANSPARENT, kUntouched},
        {"warning label", WM_CTLCOLORSTATIC, IDC_PROBE_WARNING, true, TRANSPARENT, ksr::kWarningTextColour},
        {"check box", WM_CTLCOLORBTN, IDC_PROBE_CHECK, true, TRANSPARENT, kUntouched},
        {"push button", WM_CTLCOLORBTN, IDC_PROBE_THROWING, true, TRANSPARENT, kUntouched},
        {"disabled edit field", WM_CTLCOLORSTATIC, IDC_PROBE_EDIT, false, OPAQUE, GetSysColor(COLOR_WINDOWTEXT)},
    };
    struct Answer {
        HBRUSH brush;
        int mode;
        COLORREF text;
    };
    std::vector<Answer> answers;
    HBRUSH background = nullptr;
    ProbeDialog dialog;
    dialog.whenUp = [&](ProbeDialog& up) {
        background = up.backgroundBrush();
        HDC dc = CreateCompatibleDC(nullptr);
        for (const Case& c : cases) {
            SetBkMode(dc, OPAQUE);
            SetTextColor(dc, kUntouched);
            HWND control = c.id == 0 ? up.window() : up.item(c.id);
            const auto brush = reinterpret_cast<HBRUSH>(
                SendMessageA(up.window(), c.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
            answers.push_back({brush, GetBkMode(dc), GetTextColor(dc)});
        }
        DeleteDC(dc);
    };
    EXPECT_EQ(dialog.run(), IDOK);

    ASSERT_NE(background, nullptr);
    LOGBRUSH logBrush{};
    ASSERT_EQ(GetObjectA(background, sizeof logBrush, &logBrush), static_cast<int>(sizeof logBrush));
    EXPECT_EQ(logBrush.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(logBrush.lbColor, ksr::kDialogBackground);
    ASSERT_EQ(answers.size(), std::size(cases));
    for (size_t i = 0; i < answers.size(); ++i) {
        const Case& c = cases[i];
        const Answer& answer = answers[i];
        if (c.ownColours) {
            EXPECT_EQ(answer.brush, background) << c.what;
        } else {
            EXPECT_NE(answer.brush, background) << c.what;
            EXPECT_NE(answer.brush, nullptr) << c.what;
        }
        EXPECT_EQ(answer.mode, c.mode) << c.what;
        EXPECT_EQ(answer.text, c.text) << c.what;
    }
}

// The brush lives as long as the dialog object and goes with it.
TEST(ModalDialog, TheBackgroundBrushIsFreedWithTheDialog) {
    HBRUSH background = nullptr;
    {
        ProbeDialog dialog;
        background = dialog.backgroundBrush();
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(dialog.run(), IDOK);
        EXPECT_EQ(GetObjectType(background), static_cast<DWORD>(OBJ_BRUSH)) << "still there after the window";
    }
    EXPECT_EQ(GetObjectType(background), 0u);
}

}  // namespace
