/*
 * Runs the auto-splay dialog. Compute reads the fields, starts autoSplay on a worker thread, and
 * relays progress to the window as posted messages. When the finished message arrives, the window
 * thread joins the worker, takes its result and shows the figures and the picture. The worker
 * writes only pending_ and the two atomics; stopRequested_ is raised by Stop, by Close, at the end
 * of run and by the destructor, and it makes the progress callback return false. A Close during a
 * computation is deferred: finish sets closeWhenStopped_, and onFinished ends the dialog once the
 * worker's end has come in.
 */
#include "dialog/auto_splay_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "splay/splay_report.h"
#include "dialog/dialog_ids.h"
#include "dialog/window_support.h"
#include "model/numeric.h"

namespace ksr {

namespace {

// Posted by the worker: the fraction done in thousandths (wParam), and its
// end (wParam 1 when the computation failed).
constexpr UINT kProgressMessage = WM_APP + 1;
constexpr UINT kFinishedMessage = WM_APP + 2;

// The bar counts thousandths: the worker posts the fraction times 1000, clamped to 0..1000, so a
// fraction of 0.25 posts 250.
constexpr int kProgressRange = 1000;
// The length passed to windowText for every edit field that is read.
constexpr size_t kFieldChars = 64;

// The fields that describe the request; disabled while a computation runs.
constexpr int kRequestControls[] = {
    IDC_EDIT_SPLAY_TRIM,  IDC_EDIT_SPLAY_NEAR,  IDC_EDIT_SPLAY_FAR,      IDC_EDIT_SPLAY_FLOOR_NEAR,
    IDC_EDIT_SPLAY_FLOOR_FAR, IDC_EDIT_SPLAY_EAR, IDC_EDIT_SPLAY_SLOPE, IDC_EDIT_SPLAY_MAX_STEP,
    IDC_CHECK_SPLAY_ALLOW_ZERO, IDC_CHECK_SPLAY_SECOND_ZONE, IDC_CHECK_SPLAY_SHADE,
};
// The second zone's fields: enabled only while its check box is on.
constexpr int kSecondZoneControls[] = {
    IDC_EDIT_SPLAY_ZONE_NEAR, IDC_EDIT_SPLAY_ZONE_FAR, IDC_EDIT_SPLAY_ZONE_FLOOR_NEAR, IDC_EDIT_SPLAY_ZONE_FLOOR_FAR,
};

// snprintf returns the length it wanted, not the length it wrote. So a 200-character result is cut
// to 127 characters, the buffer less its terminator, and an encoding error gives an empty string.
template <class... Args>
std::string formatted(const char* format, Args... args) {
    char buffer[128];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    if (length < 0) return std::string();
    return std::string(buffer, std::min(static_cast<size_t>(length), sizeof buffer - 1));
}

// Turns a candidate into what the side view draws: the box poses at the rigging height, each
// receiver's distance, zone and levels, and the summary figure.
DrawnDesign drawnCandidate(const SplayCandidate& candidate, double trim) {
    DrawnDesign drawn;
    drawn.boxes = splayBoxPoses(candidate.design, trim);
    drawn.distance = candidate.distance;
    drawn.zone = candidate.zone;
    drawn.level = optimisedBandLevels(candidate);
    drawn.summary = candidate.figures.summary;
    return drawn;
}

}  // namespace

AutoSplayDialog::AutoSplayDialog(const WorkingDesign& design, std::optional<float> arrayHeight)
    : design_(design), arrayHeight_(arrayHeight) {}

// Raising the stop makes the worker's next progress call return false; joining keeps the thread
// from writing pending_ after the dialog is gone.
AutoSplayDialog::~AutoSplayDialog() {
    stopRequested_ = true;
    waitForWorker();
}

std::optional<SplayChoice> AutoSplayDialog::run(HWND owner) {
    // runModal returns once end is called. Any worker still running is then stopped and joined. A
    // proposal is handed back only for IDOK with a finished result.
    const INT_PTR result = runModal(IDD_AUTO_SPLAY, owner, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES);
    stopRequested_ = true;
    waitForWorker();
    if (result != IDOK || !result_) return std::nullopt;
    return SplayChoice{result_->proposal.design, resultShaded_};
}

// Both messages come from the worker; the finished message carries 1 in wParam when the
// computation threw.
INT_PTR AutoSplayDialog::onMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case kProgressMessage:
            onProgress(wParam);
            return TRUE;
        case kFinishedMessage:
            onFinished(wParam != 0);
            return TRUE;
        default:
            return FALSE;
    }
}

// Only the picture control is owner-drawn here; it is drawn in the dialog's font.
bool AutoSplayDialog::drawItem(int id, const DRAWITEMSTRUCT& item) {
    if (id != IDC_PICTURE_SPLAY_VIEW) return false;
    const auto font = reinterpret_cast<HFONT>(SendMessageA(window(), WM_GETFONT, 0, 0));
    drawSplayPicture(item.hDC, item.rcItem, font, picture_);
    return true;
}

bool AutoSplayDialog::isWarningLabel(int id) const {
    // The reminder that Apply sets the grid elevation angle.
    return id == IDC_STATIC_SPLAY_GRID_NOTE;
}

// Fills the fields from the texts offered for the host's array height. The picture then shows
// whatever request those texts describe, which may be none.
void AutoSplayDialog::initialise() {
    const SplayFieldTexts texts = openingSplayFields(arrayHeight_);
    const std::pair<int, const std::string*> fields[] = {
        {IDC_EDIT_SPLAY_TRIM, &texts.trim},           {IDC_EDIT_SPLAY_NEAR, &texts.near},
        {IDC_EDIT_SPLAY_FAR, &texts.far},             {IDC_EDIT_SPLAY_FLOOR_NEAR, &texts.floorNear},
        {IDC_EDIT_SPLAY_FLOOR_FAR, &texts.floorFar},  {IDC_EDIT_SPLAY_EAR, &texts.earHeight},
        {IDC_EDIT_SPLAY_SLOPE, &texts.slope},         {IDC_EDIT_SPLAY_MAX_STEP, &texts.maxStep},
        {IDC_EDIT_SPLAY_ZONE_NEAR, &texts.zoneNear},  {IDC_EDIT_SPLAY_ZONE_FAR, &texts.zoneFar},
        {IDC_EDIT_SPLAY_ZONE_FLOOR_NEAR, &texts.zoneFloorNear}, {IDC_EDIT_SPLAY_ZONE_FLOOR_FAR, &texts.zoneFloorFar},
    };
    for (const auto& [id, text] : fields) SetDlgItemTextA(window(), id, text->c_str());
    CheckDlgButton(window(), IDC_CHECK_SPLAY_ALLOW_ZERO, texts.allowZeroSplay ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(window(), IDC_CHECK_SPLAY_SECOND_ZONE, texts.secondZone ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(window(), IDC_CHECK_SPLAY_SHADE, texts.shadeGains ? BST_CHECKED : BST_UNCHECKED);
    SendMessageA(control(IDC_PROGRESS_SPLAY), PBM_SETRANGE32, 0, kProgressRange);
    SetDlgItemTextA(window(), IDC_STATIC_SPLAY_STATUS, "Describe the audience and press Compute.");
    showComputing(false);
    showPictureFor(readSplayFields(design_, texts).request);
}

// Only button clicks are handled; any other notification goes back to the caller.
bool AutoSplayDialog::onCommand(int id, int code) {
    if (code != BN_CLICKED) return false;
    switch (id) {
        case IDC_BUTTON_SPLAY_COMPUTE:
            compute();
            return true;
        case IDC_BUTTON_SPLAY_STOP:
            stop();
            return true;
        case IDC_BUTTON_SPLAY_APPLY:
            finish(true);
            return true;
        case IDCANCEL:
        case IDC_BUTTON_SPLAY_CLOSE:
            finish(false);
            return true;
        case IDC_CHECK_SPLAY_SECOND_ZONE:
            enableSecondZone();
            // Turning the second zone on or off redraws the audience from the fields as they now
            // stand.
            showPictureFor(readSplayFields(design_, fieldTexts()).request);
            return true;
        case IDOK:
            // Enter with no default button at hand: nothing to confirm.
            return true;
        default:
            return false;
    }
}

// Every field is read, the second zone's too even while they are disabled; the check box tells
// readSplayFields whether to use them.
SplayFieldTexts AutoSplayDialog::fieldTexts() const {
    SplayFieldTexts texts;
    texts.trim = windowText(control(IDC_EDIT_SPLAY_TRIM), kFieldChars);
    texts.near = windowText(control(IDC_EDIT_SPLAY_NEAR), kFieldChars);
    texts.far = windowText(control(IDC_EDIT_SPLAY_FAR), kFieldChars);
    texts.floorNear = windowText(control(IDC_EDIT_SPLAY_FLOOR_NEAR), kFieldChars);
    texts.floorFar = windowText(control(IDC_EDIT_SPLAY_FLOOR_FAR), kFieldChars);
    texts.earHeight = windowText(control(IDC_EDIT_SPLAY_EAR), kFieldChars);
    texts.slope = windowText(control(IDC_EDIT_SPLAY_SLOPE), kFieldChars);
    texts.maxStep = windowText(control(IDC_EDIT_SPLAY_MAX_STEP), kFieldChars);
    texts.allowZeroSplay = IsDlgButtonChecked(window(), IDC_CHECK_SPLAY_ALLOW_ZERO) == BST_CHECKED;
    texts.secondZone = IsDlgButtonChecked(window(), IDC_CHECK_SPLAY_SECOND_ZONE) == BST_CHECKED;
    texts.zoneNear = windowText(control(IDC_EDIT_SPLAY_ZONE_NEAR), kFieldChars);
    texts.zoneFar = windowText(control(IDC_EDIT_SPLAY_ZONE_FAR), kFieldChars);
    texts.zoneFloorNear = windowText(control(IDC_EDIT_SPLAY_ZONE_FLOOR_NEAR), kFieldChars);
    texts.zoneFloorFar = windowText(control(IDC_EDIT_SPLAY_ZONE_FLOOR_FAR), kFieldChars);
    texts.shadeGains = IsDlgButtonChecked(window(), IDC_CHECK_SPLAY_SHADE) == BST_CHECKED;
    return texts;
}

void AutoSplayDialog::compute() {
    // Ignored while a run is going, so only one worker exists at a time.
    if (computing_) return;
    const SplayFieldReading reading = readSplayFields(design_, fieldTexts());
    // Bad input shows the reader's message and leaves the previous result and picture as they
    // were.
    if (!reading.request) {
        MessageBoxA(window(), reading.message.c_str(), kSplayInputCaption, MB_OK | MB_ICONWARNING);
        return;
    }
    // Dropping the old result keeps Apply disabled until this run finishes, since showComputing
    // enables it only when result_ is set.
    result_.reset();
    pending_.reset();
    resultShaded_ = reading.request->shadeGains;
    SetDlgItemTextA(window(), IDC_STATIC_SPLAY_FIGURES, "");
    showPictureFor(reading.request);
    stopRequested_ = false;
    // -1 matches no permille in 0..1000, so the first progress report always posts.
    postedPermille_ = -1;
    SendMessageA(control(IDC_PROGRESS_SPLAY), PBM_SETPOS, 0, 0);
    SetDlgItemTextA(window(), IDC_STATIC_SPLAY_STATUS, "Computing...");
    computing_ = true;
    showComputing(true);

    const HWND window = this->window();
    // The worker gets its own copies of the design and the request, so edits made during the run
    // do not reach it. It captures this only for the atomics and pending_.
    worker_ = std::thread([this, window, design = design_, request = *reading.request] {
        bool failed = false;
        try {
            auto progress = [this, window](double fraction) {
                if (stopRequested_.load()) return false;
                const int permille =
                    std::clamp(truncateToInt32(fraction * kProgressRange), 0, kProgressRange);
                // exchange posts only when the thousandth changes: 0.4561 and then 0.4569 both
                // give 456, and only the first posts.
                if (postedPermille_.exchange(permille) != permille) {
                    PostMessageA(window, kProgressMessage, static_cast<WPARAM>(permille), 0);
                }
                return true;
            };
            // pending_ is set before the finished message is posted, and the window reads it only
            // after joining.
            pending_ = std::make_unique<SplayResult>(autoSplay(design, request, progress));
        } catch (...) {
            // Any exception counts as a failure, but the finished message is still posted, so the
            // window always leaves the computing state.
            failed = true;
        }
        PostMessageA(window, kFinishedMessage, failed ? 1 : 0, 0);
    });
}

void AutoSplayDialog::stop() {
    // Does nothing when no run is going or a stop is already on its way.
    if (!computing_ || stopRequested_) return;
    // The window answers at once; the worker stops at its next progress
    // report and its end is only cleaned up when it arrives.
    stopRequested_ = true;
    SendMessageA(control(IDC_PROGRESS_SPLAY), PBM_SETPOS, 0, 0);
    SetDlgItemTextA(window(), IDC_STATIC_SPLAY_STATUS, "Cancelled.");
    // The keyboard leaves the button it is about to disable.
    SendMessageA(window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control(IDC_BUTTON_SPLAY_CLOSE)), TRUE);
    EnableWindow(control(IDC_BUTTON_SPLAY_STOP), FALSE);
}

void AutoSplayDialog::onProgress(WPARAM permille) {
    // Reports still queued after a stop are dropped, so the bar stays at 0.
    if (!computing_ || stopRequested_) return;
    SendMessageA(control(IDC_PROGRESS_SPLAY), PBM_SETPOS, permille, 0);
}

void AutoSplayDialog::onFinished(bool failed) {
    // A stray finished message while idle is ignored.
    if (!computing_) return;
    // Posting the finished message is the worker's last step, so this join returns promptly.
    waitForWorker();
    computing_ = false;
    std::unique_ptr<SplayResult> finished = std::move(pending_);
    // A stopped run is discarded even though autoSplay returns the best design found so far.
    if (stopRequested_) {
        SetDlgItemTextA(window(), IDC_STATIC_SPLAY_STATUS, "Cancelled. Nothing was computed.");
    } else if (failed || !finished || finished->cancelled) {
        SetDlgItemTextA(window(), IDC_STATIC_SPLAY_STATUS, "The computation failed.");
    } else {
        result_ = std::move(finished);
        // The rigging height is that of the request pictured at Compute, or the request default
        // when there is none.
        const double trim = picture_.audience ? picture_.audience->trim : SplayRequest{}.trim;
        picture_.current = drawnCandidate(result_->input, trim);
        picture_.proposal = drawnCandidate(result_->proposal, trim);
        std::string figures;
        // Two names are passed to splaySummaryLines, one for the first zone and one for the
        // second.
        const std::string zoneNames[] = {kFirstZoneName, kSecondZoneName};
        for (const std::string& line : splaySummaryLines(*result_, zoneNames)) figures += line + "\n";
        SetDlgItemTextA(window(), IDC_STATIC_SPLAY_FIGURES, figures.c_str());
        SetDlgItemTextA(window(), IDC_STATIC_SPLAY_STATUS,
                        formatted("Done in %.1f s; %lld designs evaluated.", result_->seconds,
                                  static_cast<long long>(result_->evaluations))
                            .c_str());
        SendMessageA(control(IDC_PROGRESS_SPLAY), PBM_SETPOS, kProgressRange, 0);
        InvalidateRect(control(IDC_PICTURE_SPLAY_VIEW), nullptr, FALSE);
    }
    // Reset so that the next Compute and Stop act again.
    stopRequested_ = false;
    showComputing(false);
    // A Close pressed during the run takes effect now, as a cancel.
    if (closeWhenStopped_) end(IDCANCEL);
}

void AutoSplayDialog::finish(bool apply) {
    // Apply needs a finished result and no run in progress; otherwise it does nothing.
    if (apply && (computing_ || !result_)) return;
    if (computing_) {
        // The window keeps painting while the worker winds down; it closes
        // when the worker's end arrives.
        closeWhenStopped_ = true;
        stop();
        return;
    }
    end(apply ? IDOK : IDCANCEL);
}

void AutoSplayDialog::waitForWorker() {
    // Not joinable when no worker was started or it has already been joined, so any path may call
    // this.
    if (worker_.joinable()) worker_.join();
}

void AutoSplayDialog::showComputing(bool computing) {
    for (int id : kRequestControls) EnableWindow(control(id), computing ? FALSE : TRUE);
    // enableSecondZone reads computing_. Callers therefore set computing_ before calling
    // showComputing: true in compute, false in onFinished.
    enableSecondZone();
    EnableWindow(control(IDC_BUTTON_SPLAY_COMPUTE), computing ? FALSE : TRUE);
    EnableWindow(control(IDC_BUTTON_SPLAY_STOP), computing ? TRUE : FALSE);
    // Apply is enabled only while idle with a finished result.
    EnableWindow(control(IDC_BUTTON_SPLAY_APPLY), !computing && result_ ? TRUE : FALSE);
    // A disabled focused control would leave the keyboard nowhere.
    if (computing) {
        SendMessageA(window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control(IDC_BUTTON_SPLAY_STOP)), TRUE);
    } else if (GetFocus() == nullptr || !IsWindowEnabled(GetFocus())) {
        SendMessageA(window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control(IDC_BUTTON_SPLAY_COMPUTE)), TRUE);
    }
}

void AutoSplayDialog::enableSecondZone() {
    const bool on = !computing_ && IsDlgButtonChecked(window(), IDC_CHECK_SPLAY_SECOND_ZONE) == BST_CHECKED;
    for (int id : kSecondZoneControls) EnableWindow(control(id), on ? TRUE : FALSE);
}

// Clears the proposal and the levels of the current design, then redraws only its boxes. Without a
// request they hang at the default trim of 10 m.
void AutoSplayDialog::showPictureFor(const std::optional<SplayRequest>& audience) {
    picture_.audience = audience;
    picture_.proposal.reset();
    picture_.current = DrawnDesign{};
    picture_.current.boxes = splayBoxPoses(design_, audience ? audience->trim : SplayRequest{}.trim);
    InvalidateRect(control(IDC_PICTURE_SPLAY_VIEW), nullptr, FALSE);
}

}  // namespace ksr
