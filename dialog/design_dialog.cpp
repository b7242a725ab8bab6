/*
 * Carries values between the design dialog's controls and its WorkingDesign. Each handler reads a
 * control and hands the value, with the current selection, to an edit function. It then calls
 * rebuildRows, repaints the table and shows the affected fields again. The constructor loads the
 * design and builds every row before the window exists. initialise defines the table columns
 * before attaching the table, then shows the count, grid, rows and ground-stacked flag.
 * selectionCount, selectedBoxes and currentBox mirror the list's selection and are set only by
 * onSelectionChanged.
 */
#include "dialog/design_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string>

#include "design/design_edits.h"
#include "splay/splay_proposal.h"
#include "design/value_text.h"
#include "dialog/auto_splay_dialog.h"
#include "dialog/dialog_ids.h"
#include "dialog/exchange_file_dialogs.h"
#include "dialog/platform_dialog.h"
#include "dialog/window_support.h"
#include "exchange/design_exchange.h"
#include "model/catalogue.h"

namespace ksr {

namespace {

// Ranges of the two spin buttons. Their positions play no part in the
// values: each click reads the field and steps it.
constexpr short kAngleSpinLower = -10, kAngleSpinUpper = 0;
constexpr short kGainSpinLower = -200, kGainSpinUpper = 0;

// Goes through the ANSI entry point and returns the control's own answer, for example CB_ERR (-1)
// from CB_GETCURSEL when nothing is selected.
LRESULT send(HWND control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageA(control, message, wParam, lParam);
}

void setSpinRange(HWND spin, short lower, short upper) {
    // UDM_SETRANGE wants the upper limit in the low word and the lower limit in the high word. For
    // the gain spin, 0 goes low and -200 goes high.
    send(spin, UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(upper), static_cast<WORD>(lower)));
}

// The preset the preset list shows: its first entry is Standard, its second
// FIR Curve.
int32_t shownPreset(HWND presetList) {
    // Any other index, including CB_ERR when the list shows nothing, gives kPresetNone.
    switch (send(presetList, CB_GETCURSEL)) {
        case 0:
            return kPresetStandard;
        case 1:
            return kPresetFirCurve;
        default:
            return kPresetNone;
    }
}

}  // namespace

// rows is built for all kMaxBoxes boxes before the window and the table exist; syncRows later
// shows only the first boxCount of them.
DesignDialog::DesignDialog(const DialogValues& values) : design(loadDesign(values)), arrayHeight_(values.arrayHeight) {
    rebuildRows();
}

bool DesignDialog::run() {
    // The spin and standard control classes are registered before the template is created. Any
    // result other than IDOK counts as not confirmed, including -1 when creation fails.
    return runModal(IDD_DESIGN, nullptr, ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES) == IDOK;
}

bool DesignDialog::drawItem(int id, const DRAWITEMSTRUCT& item) {
    // Only the box table is owner-drawn; false lets the base answer FALSE for any other control.
    if (id != IDC_LIST_BOXES) return false;
    table_.drawItem(item);
    return true;
}

bool DesignDialog::measureItem(int id, MEASUREITEMSTRUCT&) {
    // The platform's row height for the list's font stays.
    return id == IDC_LIST_BOXES;
}

// Answering 0 for every pair, which the base writes to DWLP_MSGRESULT, makes any two items compare
// equal.
std::optional<int> DesignDialog::compareItem(int, const COMPAREITEMSTRUCT&) {
    // The table is not sorted.
    return 0;
}

// True only tells the base that the message was handled; nothing is freed.
bool DesignDialog::deleteItem(int, const DELETEITEMSTRUCT&) {
    // The rows belong to the dialog, not to the list.
    return true;
}

bool DesignDialog::isWarningLabel(int id) const {
    // The grid-angle reminder and the rigging warning.
    return id == IDC_STATIC_GRID_NOTE || id == IDC_STATIC_WARNING;
}

// Order matters here. The columns must exist before table_.attach, and showCount clamps
// design.boxCount before syncRows uses it to fill the list.
void DesignDialog::initialise() {
    makerLogo_.attach(control(IDC_PICTURE_MAKER_LOGO));
    angleField_.attach(control(IDC_EDIT_ANGLE), [this] { commitAngle(); });
    gridField_.attach(control(IDC_EDIT_GRID), [this] { commitGrid(); });
    gainField_.attach(control(IDC_EDIT_GAIN), [this] { commitGain(); });

    setSpinRange(control(IDC_SPIN_ANGLE), kAngleSpinLower, kAngleSpinUpper);
    setSpinRange(control(IDC_SPIN_GAIN), kGainSpinLower, kGainSpinUpper);

    HWND countList = control(IDC_COMBO_COUNT);
    send(countList, CB_RESETCONTENT);
    // Entry i of the count list stands for the count kMinBoxes + i, which is how showCount and
    // onCountChosen map between the two.
    for (int32_t count = kMinBoxes; count <= kMaxBoxes; ++count) {
        send(countList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paddedIntegerText(count).c_str()));
    }

    table_.addColumn(12, CellAlignment::centred, CellAlignment::centred, "Box #");
    table_.addColumn(24, CellAlignment::centred, CellAlignment::left, "Box Type");
    table_.addColumn(24, CellAlignment::centred, CellAlignment::centred, "Diff Ang [deg]");
    table_.addColumn(24, CellAlignment::centred, CellAlignment::centred, "Elev Ang [deg]");
    // The four fixed columns take 12 + 24 + 24 + 24 = 84 percent; the last one is given
    // kWidthToRightEdge instead of a percent.
    table_.addColumn(kWidthToRightEdge, CellAlignment::centred, CellAlignment::centred, "Gain [dB]");
    table_.attach(control(IDC_LIST_BOXES));

    showCount();
    showGrid();
    // When no row is selected, syncRows selects row 0 and calls onSelectionChanged, which fills
    // the type, preset, angle and gain controls for that box.
    syncRows();
    CheckDlgButton(window(), IDC_CHECK_GROUND_STACKED, design.groundStacked != 0 ? BST_CHECKED : BST_UNCHECKED);
}

// Every listed control answers true whatever its notification code, but only the named code acts;
// unknown ids return false to the base.
bool DesignDialog::onCommand(int id, int code) {
    switch (id) {
        case IDOK:
        case IDC_BUTTON_OK:
            if (code == BN_CLICKED) finish(true);
            return true;
        case IDCANCEL:
        case IDC_BUTTON_CANCEL:
            if (code == BN_CLICKED) finish(false);
            return true;
        case IDC_LIST_BOXES:
            if (code == LBN_SELCHANGE) onSelectionChanged();
            return true;
        case IDC_COMBO_TYPE:
            if (code == CBN_SELCHANGE) onTypeChosen();
            return true;
        case IDC_COMBO_PRESET:
            if (code == CBN_SELCHANGE) onPresetChosen();
            return true;
        case IDC_COMBO_COUNT:
            if (code == CBN_SELCHANGE) onCountChosen();
            return true;
        case IDC_EDIT_ANGLE:
            if (code == EN_KILLFOCUS) commitAngle();
            return true;
        case IDC_EDIT_GAIN:
            if (code == EN_KILLFOCUS) commitGain();
            return true;
        case IDC_EDIT_GRID:
            if (code == EN_KILLFOCUS) commitGrid();
            return true;
        case IDC_CHECK_GROUND_STACKED:
            if (code == BN_CLICKED) onGroundStackedClicked();
            return true;
        case IDC_BUTTON_IMPORT:
            if (code == BN_CLICKED) onImport();
            return true;
        case IDC_BUTTON_EXPORT:
            if (code == BN_CLICKED) onExport();
            return true;
        case IDC_BUTTON_AUTO_SPLAY:
            if (code == BN_CLICKED) onAutoSplay();
            return true;
        case IDC_PICTURE_HELP:
            if (code == STN_CLICKED) openHelp(window());
            return true;
        case IDC_PICTURE_FAMILY_LOGO:
        case IDC_PICTURE_VELT_VIEW:
            if (code == STN_CLICKED) openTarget(window(), kFamilyPageAddress);
            return true;
        case IDC_PICTURE_MAKER_LOGO:
            if (code == STN_CLICKED) openTarget(window(), kHomePageAddress);
            return true;
        default:
            return false;
    }
}

bool DesignDialog::onNotify(const NMHDR& header, LPARAM lParam) {
    if (header.code != static_cast<UINT>(UDN_DELTAPOS)) return false;
    // iDelta is the proposed change of position. Only its sign is used, because the spin's
    // position is never read.
    const int delta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
    if (header.idFrom == IDC_SPIN_ANGLE) {
        stepAngle(delta);
    } else if (header.idFrom == IDC_SPIN_GAIN) {
        stepGainBy(delta);
    } else {
        return false;
    }
    // Let the spin move; its position is never read.
    SetWindowLongPtrA(window(), DWLP_MSGRESULT, 0);
    return true;
}

void DesignDialog::finish(bool confirmed) {
    // Guards against a second OK or Cancel arriving after end() has already run.
    if (closing()) return;
    if (confirmed) {
        // A value typed into the focused field is not lost when the dialog
        // is confirmed without the focus leaving it.
        HWND focus = GetFocus();
        if (focus == angleField_.window()) commitAngle();
        if (focus == gainField_.window()) commitGain();
        // The grid is set directly rather than through commitGrid, so that unparsable text is
        // simply dropped. Going through commitGrid would post the focus back to the field while
        // the dialog ends.
        if (focus == gridField_.window()) {
            if (const auto grid = parseFieldNumber(windowText(focus, kGridFieldChars), kGridFieldChars)) {
                setGridElevation(design, *grid);
            }
        }
    }
    // end() marks the dialog as closing, so the kill-focus commits that arrive while the window is
    // torn down do nothing.
    end(confirmed ? IDOK : IDCANCEL);
}

// Clamped so that a count outside 0..kMaxBoxes never yields a span past selectedBoxes; with
// nothing selected the span is empty.
std::span<const int32_t> DesignDialog::selection() const {
    return std::span<const int32_t>(selectedBoxes.data(),
                                    static_cast<size_t>(std::clamp(selectionCount, 0, kMaxBoxes)));
}

void DesignDialog::rebuildRows() {
    // Every row is rebuilt, not only the first boxCount, so rows beyond the count are already
    // current when the count grows.
    for (int32_t k = 0; k < kMaxBoxes; ++k) buildRow(rows[static_cast<size_t>(k)], design, k);
}

void DesignDialog::repaintTable(bool erase) {
    // erase TRUE also makes the list erase its background before the next paint.
    InvalidateRect(table_.window(), nullptr, erase ? TRUE : FALSE);
}

void DesignDialog::refreshSelection() {
    // currentBox must already index a box. The type list comes first because its choices depend on
    // currentBox.
    showTypeList();
    showPresetList(design.boxes[static_cast<size_t>(currentBox)].type);
    showAngle();
    showGain();
}

void DesignDialog::showTypeList() {
    HWND typeList = control(IDC_COMBO_TYPE);
    send(typeList, CB_RESETCONTENT);
    // typeChoiceIds keeps the ids in list order, so onTypeChosen can map a combo index back to a
    // type id.
    typeChoiceIds = typeChoices(design, currentBox);
    for (int32_t id : typeChoiceIds) {
        const BoxTypeEntry* entry = findBoxType(id);
        // An id without a catalogue entry still gets an empty entry, which keeps the list's
        // indices aligned with typeChoiceIds.
        send(typeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry != nullptr ? entry->name : ""));
    }
    const int32_t listed = typeChoiceIds.indexOf(baseType(design.boxes[static_cast<size_t>(currentBox)].type));
    send(typeList, CB_SETCURSEL, static_cast<WPARAM>(listed));
}

void DesignDialog::showPresetList(int32_t type) {
    HWND presetList = control(IDC_COMBO_PRESET);
    const PresetChoices choices = presetChoices(type);
    // Refilled only when the offer changes, so that the list does not flicker.
    if (send(presetList, CB_GETCOUNT) != choices.count) {
        send(presetList, CB_RESETCONTENT);
        for (int32_t preset : choices) {
            send(presetList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(presetNames[static_cast<size_t>(preset)]));
        }
    }
    const BoxTypeEntry* entry = findBoxType(type);
    // -1 clears the preset list's selection when the type has no catalogue entry; shownPreset then
    // reads kPresetNone.
    const int32_t shown = entry != nullptr ? presetEntry(choices, entry->preset) : -1;
    send(presetList, CB_SETCURSEL, static_cast<WPARAM>(shown));
}

void DesignDialog::showAngle() {
    const DesignBox& box = design.boxes[static_cast<size_t>(currentBox)];
    SetWindowTextA(angleField_.window(), paddedWholeNumberText(box.differenceAngle).c_str());
    // The up and down steps depend on the current box, so they are read again whenever the box or
    // its angle is shown. stepAngle uses them.
    const AngleSteps steps = currentAngleSteps(design, currentBox);
    angleUpStep = steps.up;
    angleDownStep = steps.down;
}

void DesignDialog::showGain() {
    SetWindowTextA(gainField_.window(), gainText(design.boxes[static_cast<size_t>(currentBox)].gain).c_str());
}

void DesignDialog::showGrid() {
    wholeGrid(design);
    SetWindowTextA(gridField_.window(), wholeNumberText(design.gridElevation).c_str());
}

void DesignDialog::showCount() {
    // Clamping first keeps the combo index boxCount - kMinBoxes inside the list, and the stored
    // count then matches what the list shows.
    design.boxCount = clampBoxCount(design.boxCount);
    send(control(IDC_COMBO_COUNT), CB_SETCURSEL, static_cast<WPARAM>(design.boxCount - kMinBoxes));
}

void DesignDialog::syncRows() {
    // The callback runs only when the sync left nothing selected and row 0 was selected for it.
    table_.syncRows(rows, design.boxCount, [this] { onSelectionChanged(); });
}

void DesignDialog::onSelectionChanged() {
    HWND list = table_.window();
    const LRESULT count = send(list, LB_GETSELCOUNT);
    if (count < 1) {
        // The table never stays without a selection: the row under the
        // caret is selected again and shown like any other selection.
        selectionCount = 0;
        LRESULT caret = send(list, LB_GETCARETINDEX);
        // With no caret (LB_ERR), row 0 is used.
        if (caret < 0) caret = 0;
        send(list, LB_SETSEL, TRUE, caret);
        // The second call runs only when the re-selection took, which it does not on an empty
        // list. It then finds a selection, so the recursion stops after one level.
        if (send(list, LB_GETSELCOUNT) >= 1) onSelectionChanged();
        return;
    }
    std::array<int, kMaxBoxes> indices{};
    // At most kMaxBoxes indices are read; a negative LB_ERR answer clamps to no selection.
    const LRESULT read = send(list, LB_GETSELITEMS, kMaxBoxes, reinterpret_cast<LPARAM>(indices.data()));
    selectionCount = static_cast<int32_t>(std::clamp<LRESULT>(read, 0, kMaxBoxes));
    for (int32_t i = 0; i < selectionCount; ++i)
        selectedBoxes[static_cast<size_t>(i)] = indices[static_cast<size_t>(i)];
    // LB_GETSELITEMS lists indices in ascending order, so the lowest selected row becomes
    // currentBox and the editor shows that box.
    if (selectionCount >= 1 && indices[0] >= 0 && indices[0] < kMaxBoxes) {
        currentBox = indices[0];
        refreshSelection();
    }
    // One angle field cannot show several angles; the spin still steps them.
    EnableWindow(angleField_.window(), count == 1 ? TRUE : FALSE);
}

void DesignDialog::onTypeChosen() {
    const LRESULT entry = send(control(IDC_COMBO_TYPE), CB_GETCURSEL);
    // Rejects CB_ERR (-1) and any index that typeChoiceIds does not cover.
    if (entry < 0 || entry >= typeChoiceIds.count) return;
    const int32_t listed = typeChoiceIds.entries[static_cast<size_t>(entry)];
    // The shown preset is read before showPresetList refills the preset list for the new type.
    const TypeChoice choice = chooseBoxType(design, selection(), listed, shownPreset(control(IDC_COMBO_PRESET)));
    showPresetList(choice.type);
    rebuildRows();
    repaintTable(false);
    showAngle();
}

void DesignDialog::onPresetChosen() {
    HWND presetList = control(IDC_COMBO_PRESET);
    const auto count = static_cast<int32_t>(send(presetList, CB_GETCOUNT));
    // A false answer means nothing changed, so the table is neither rebuilt nor repainted.
    if (!choosePreset(design, selection(), currentBox, shownPreset(presetList), count)) return;
    rebuildRows();
    repaintTable(true);
}

void DesignDialog::onCountChosen() {
    const LRESULT entry = send(control(IDC_COMBO_COUNT), CB_GETCURSEL);
    if (entry < 0) return;
    // The combo's entry index is passed, not the count itself.
    chooseBoxCount(design, static_cast<int32_t>(entry));
    syncRows();
}

void DesignDialog::commitAngle() {
    // Without a selection there is no box to write to; while closing, the kill-focus that comes
    // from teardown is ignored.
    if (closing() || selectionCount < 1) return;
    const auto angle = parseFieldNumber(windowText(angleField_.window(), kAngleFieldChars), kAngleFieldChars);
    // Unparsable text leaves the design unchanged. showAngle is skipped, so the text stays in the
    // field.
    if (!angle) return;
    setDifferenceAngle(design, selection(), currentBox, *angle);
    rebuildRows();
    repaintTable(false);
    // Showing the angle again puts the stored angle in the field and reloads the steps for it.
    showAngle();
}

// Steps from the text in the field, not the stored angle. With 5 in the field and angleUpStep 1,
// the up arrow gives 6; with angleDownStep 2, the down arrow gives 3.
void DesignDialog::stepAngle(int delta) {
    const auto angle = parseFieldNumber(windowText(angleField_.window(), kAngleFieldChars), kAngleFieldChars);
    if (!angle) return;
    const float stepped =
        delta >= 0 ? *angle + static_cast<float>(angleUpStep) : *angle - static_cast<float>(angleDownStep);
    setDifferenceAngle(design, selection(), currentBox, stepped);
    rebuildRows();
    repaintTable(true);
    showAngle();
}

void DesignDialog::commitGain() {
    if (closing() || selectionCount < 1) return;
    const auto gain = parseFieldNumber(windowText(gainField_.window(), kGainFieldChars), kGainFieldChars);
    if (!gain) return;
    setGain(design, selection(), *gain);
    rebuildRows();
    repaintTable(false);
    showGain();
}

void DesignDialog::stepGainBy(int delta) {
    const auto gain = parseFieldNumber(windowText(gainField_.window(), kGainFieldChars), kGainFieldChars);
    if (!gain) return;
    // stepGain picks the next value from the parsed gain; only the sign of delta chooses the
    // direction.
    setGain(design, selection(), stepGain(*gain, delta > 0 ? StepDirection::up : StepDirection::down));
    rebuildRows();
    repaintTable(false);
    showGain();
}

void DesignDialog::commitGrid() {
    if (closing()) return;
    const auto grid = parseFieldNumber(windowText(gridField_.window(), kGridFieldChars), kGridFieldChars);
    if (!grid) {
        // Text that is no number keeps the focus in the field.
        PostMessageA(window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(gridField_.window()), TRUE);
        return;
    }
    setGridElevation(design, *grid);
    showGrid();
    rebuildRows();
    repaintTable(true);
}

void DesignDialog::onGroundStackedClicked() {
    // Only the design's flag is updated; nothing is redrawn.
    design.groundStacked = IsDlgButtonChecked(window(), IDC_CHECK_GROUND_STACKED) == BST_CHECKED ? 1 : 0;
}

void DesignDialog::onImport() {
    const std::optional<std::string> path = askImportPath(window());
    if (!path) return;
    // importExchangeFile writes into design. On failure only the message box follows, and no
    // control is refreshed.
    const ImportResult result = importExchangeFile(*path, design);
    if (!result.imported) {
        MessageBoxA(window(), kImportErrorText, kImportErrorCaption, MB_OK);
        return;
    }
    // The flag, elevations and rows are updated from the imported design. showCount then clamps
    // the count before syncRows fits the list to it. onSelectionChanged reads the selection again,
    // so currentBox and the editor follow the new boxes.
    CheckDlgButton(window(), IDC_CHECK_GROUND_STACKED, design.groundStacked != 0 ? BST_CHECKED : BST_UNCHECKED);
    recomputeElevations(design);
    rebuildRows();
    showCount();
    showGrid();
    syncRows();
    repaintTable(false);
    onSelectionChanged();
}

void DesignDialog::onExport() {
    CFileDialog1 saveDialog(window());
    if (!saveDialog.run()) return;
    // exchangeVersion is the version the user picked in the save dialog's child area.
    const ExportResult result = exportExchangeFile(design, saveDialog.path(), saveDialog.exchangeVersion);
    if (!result.written()) {
        const std::string text = "Error: " + result.reason;
        MessageBoxA(window(), text.c_str(), kExportErrorCaption, MB_OK | MB_ICONERROR);
    }
}

void DesignDialog::onAutoSplay() {
    // The splay dialog gets the host's array height, if there is one, and is modal to this window.
    AutoSplayDialog splay(design, arrayHeight_);
    const std::optional<SplayChoice> choice = splay.run(window());
    // Nothing changes unless a proposal was chosen and applied. Count and selection stay, so only
    // the grid, rows and box editor are shown again.
    if (!choice || !applySplayProposal(design, choice->proposal, choice->withGains).applied) return;
    showGrid();
    rebuildRows();
    repaintTable(true);
    refreshSelection();
}

std::optional<DialogValues> runPlatformDesignDialog(const DialogValues& opened) {
    // The design is copied back only after OK; any values collectDesign does not set come
    // unchanged from opened.
    DesignDialog dialog(opened);
    if (!dialog.run()) return std::nullopt;
    DialogValues confirmed = opened;
    collectDesign(dialog.workingDesign(), confirmed);
    return confirmed;
}

}  // namespace ksr
