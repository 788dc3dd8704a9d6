/*
 * Runs the machine setup dialog over a window model: load fills every control from the
 * configuration record and the scan settings through the binding tables, and OK takes them back.
 * Clicks and typing enter through click and type, which reject events once the dialog is closed
 * and send each control kind to a handler. Those handlers keep option groups exclusive, set
 * mustRestart_ and clear the touch test. Two timers share the model: the diagnostics timer polls
 * while the dialog is open, and the report timer runs one deferred log read. OK writes the scan
 * file, takes fields, checks plausibility, saves and closes with an outcome.
 */
#include "setup/setup_dialog.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "config/config_plausibility.h"
#include "config/config_store.h"
#include "config/machine_presets.h"
#include "core/number_format.h"
#include "setup/production_report.h"
#include "setup/setup_bindings.h"
#include "toolchanger/carousel_dialog.h"

namespace vantor {

namespace {

using namespace setupctl;

// Shown as the RemoteLegend caption at load; it is fixed text and no binding reads or writes it.
constexpr const char* kRemoteLegend =
    "1 = Connected to Accessory Cable, Round buttons\n"
    "4 = Connected to Encoder 4, Round buttons\n"
    "2 = Connected to Encoder 4, Square buttons\n"
    "3 = ALL  KR and HALDEN CLASS Machines\n"
    "0 = No remote start-stop box      ";

// What the serial toolchanger test buttons send, in the buttons' order.
constexpr std::array<std::string_view, 8> kSerialTestCommands{
    "chuckopen;", "chuckclose;", "safetyextend;", "safetyretract;",
    "cleanon;",   "cleanoff;",   "coolanton;",    "coolantoff;"};

// Controls whose operation another part of the program provides; they stay disabled here.
// Controls of manual control's operations: disabled when the dialog has none.
constexpr std::array<std::string_view, 4> kManualButtons{kOffsetStore, kOffsetUse,
                                                         kSoftLimitUseCurrent, kSoftLimitRelease};
// Indexed by axis 0..3; offsetBox and the offset buttons rely on this order X, Y, Z, A.
constexpr const char* kOffsetLetters[] = {"X", "Y", "Z", "A"};

// Builds a work-offset box name from an axis 0..3 and a row, so axis 2 and row 3 give "OffsetZ_3".
std::string offsetBox(int axis, int row) {
    return std::string("Offset") + kOffsetLetters[axis] + "_" + std::to_string(row);
}

// Returns the index in the array's own numbering, first..last inclusive, or -1 when the name is
// absent; 0 is possible only for an array whose first is 0.
int indexIn(const ControlArray& array, std::string_view name) {
    for (int i = array.first; i <= array.last; ++i)
        if (array[i] == name) return i;
    return -1;
}

// These conversions are the ones where several controls share one field, each standing for its own
// value.
bool isGrouped(Conversion c) {
    return c == Conversion::Option || c == Conversion::Sign || c == Conversion::ExclusiveCheck;
}

// The controls that exclude each other with `binding`'s control: those bound to the same field.
std::vector<std::string> groupOf(const FieldBinding& binding) {
    std::vector<std::string> group;
    for (const FieldBinding& b : configBindings())
        if (isGrouped(b.conversion) && b.field == binding.field) group.push_back(b.control);
    return group;
}

// The cover button of the probe and touchpad tests over the dialog's model.
class SetupCover final : public CoverButton {
  public:
    // Holds references into the model, so each cover is built per click and must not outlive the
    // dialog's model.
    explicit SetupCover(SetupWindowModel& model) : model_(model), cover_(model[kCoverButton]) {}

    // Focus moves to the cover so it is the control the operator meets next.
    void show(const std::string& caption) override {
        cover_.caption = caption;
        cover_.visible = true;
        cover_.enabled = true;
        model_.focus = std::string(kCoverButton);
    }
    // Focus is cleared only when the cover holds it; focus elsewhere is left alone.
    void hide() override {
        cover_.visible = false;
        cover_.enabled = false;
        if (model_.focus == kCoverButton) model_.focus.clear();
    }
    bool shown() const override { return cover_.visible; }
    // Lets a running test see that the dialog has closed under it and stop.
    bool dialogClosed() const override { return model_.closed; }

  private:
    SetupWindowModel& model_;
    ControlState& cover_;
};

// A maxLength of 0 or less means no limit; with maxLength 5, "123456" is stored as "12345".
void setText(ControlState& box, std::string_view text) {
    std::string value(text);
    if (box.maxLength > 0 && value.size() > static_cast<std::size_t>(box.maxLength))
        value.resize(static_cast<std::size_t>(box.maxLength));
    box.caption = value;
}

}  // namespace

SetupDialog::SetupDialog(SetupServices services) : s_(services) {}

// The busy pointer is on only while controls are filled and enabled; the timer starts last so no
// tick sees half-filled controls.
void SetupDialog::load(double mainScaleWidth, double mainScaleHeight) {
    model_.busyPointer = true;
    // The boxes show the file; a probe test passed since the last OK still counts.
    const double probeTested = s_.scanSettings.settings.probeTested;
    s_.scanSettings.loadScanSettings();
    s_.scanSettings.settings.probeTested = probeTested;
    control("RemoteLegend").caption = kRemoteLegend;
    const bool serial = config().serialToolchanger;
    // With a serial toolchanger, the eight diagnostic output boxes are relabelled "Output 0" to
    // "Output 7".
    if (serial)
        for (int bit = 0; bit < 8; ++bit)
            control(kDiagOutputs[bit]).caption = "Output " + std::to_string(bit);
    control(kSerialTestFrame).visible = serial;
    fillControls();

    // The loop enables all four manual buttons when manual control exists, and the two lines after
    // it then narrow store and use to a homed machine.
    for (std::string_view name : kManualButtons)
        control(name).enabled = s_.manual != nullptr;
    // Offsets are taken from home: only a homed machine has one.
    const bool homed = s_.manual != nullptr && s_.manual->allAxesHomed();
    control(kOffsetStore).enabled = homed;
    control(kOffsetUse).enabled = homed;
    control(kChuckButton).enabled = s_.toolOperations != nullptr;
    control(kTestProbeButton).enabled = s_.probeTests != nullptr;
    control(kTestTouchpadButton).enabled = s_.probeTests != nullptr;
    mainScaleWidth_ = mainScaleWidth;
    mainScaleHeight_ = mainScaleHeight;
    toolGrid_.fill(config());

    resize(mainScaleWidth * kSetupShareOfMainWindow, mainScaleHeight * kSetupShareOfMainWindow);
    showPage(0);
    model_.timer(kDiagnosticsTimer).enabled = true;
    model_.busyPointer = false;
    // Mirrors clickCheck: the Z-return box is usable only while return-to-start is ticked, and it
    // is unticked otherwise.
    if (!control(kReturnToStart).checked) {
        control(kReturnZToStart).checked = false;
        control(kReturnZToStart).enabled = false;
    }
}

// Fills from the binding table first, then the scan boxes, shortest number form or trimmed text,
// then the password.
void SetupDialog::fillControls() {
    MachineConfig& c = config();
    for (const FieldBinding& b : configBindings())
        showField(b, c, control(b.control));
    const ScanSettings& scan = s_.scanSettings.settings;
    for (const ScanBinding& b : scanBindings()) {
        ControlState& box = control(b.control);
        if (const auto* number = std::get_if<double ScanSettings::*>(&b.field)) {
            box.caption = formatShortest(scan.*(*number));
        } else {
            box.caption = trimmed(scan.*std::get<std::string ScanSettings::*>(b.field));
        }
    }
    // Both password boxes get the same lowercased text, so OK finds them equal unless the operator
    // edits one.
    const std::string password = [&c] {
        std::string p = c.setupPassword.text();
        for (char& ch : p)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return p;
    }();
    control(kPassword).caption = password;
    control(kPasswordAgain).caption = password;
}

// Grid events after close are dropped, like every other input.
void SetupDialog::gridSelect(int row, int column) {
    if (!closed()) toolGrid_.select(row, column);
}

void SetupDialog::gridKey(GridKey key, char character) {
    if (!closed()) toolGrid_.press(key, character);
}

void SetupDialog::resize(double scaleWidth, double scaleHeight) {
    model_.applyProportionalLayout(scaleWidth, scaleHeight);
}

// Visibility follows the record on each activation, and the diagnostics refresh after its own
// activate hook has run.
void SetupDialog::activate() {
    const MachineConfig& c = config();
    control(kCarouselButton).visible = c.serialToolchanger;
    control(kChuckButton).visible = c.toolchangerPresent;
    // The dates start at today once; the operator's own dates then stay, also when a message
    // shown from the dialog gives the window back its focus.
    if (!activatedOnce_) {
        activatedOnce_ = true;
        const CalendarTime now = s_.clock.localTime();
        const std::string today = formatReportDate({now.year, now.month, now.day});
        control(kReportStartDate).caption = today;
        control(kReportEndDate).caption = today;
    }
    s_.diagnostics.onActivate();
    showDiagnostics();
}

// Only rows with an index of 0 or more own a frame; a negative index, as the notes row has, has
// none. When several rows share an index, the last one found becomes the selected row.
void SetupDialog::showPage(int page) {
    currentPage_ = page;
    for (const SetupPage& p : kSetupPageRows)
        if (p.index >= 0) control(pageFrame(p.index)).visible = p.index == page;
    ControlState& list = control(kPageList);
    for (std::size_t row = 0; row < kSetupPageRows.size(); ++row)
        if (kSetupPageRows[row].index == page) list.selected = static_cast<int>(row);
}

// Out-of-range and disabled rows are ignored. The notes row opens its own dialog and leaves the
// current page as it was.
void SetupDialog::chooseRow(int row) {
    if (row < 0 || row >= static_cast<int>(kSetupPageRows.size())) return;
    const ControlState& list = control(kPageList);
    if (!list.items[static_cast<std::size_t>(row)].enabled) return;
    if (row == kNotesRow) {
        // The notes of the chosen program, in their own dialog over this one.
        s_.notes.openNotes();
        return;
    }
    const int page = kSetupPageRows[static_cast<std::size_t>(row)].index;
    if (page < 0) return;
    showPage(page);
    // Opening the reports page starts a read at once, with the dates shown.
    if (page == kReportsPage) startReport();
}

// Clicks on closed dialogs and on disabled or hidden controls do nothing; control kinds other than
// the three handled are ignored.
void SetupDialog::click(std::string_view name) {
    if (closed()) return;
    ControlState& c = control(name);
    if (!c.enabled || !c.visible) return;
    switch (c.kind) {
        case ControlKind::OptionButton:
            clickOption(c);
            return;
        case ControlKind::CheckBox:
            clickCheck(c);
            return;
        case ControlKind::Button:
            clickButton(name);
            return;
        default:
            return;
    }
}

// A click on an option that is already ticked changes nothing. The units options go to
// switchUnits, which sets both ticks itself.
void SetupDialog::clickOption(ControlState& option) {
    if (option.checked) return;
    if (option.name == kUnitsMillimeters || option.name == kUnitsInches) {
        switchUnits(option.name == kUnitsMillimeters);
        return;
    }
    // An option with no binding is left unticked; otherwise the clicked one is ticked and the rest
    // of its field's group is unticked.
    const FieldBinding* binding = bindingOf(option.name);
    if (binding == nullptr) return;
    for (const std::string& other : groupOf(*binding))
        control(other).checked = other == option.name;
}

// Names starting with "Diag" belong to the diagnostics page and never reach the binding table.
void SetupDialog::clickCheck(ControlState& box) {
    const std::string name = box.name;
    if (name.rfind("Diag", 0) == 0) {
        clickDiagnosticsBox(name);
        return;
    }
    const FieldBinding* binding = bindingOf(name);
    if (binding != nullptr && binding->conversion == Conversion::ExclusiveCheck) {
        // "Analog" drives the speed through the fourth encoder's lines: not with an A axis. The
        // click is refused and the form chosen before stays, so OK cannot store "none" for a
        // spindle that had a speed control.
        if (!box.checked && name == kSpindleControls[0] &&
            leadingNumber(control(kScale[4]).caption) != 0) {
            warn(kAnalogNeedsFourthEncoder, SystemIcon::Warning);
            return;
        }
        // All boxes of the group are cleared, then the clicked one gets its flipped state, so
        // clicking the ticked box leaves none ticked and OK stores 0.
        const bool tick = !box.checked;
        for (const std::string& other : groupOf(*binding))
            control(other).checked = false;
        box.checked = tick;
        return;
    }
    box.checked = !box.checked;
    if (binding != nullptr) {
        // Any edit of such a box asks for the restart question at OK, even if it is clicked back.
        if (binding->editRestarts) mustRestart_ = true;
        if (binding->clearsTouchTest) config().touchTestPassed = false;
    }
    if (name == kEncoder4Touchpad) warn(kTouchpadWarning, SystemIcon::Warning);
    // Ticking or unticking toolchanger-present sets every tool row's auto flag to match.
    if (name == kToolchangerPresent) toolGrid_.setEveryAuto(box.checked);
    // Auto-home soft limits and restore origin exclude each other: ticking one unticks the other,
    // but unticking leaves both clear.
    if (name == kAutoHomeSoftLimits && box.checked) control(kRestoreOrigin).checked = false;
    if (name == kRestoreOrigin && box.checked) control(kAutoHomeSoftLimits).checked = false;
    if (name == kReturnToStart) {
        ControlState& alsoZ = control(kReturnZToStart);
        alsoZ.enabled = box.checked;
        if (!box.checked) alsoZ.checked = false;
    }
    // At most one work-offset row can be active: ticking a row unticks every other row, and
    // unticking leaves none.
    if (indexIn(kOffsetActive, name) > 0 && box.checked)
        for (int row = kOffsetActive.first; row <= kOffsetActive.last; ++row)
            if (kOffsetActive[row] != name) control(kOffsetActive[row]).checked = false;
}

// The branches are tested in order; the four manual branches apply only while manual control
// exists, so without it those names fall through and match nothing.
void SetupDialog::clickButton(std::string_view name) {
    if (name == kOkButton) {
        ok();
    } else if (name == kCancelButton) {
        cancel();
    } else if (name == kReportRecalculate) {
        startReport();
    } else if (name == kReportProduction || name == kReportErrors) {
        showReportView(name == kReportProduction);
    } else if (s_.manual != nullptr && name == kOffsetStore) {
        // Only the row the store returns is refreshed, four axes in "##0.0000" form; an empty
        // result changes no box.
        if (const auto stored = s_.manual->storeWorkOffset())
            for (int axis = 0; axis < 4; ++axis)
                control(offsetBox(axis, stored->row)).caption =
                    formatPicture(stored->position[static_cast<std::size_t>(axis)], "##0.0000");
    } else if (s_.manual != nullptr && name == kOffsetUse) {
        // Slot 0 stays default; rows 1 to 10 are read from the boxes, with 0 where a box has no
        // leading number.
        std::array<WorkOffset, 11> rows{};
        for (int row = 1; row <= 10; ++row) {
            WorkOffset& o = rows[static_cast<std::size_t>(row)];
            for (int axis = 0; axis < 4; ++axis)
                o.position[static_cast<std::size_t>(axis)] =
                    static_cast<float>(leadingNumber(control(offsetBox(axis, row)).caption));
            o.active = control(kOffsetActive[row]).checked;
        }
        s_.manual->useWorkOffsets(rows);
    } else if (s_.manual != nullptr && name == kSoftLimitUseCurrent) {
        if (const auto soft = s_.manual->useCurrentPositionAsSoftLimits())
            for (int axis = 0; axis < 4; ++axis) {
                // An axis with scale 0 shows "0" rather than the returned limit.
                const bool present = config().axisScale[static_cast<std::size_t>(axis)] != 0;
                control("SoftLimit_" + std::to_string(axis + 1)).caption =
                    present ? formatPicture((*soft)[static_cast<std::size_t>(axis)], "0.000") : "0";
            }
    } else if (s_.manual != nullptr && name == kSoftLimitRelease) {
        s_.manual->releaseTravelLimits();
        control(kAutoHomeSoftLimits).checked = false;
    } else if (name == kChuckButton) {
        if (s_.toolOperations == nullptr) return;
        // The inputs are the chuck dialog's while it is open.
        TimerState& inputs = model_.timer(kDiagnosticsTimer);
        const bool polling = inputs.enabled;
        inputs.enabled = false;
        s_.toolOperations->chuckControl();
        inputs.enabled = polling;
    } else if (name == kCoverButton) {
        // The tests watch it: a click hides it.
        SetupCover(model_).hide();
    } else if (name == kTestProbeButton || name == kTestTouchpadButton) {
        if (s_.probeTests == nullptr) return;
        // The cover lives only for the synchronous test call, which shows and hides it.
        SetupCover cover(model_);
        if (name == kTestProbeButton) {
            s_.probeTests->testProbe(cover);
        } else {
            s_.probeTests->testTouchpad(cover);
        }
    } else if (name == kCarouselButton) {
        // The carousel dialog is laid out from the main window's scale saved at load, then shown
        // modally.
        CarouselDialog carousel(s_.serial, s_.dialogs, s_.ui);
        carousel.load(mainScaleWidth_, mainScaleHeight_);
        s_.ui.showModalWindow(carousel);
    } else if (const int test = indexIn(kSerialTestButtons, name); test >= 0) {
        // The button's index is used directly as the command index, so the test buttons must be
        // numbered 0 to 7 in kSerialTestCommands' order.
        s_.serial.sendToToolchanger(kSerialTestCommands[static_cast<std::size_t>(test)]);
    } else {
        for (std::size_t preset = 0; preset < kGainPresetButtons.size(); ++preset) {
            if (name != kGainPresetButtons[preset]) continue;
            // A preset fills 16 boxes, kp, ki, kd and il for motors 1 to 4, and needs a restart
            // just as typing them would.
            const std::array<ServoGains, 4> gains = servoGainsOf(kServoGainPresets[preset]);
            for (int motor = 1; motor <= 4; ++motor) {
                const ServoGains& g = gains[static_cast<std::size_t>(motor - 1)];
                const float values[] = {g.kp, g.ki, g.kd, g.il};
                for (int column = 0; column < 4; ++column)
                    control(gainBox(motor, column)).caption = formatShortest(values[column]);
            }
            mustRestart_ = true;
        }
    }
}

// Only enabled, editable text boxes take text, cut to their length before the binding flags are
// applied.
void SetupDialog::type(std::string_view name, std::string_view text) {
    if (closed()) return;
    ControlState& box = control(name);
    if (box.kind != ControlKind::TextBox || box.readOnly || !box.enabled) return;
    setText(box, text);
    if (const FieldBinding* binding = bindingOf(name)) {
        if (binding->editRestarts) mustRestart_ = true;
        if (binding->clearsTouchTest) config().touchTestPassed = false;
    }
    // While the spindle is set off, the speed typed is the one the spindle starts with.
    if (name == kSpindleRpm && control(kSpindleOff).checked)
        s_.spindle.currentSpindleRpm = leadingNumber(box.caption);
}

// ---- diagnostics

void SetupDialog::clickDiagnosticsBox(std::string_view name) {
    // Only output, control-register and home boxes flip a bit; the refresh then puts every box
    // back to the page's state, undoing the tick on input boxes.
    DiagnosticsPage& page = s_.diagnostics;
    if (const int bit = indexIn(kDiagOutputs, name); bit >= 0) {
        (void)page.flipBox(DiagnosticsPage::OutputGroup::Outputs, bit);
    } else if (const int reg = indexIn(kDiagCtrlReg, name); reg >= 0) {
        (void)page.flipBox(DiagnosticsPage::OutputGroup::CtrlReg, reg);
    } else if (const int home = indexIn(kDiagHome, name); home >= 0) {
        (void)page.flipBox(DiagnosticsPage::OutputGroup::Home, home);
    }
    // The input boxes only show: a click changes nothing.
    showDiagnostics();
}

void SetupDialog::showDiagnostics() {
    const DiagnosticsBoxes& b = s_.diagnostics.boxes;
    // Bits are indexed from 0 whatever numbering the control array uses; only the input boxes are
    // coloured, red when set and grey when clear.
    const auto show = [this](const ControlArray& names, const auto& bits, bool colour) {
        for (int i = names.first; i <= names.last; ++i) {
            ControlState& box = control(names[i]);
            box.checked = bits[static_cast<std::size_t>(i - names.first)];
            if (colour) box.foreground = box.checked ? 0xFF2222 : 0x808080;
        }
    };
    show(kDiagInputs, b.inputs, true);
    show(kDiagOutputs, b.outputs, false);
    show(kDiagCtrlReg, b.ctrlReg, false);
    show(kDiagCtrlInputs, b.ctrlInputs, false);
    show(kDiagHome, b.home, false);
    const char* letters[] = {"X", "Y", "Z", "A"};
    for (int row = 0; row < 4; ++row) {
        const std::string& text = b.positions[static_cast<std::size_t>(row)];
        control(kDiagPositions[row]).caption = text;
        // An axis letter is shown only beside a position that has text.
        control(kDiagPositionLetters[row]).caption = text.empty() ? "" : letters[row];
    }
}

void SetupDialog::tick(std::string_view timer) {
    if (closed()) return;
    if (timer == kDiagnosticsTimer) {
        // The page polls on every tick but is told whether it is in view, and the boxes are
        // redrawn only while it is.
        s_.diagnostics.tick(currentPage_ == kDiagnosticsPage);
        if (currentPage_ == kDiagnosticsPage) showDiagnostics();
    } else if (timer == kReportTimer) {
        // The report timer is one-shot: it is disabled before reading, so each startReport gives
        // exactly one read.
        model_.timer(kReportTimer).enabled = false;
        readReport();
    }
}

// ---- reports

void SetupDialog::startReport() {
    // The read happens on the next report-timer tick, after the notice is set visible.
    control(kReadingNotice).visible = true;
    model_.timer(kReportTimer).enabled = true;
}

void SetupDialog::readReport() {
    ControlState& program = control(kReportNcFile);
    // The normalised program filter is written back so the box shows what was used.
    program.caption = normalisedProgramFilter(program.caption);
    ControlState& startBox = control(kReportStartDate);
    ControlState& endBox = control(kReportEndDate);
    const auto from = parseReportDate(startBox.caption);
    const auto to = parseReportDate(endBox.caption);
    // On a bad date the notice is hidden, a warning is shown, and the lists and totals keep their
    // earlier content.
    if (!from || !to) {
        control(kReadingNotice).visible = false;
        warn(kInvalidDate, SystemIcon::Warning);
        return;
    }
    // Valid dates are rewritten in the report's own format.
    startBox.caption = formatReportDate(*from);
    endBox.caption = formatReportDate(*to);

    const ProductionReport report =
        readProductionReportFile(s_.log.filePath(), *from, *to, program.caption);
    auto fill = [](ControlState& list, const std::vector<std::string>& lines) {
        list.items.clear();
        list.items.reserve(lines.size());
        for (const std::string& line : lines)
            list.items.push_back({line, true});
        // An empty list gets -1, so nothing is selected.
        list.selected = static_cast<int>(lines.size()) - 1;  // the newest lines in view
        // The revision is bumped so the view knows the items were replaced.
        ++list.itemsRevision;
    };
    fill(control(kProductionList), report.production);
    fill(control(kErrorList), report.errors);
    control(kJobsCompleted).caption = std::to_string(report.completedRuns);
    control(kJobsAborted).caption = std::to_string(report.abortedRuns);
    control(kRunTimeCompleted).caption = formatRunTime(report.completedSeconds);
    control(kRunTimeAborted).caption = formatRunTime(report.abortedSeconds);
    control(kReadingNotice).visible = false;
}

// The production list, its parameters and its totals show together; the error list shows alone.
void SetupDialog::showReportView(bool production) {
    control(kProductionList).visible = production;
    control(kReportParameters).visible = production;
    control(kReportTotals).visible = production;
    control(kErrorList).visible = !production;
}

// ---- units, OK and Cancel

void SetupDialog::switchUnits(bool toMetric) {
    // Cancel is the default; refusing restores both ticks from the record, and accepting swaps the
    // unit records and ends without taking any field.
    const SystemAnswer answer = s_.ui.systemMessageBox(
        {.title = s_.dialogs.identity().title,
         .text = std::string(toMetric ? "Switch to Millimeters?" : "Switch to Inches?") +
                 "\r\nThis change will require the program to immediately exit.",
         .icon = SystemIcon::Question,
         .buttons = SystemButtons::OkCancel,
         .defaultAnswer = SystemAnswer::Cancel});
    if (answer != SystemAnswer::Ok) {
        control(kUnitsMillimeters).checked = config().metricUnits;
        control(kUnitsInches).checked = !config().metricUnits;
        return;
    }
    control(kUnitsMillimeters).checked = toMetric;
    control(kUnitsInches).checked = !toMetric;
    s_.configStore.swapUnitRecords();
    close(SetupOutcome::EndForUnitSwitch);
}

// The scan file is written first and its failure only warns; the configuration steps below still
// run.
void SetupDialog::ok() {
    // 1: the scan settings file.
    ScanSettings scan = s_.scanSettings.settings;
    for (const ScanBinding& b : scanBindings()) {
        const ControlState& box = control(b.control);
        if (const auto* number = std::get_if<double ScanSettings::*>(&b.field)) {
            scan.*(*number) = leadingNumber(box.caption);
        } else {
            scan.*std::get<std::string ScanSettings::*>(b.field) = trimmed(box.caption);
        }
    }
    if (const Outcome saved = s_.scanSettings.saveScanSettings(scan); saved.failed())
        warn("The scan settings could not be saved: " + saved.reason(), SystemIcon::Warning);

    // 2 and 4: every field but those that wait for the restart.
    MachineConfig& c = config();
    // Kept whole so an implausible result can put every field back.
    const MachineConfig before = c;
    TakeContext context;
    context.minRpmBefore = c.spindle.minRpm;
    // Rotary flags come from the dialog for the first four axes and from the record for the rest,
    // and they are needed before LinearHome and RotaryHome are taken.
    for (std::size_t axis = 0; axis < kAxisEntries; ++axis)
        context.rotary[axis] =
            axis < 4 ? control(kRotary[static_cast<int>(axis) + 1]).checked : c.rotaryAxis[axis];
    for (const FieldBinding& b : configBindings())
        if (!b.restartOnly) takeField(b, control(b.control), c, context);
    // Every axis entry from index 4 up loses its scale.
    for (std::size_t axis = 4; axis < kAxisEntries; ++axis)
        c.axisScale[axis] = 0;
    toolGrid_.writeBack(c);

    // 3: the password is kept unless both entries agree.
    const std::string password = trimmed(control(kPassword).caption);
    if (password != trimmed(control(kPasswordAgain).caption)) {
        warn(kPasswordMismatch, SystemIcon::Warning);
    } else {
        std::string lower = password;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        c.setupPassword.assign(lower);
    }

    // 6: settings the running program cannot take over end it, if the operator agrees.
    if (mustRestart_) {
        const SystemAnswer answer = s_.ui.systemMessageBox({.title = s_.dialogs.identity().title,
                                                            .text = kRestartQuestion,
                                                            .icon = SystemIcon::Information,
                                                            .buttons = SystemButtons::OkCancel,
                                                            .defaultAnswer = SystemAnswer::Ok});
        if (answer == SystemAnswer::Ok) {
            // The running hardware settings are saved before the restart-only fields overwrite
            // them.
            const std::int16_t baseAddress = c.baseAddress;
            const bool plugAndPlay = c.plugAndPlay;
            const bool toolchangerPresent = c.toolchangerPresent;
            for (const FieldBinding& b : configBindings())
                if (b.restartOnly) takeField(b, control(b.control), c, context);
            // When refused, the dialog stays open and mustRestart_ stays set, so the next OK asks
            // again.
            if (refusedAsImplausible(before)) return;
            s_.configStore.saveConfig();
            // Until it ends, the program goes on with the hardware it started with.
            c.baseAddress = baseAddress;
            c.plugAndPlay = plugAndPlay;
            c.toolchangerPresent = toolchangerPresent;
            close(SetupOutcome::EndForRestart);
            return;
        }
    }

    // 7
    if (refusedAsImplausible(before)) return;
    s_.configStore.saveConfig();
    // Loading after saving makes memory hold what the file gives back.
    s_.configStore.loadConfig();
    close(SetupOutcome::Applied);
}

// Checks a copy after the load fixups, as the next start would see it; only the first finding is
// shown.
bool SetupDialog::refusedAsImplausible(const MachineConfig& before) {
    // The next start refuses a record no machine can have; never save one. The fields go back
    // to what they were and the dialog stays open on the operator's entries.
    MachineConfig loaded = config();
    applyLoadFixups(loaded);
    const std::vector<ImplausibleValue> found = findImplausibleValues(loaded);
    if (found.empty()) return false;
    // The whole record returns to its state before OK, including fields that passed.
    config() = before;
    warn(std::string(kImplausibleSetting) + found.front().describe(), SystemIcon::Warning);
    return true;
}

void SetupDialog::cancel() {
    close(SetupOutcome::Cancelled);
}

// Every timer stops, and closed() then makes every event handler return early.
void SetupDialog::close(SetupOutcome outcome) {
    outcome_ = outcome;
    model_.closed = true;
    for (TimerState& t : model_.timers)
        t.enabled = false;
}

// Modal, with OK only; the answer is discarded.
void SetupDialog::warn(const std::string& text, SystemIcon icon) {
    (void)s_.ui.systemMessageBox({.title = s_.dialogs.identity().title,
                                  .text = text,
                                  .icon = icon,
                                  .buttons = SystemButtons::Ok,
                                  .defaultAnswer = SystemAnswer::Ok});
}

}  // namespace vantor
