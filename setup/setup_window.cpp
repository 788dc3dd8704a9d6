/*
 * Builds the setup window's control model in design twips. The SetupWindowModel constructor adds
 * the page list, with one item per kSetupPageRows row, and OK and Cancel below it. It then calls
 * one build function per page. Each page is a hidden frame named by pageFrame, and a Builder
 * places controls in it or in nested frames, naming a box's caption label after the box. A
 * full-window cover button is added last, and two named timers are registered; the dialog finds
 * controls by name and timers through timer().
 */
#include "setup/setup_window.h"

#include <stdexcept>

#include "config/machine_presets.h"

namespace vantor {

namespace setupctl {

// Names a servo gain box from motor and column, e.g. motor 2, column 0 gives "Gain_2_" followed by
// kGainColumns[0]. buildServo creates the boxes under exactly these names, so column must index
// kGainColumns.
std::string gainBox(int motor, int column) {
    return "Gain_" + std::to_string(motor) + "_" +
           std::string(kGainColumns[static_cast<std::size_t>(column)]);
}

}  // namespace setupctl

// Page frames are "Page0", "Page1" and so on; page() creates each frame under this name, and the
// page's controls carry it as their parent.
std::string pageFrame(int page) {
    return "Page" + std::to_string(page);
}

namespace {

using namespace setupctl;

// Twips: the list on the left, the pages beside it, OK and Cancel under the list.
constexpr double kListLeft = 60;
constexpr double kListTop = 60;
constexpr double kListWidth = 1800;
// Pages start 180 twips past the list's width: the list runs from 60 to 1860, so pages begin at
// 1980, leaving a 120-twip gap, and span the rest of the design width less a 60 margin.
constexpr double kPageLeft = kListWidth + 180;
constexpr double kPageTop = 60;
constexpr double kPageWidth = kSetupDesignWidth - kPageLeft - 60;
// With the page top at 60, this height leaves the same 60 twips free below the page.
constexpr double kPageHeight = kSetupDesignHeight - 120;

constexpr double kBoxHeight = 285;
constexpr double kCheckHeight = 255;
constexpr double kRow = 345;  // from one row of boxes to the next
constexpr double kButtonHeight = 375;
constexpr double kFirstRow = 330;  // below a frame's caption

// Places the controls of one container; names of labels that only caption a box are the box's
// name with "Label" in front.
class Builder {
  public:
    // Keeps a reference to the model, so a Builder must not outlive it; every control it adds is
    // filed under parent_.
    Builder(WindowModel& model, std::string parent) : model_(model), parent_(std::move(parent)) {}

    // Controls added through the returned builder get the named frame as parent; the frame itself
    // must already have been added, as each caller does just before.
    Builder inside(std::string_view frame) const { return Builder(model_, std::string(frame)); }

    // Every helper below funnels into this, and the returned reference lets callers set alignment,
    // colours or flags right after placing.
    ControlState& add(ControlKind kind, std::string_view name, std::string_view caption, Rect at) {
        return model_.add({.name = std::string(name),
                           .kind = kind,
                           .parent = parent_,
                           .design = at,
                           .caption = std::string(caption)});
    }
    ControlState& label(std::string_view name, std::string_view caption, Rect at) {
        return add(ControlKind::Label, name, caption, at);
    }
    // Text boxes get a white background; maxLength is stored as given, 0 when the caller passes
    // none.
    ControlState& box(std::string_view name, Rect at, int maxLength = 0) {
        ControlState& c = add(ControlKind::TextBox, name, "", at);
        c.background = kWhite;
        c.maxLength = maxLength;
        return c;
    }
    ControlState& check(std::string_view name, std::string_view caption, Rect at) {
        return add(ControlKind::CheckBox, name, caption, at);
    }
    ControlState& option(std::string_view name, std::string_view caption, Rect at) {
        return add(ControlKind::OptionButton, name, caption, at);
    }
    ControlState& button(std::string_view name, std::string_view caption, Rect at) {
        return add(ControlKind::Button, name, caption, at);
    }
    ControlState& frame(std::string_view name, std::string_view caption, Rect at) {
        return add(ControlKind::Frame, name, caption, at);
    }
    // A caption and its box on one row: the caption right-aligned before the box.
    ControlState& field(std::string_view name, std::string_view caption, double left, double top,
                        double captionWidth, double boxWidth, int maxLength = 0) {
        // The label is 60 narrower than captionWidth and sits 30 lower and shorter than the box.
        // For example, left 120, top 330 and captionWidth 1300 put the label at x 120, y 360,
        // width 1240, and the box at x 1420.
        ControlState& l = label("Label" + std::string(name), caption,
                                {left, top + 30, captionWidth - 60, kBoxHeight - 30});
        l.align = TextAlign::Right;
        // Returns the box, not the label, so chained settings such as readOnly or secret land on
        // the text box.
        return box(name, {left + captionWidth, top, boxWidth, kBoxHeight}, maxLength);
    }

  private:
    WindowModel& model_;
    std::string parent_;
};

Builder page(WindowModel& model, int index, std::string_view caption) {
    // Every page frame is added at the same rectangle beside the list and starts hidden, so the
    // pages overlap one another.
    ControlState& frame = model.add({.name = pageFrame(index),
                                     .kind = ControlKind::Frame,
                                     .design = {kPageLeft, kPageTop, kPageWidth, kPageHeight},
                                     .caption = std::string(caption)});
    frame.visible = false;
    return Builder(model, frame.name);
}

// Finds the caption by the row's page index, not by its position in kSetupPageRows. An index with
// no row throws, so a new page needs its row before its build function runs.
std::string_view captionOf(int index) {
    for (const SetupPage& p : kSetupPageRows)
        if (p.index == index) return p.caption;
    throw std::out_of_range("no setup page " + std::to_string(index));
}

void buildOptions(WindowModel& m) {
    Builder p = page(m, 0, captionOf(0));
    p.field("JogSpeed", "Jog Speed", 120, kFirstRow, 1300, 900);
    p.field("JogAccel", "Jog Accel", 120, kFirstRow + kRow, 1300, 900);

    p.frame("ScanFrame", "3D Scan Parameters", {120, 1140, 4200, 3900});
    Builder scan = p.inside("ScanFrame");
    // Seven fields stacked from kFirstRow one kRow apart; top keeps running after the loop so the
    // axis fields continue below them.
    const char* numbers[][2] = {
        {"ScanAxis1Size", "Axis 1 Size"},   {"ScanAxis2Size", "Axis 2 Size"},
        {"ScanAxis3Limit", "Axis 3 Limit"}, {"ScanAxis1Step", "Axis 1 Step"},
        {"ScanAxis2Step", "Axis 2 Step"},   {"ScanSpeed", "Scan Speed"},
        {"ScanAccel", "Scan Accel"}};
    double top = kFirstRow;
    for (const auto& n : numbers) {
        scan.field(n[0], n[1], 60, top, 1300, 900);
        top += kRow;
    }
    // These default notes line up with the sixth and seventh rows, Scan Speed and Scan Accel,
    // offset 30 like field labels.
    scan.label("ScanSpeedDefault", "Default:  40", {2400, kFirstRow + 5 * kRow + 30, 1500, 255});
    scan.label("ScanAccelDefault", "Default:  10", {2400, kFirstRow + 6 * kRow + 30, 1500, 255});
    for (int axis = 1; axis <= 3; ++axis) {
        const std::string n = std::to_string(axis);
        // One-character boxes for the three scan axes; after seven rows, Scan Axis 1 sits at 330 +
        // 7 * 345 = 2745.
        scan.field("ScanAxis" + n, "Scan Axis " + n, 60, top, 1300, 450, 1);
        top += kRow;
    }

    // Kept on the page but not shown to the operator: the probe and cutter diameters (the scans
    // do not use them), and the speeds and spindle settings the main window sets.
    ControlState& more = p.frame("OptionsMore", "", {4440, 120, 2100, 5800});
    // Only the frame is marked hidden; the controls inside keep their own visibility and stay in
    // the model under their names.
    more.visible = false;
    Builder h = p.inside("OptionsMore");
    h.field("ProbeDiam", "Probe Diam", 60, 240, 1000, 900);
    h.field("CutterDiam", "Cutter Diam", 60, 240 + kRow, 1000, 900);
    h.option("OverrideSpeeds", "Override Speeds", {60, 1000, 2000, kCheckHeight});
    h.option("ProgrammedSpeeds", "Programmed Speeds", {60, 1300, 2000, kCheckHeight});
    h.field("PlungeSpeed", "Plunge Speed", 60, 1700, 1000, 900);
    h.field("CutSpeed", "Cut Speed", 60, 1700 + kRow, 1000, 900);
    // The three spindle options share one row at 2600, placed left to right with kSpindleOff,
    // kSpindleOn and kSpindleAuto as names.
    h.option(kSpindleOff, "Off", {60, 2600, 600, kCheckHeight});
    h.option(kSpindleOn, "On", {700, 2600, 600, kCheckHeight});
    h.option(kSpindleAuto, "Auto", {1340, 2600, 700, kCheckHeight});
    h.field(kSpindleRpm, "RPM", 60, 2950, 1000, 900);
    h.field("SpindleDelay", "Delay", 60, 2950 + kRow, 1000, 900);
}

void buildWorkOffsets(WindowModel& m) {
    Builder p = page(m, 1, captionOf(1));
    // Column positions for X, Y, Z and A: each box is 840 wide and the columns are 900 apart,
    // leaving 60 between boxes.
    const double columns[] = {600, 1500, 2400, 3300};
    const char* letters[] = {"X", "Y", "Z", "A"};
    for (int c = 0; c < 4; ++c) {
        ControlState& h = p.label(std::string("OffsetHead") + letters[c], letters[c],
                                  {columns[c], 300, 840, 255});
        h.align = TextAlign::Centre;
    }
    p.label("OffsetHeadActive", "Active", {4200, 300, 700, 255}).align = TextAlign::Centre;
    p.label("OffsetHeadName", "Name", {4960, 300, 1500, 255}).align = TextAlign::Centre;
    // Ten offset rows, 390 apart from 600. Row 10 starts at 600 + 9 * 390 = 4110 and ends above
    // the mode frame at 4560.
    for (int row = 1; row <= 10; ++row) {
        const double top = 600 + (row - 1) * 390;
        const std::string n = std::to_string(row);
        p.label("OffsetRow_" + n, n, {120, top + 30, 400, 255}).align = TextAlign::Right;
        for (int c = 0; c < 4; ++c)
            p.box(std::string("Offset") + letters[c] + "_" + n, {columns[c], top, 840, kBoxHeight});
        // kOffsetActive is indexed by the row number itself, 1 to 10, not from 0.
        p.check(kOffsetActive[row], "", {4450, top + 15, 300, kCheckHeight});
        p.box("OffsetName_" + n, {4960, top, 1500, kBoxHeight}, 20);
    }
    p.frame("OffsetModeFrame", "", {600, 4560, 2400, 480});
    Builder mode = p.inside("OffsetModeFrame");
    mode.option("OffsetAuto", "Auto", {120, 150, 900, kCheckHeight});
    mode.option("OffsetManual", "Manual", {1200, 150, 1100, kCheckHeight});
    p.button(kOffsetStore, "&Store", {3300, 4620, 1100, kButtonHeight});
    ControlState& use = p.button(kOffsetUse, "&Use", {4560, 4620, 1100, kButtonHeight});
    use.toolTip = "Apply Offsets Now";
}

void buildAdvanced(WindowModel& m) {
    Builder p = page(m, 2, captionOf(2));
    p.frame("TraceFrame", "2D Scan Advanced Parameters", {120, 300, 6380, 1900});
    Builder t = p.inside("TraceFrame");
    t.field("TraceStepover", "2D Scan Stepover.  Default = 0.01", 60, kFirstRow, 3300, 900);
    t.field("TraceSpeed", "2D Scan Speed.  Default = 100", 60, kFirstRow + kRow, 3300, 900);
    t.field("TraceAccel", "2D Scan Accel.  Default = 10", 60, kFirstRow + 2 * kRow, 3300, 900);
    ControlState& warning =
        t.label("TraceWarning",
                "Changing these setting can lead to unexpected results and permanent damage to the "
                "touch probe!",
                {120, kFirstRow + 3 * kRow + 60, 6100, 420});
    warning.foreground = 0xC00000;
    warning.bold = true;
    warning.wordWrap = true;
    // Both fields use a 3360-wide caption, so their boxes line up at x 3480 and end at 4080.
    p.field("RemoteBoxMode", "Remote Start-Stop Box Mode", 120, 2400, 3360, 600);
    p.field(kProbeTimeout, "Timeout:", 120, 2400 + kRow, 3360, 600);
    // The unit text starts 60 past the Timeout box's right edge at 4080 and wraps within its 480
    // height.
    p.label("ProbeTimeoutUnit", "seconds the 3D scan waits for the probe to come free",
            {4140, 2400 + kRow - 30, 2400, 480})
        .wordWrap = true;

    // Options this machine family keeps away from the operator: built and carried through OK.
    ControlState& more = p.frame("AdvancedMore", "", {120, 3300, 6380, 2600});
    more.visible = false;
    Builder h = p.inside("AdvancedMore");
    h.check(kReturnToStart, "Return to start position after run", {60, 120, 3000, kCheckHeight});
    h.check(kReturnZToStart, "Also return Z to start pos", {300, 400, 2800, kCheckHeight});
    h.check("DefaultJogContinuous", "Default to Jog Continuous", {60, 680, 3000, kCheckHeight});
    h.field("DefaultJogStep", "Default Jog Step Size", 60, 960, 2000, 800);
    // Doubled ampersands show a literal & in the caption, where a single one marks the access key,
    // as in "&Store".
    h.check(kAutoHomeSoftLimits, "Auto Home && use Soft Limits", {60, 1340, 3000, kCheckHeight});
    h.check(kRestoreOrigin, "Restore Origin && Home after restart", {60, 1620, 3000, kCheckHeight});
    for (int motor = 1; motor <= 4; ++motor) {
        const std::string n = std::to_string(motor);
        // Soft limits for M1 to M4 form a column at x 3200, one kRow apart from 120.
        h.field("SoftLimit_" + n, "M" + n, 3200, 120 + (motor - 1) * kRow, 500, 900);
    }
    h.button(kSoftLimitUseCurrent, "Use Current Pos", {3300, 1560, 1500, kButtonHeight});
    h.button(kSoftLimitRelease, "Release Limits", {4860, 1560, 1400, kButtonHeight});
    h.label("BacklashCaption", "Backlash Comp (pulses)", {60, 2040, 2000, 255});
    // Backlash boxes exist for M1, M2 and M4 only, side by side on one row.
    h.field("BacklashM1", "M1", 1900, 2000, 450, 600);
    h.field("BacklashM2", "M2", 3000, 2000, 450, 600);
    h.field("BacklashM4", "M4", 4100, 2000, 450, 600);
}

void buildTools(WindowModel& m) {
    Builder p = page(m, 3, captionOf(3));
    // The tool grid (Gr1) of the toolchanger fills this area.
    ControlState& grid = p.add(ControlKind::Panel, kToolGridArea, "", {120, 300, 6380, 4900});
    grid.background = kWhite;
    p.check("PauseManual", "Pause for Manual Changes", {120, 5400, 2800, kCheckHeight});
    p.button(kCarouselButton, "Tool Carousel Config", {4400, 5340, 2100, kButtonHeight});
}

void buildReports(WindowModel& m) {
    Builder p = page(m, kReportsPage, captionOf(kReportsPage));
    p.frame(kReportParameters, "Parameters", {120, 270, 2500, 1680});
    Builder params = p.inside(kReportParameters);
    params.field(kReportStartDate, "Start date", 30, 270, 900, 1400);
    params.field(kReportEndDate, "End date", 30, 270 + kRow, 900, 1400);
    // The NC file box takes up to 200 characters; the date boxes have no limit.
    params.field(kReportNcFile, "NC File", 30, 270 + 2 * kRow, 900, 1400, 200);
    params.button(kReportRecalculate, "Recalculate", {930, 1290, 1400, 330});

    p.frame(kReportTotals, "Totals", {2700, 270, 3800, 1680});
    Builder totals = p.inside(kReportTotals);
    const std::string_view boxes[][2] = {{kJobsCompleted, "Jobs completed"},
                                         {kJobsAborted, "Jobs aborted"},
                                         {kRunTimeCompleted, "Run time, completed parts"},
                                         {kRunTimeAborted, "Run time, incomplete parts"}};
    // The totals fields start at the frame's left edge with a 2600 caption, so their read-only
    // boxes sit at x 2600, 1100 wide.
    double top = 270;
    for (const auto& b : boxes) {
        totals.field(b[0], b[1], 0, top, 2600, 1100).readOnly = true;
        top += kRow;
    }
    // Spans exactly the totals boxes' column (x 2600, width 1100) and sits above the first row at
    // 270, serving as the column heading for the times.
    totals.label("TimesUnit", "hh:mm:ss", {2600, 40, 1100, 220}).align = TextAlign::Centre;

    p.button(kReportProduction, "Production", {120, 2040, 1300, 330});
    p.button(kReportErrors, "Errors", {1500, 2040, 1300, 330});
    // Both lists fill the same rectangle, ending 120 twips above the page's bottom; the error list
    // starts hidden, so one list shows at a time.
    ControlState& production = p.add(ControlKind::ListBox, kProductionList, "",
                                     {120, 2460, 6380, kPageHeight - 2460 - 120});
    production.fixedPitch = true;
    production.background = kWhite;
    ControlState& errors =
        p.add(ControlKind::ListBox, kErrorList, "", {120, 2460, 6380, kPageHeight - 2460 - 120});
    errors.fixedPitch = true;
    errors.background = kWhite;
    errors.visible = false;
    // Added after the lists so it lies over them, like the cover button added last; it starts
    // hidden.
    ControlState& notice =
        p.button(kReadingNotice, "Reading log.  Please wait.", {1700, 3400, 3200, 600});
    notice.background = kYellow;
    notice.bold = true;
    notice.visible = false;
}

void buildSystem(WindowModel& m) {
    Builder p = page(m, 5, captionOf(5));
    p.frame("UnitsFrame", "System Units", {120, 300, 2600, 1020});
    Builder units = p.inside("UnitsFrame");
    units.option(kUnitsInches, "Inches", {180, 330, 2000, kCheckHeight});
    units.option(kUnitsMillimeters, "Millimeters", {180, 650, 2000, kCheckHeight});
    p.field("XYOrientation", "X/Y Orientation", 3000, 480, 1500, 600);
    for (int motor = 1; motor <= 4; ++motor) {
        const std::string n = std::to_string(motor);
        // Motor rows are 420 apart from 1620, so M4's row starts at 1620 + 3 * 420 = 2880.
        const double top = 1620 + (motor - 1) * 420;
        // kScale and kRotary are indexed by motor number, 1 to 4.
        p.field(kScale[motor], "M" + n + " Scale", 120, top, 1200, 1200);
        p.check(kRotary[motor], "Rotary", {2760, top + 15, 1200, kCheckHeight});
    }
}

// Captions of the diagnostics boxes, by register bit.
constexpr std::array<std::string_view, 16> kInputNames{
    "no tool", "drawbar not down", "drawbar not up", "spindle stopped",
    "Input 4", "tool cover open",  "Input 6",        "Input 7",
    "PROBE",   "Input 0",          "Input 0",        "Remote Stop",
    "Input 0", "Touchpad",         "Input 0",        "Remote Start"};
// Like kInputNames, these are used by position: boxColumn pairs captions[i] with names[first + i].
constexpr std::array<std::string_view, 8> kCtrlInputNames{
    "power disabled",  "door closed", "door locked",   "inverter stopped",
    "inverter status", "brake",       "touchpad jack", "Input 7"};
constexpr std::array<std::string_view, 8> kHomeNames{
    "Home 1", "Home 2", "Home 3", "Home 4 (Rmt Stop) (Touchpad)",
    "OT1",    "OT2",    "OT3",    "OT4 (Rmt Start)"};
constexpr std::array<std::string_view, 8> kOutputNames{
    "coolant",      "cone cleaner", "chuck",       "safety slide",
    "spindle swap", "speed con 1",  "speed con 2", "speed con 3"};
constexpr std::array<std::string_view, 8> kCtrlRegNames{
    "enable momen.", "enable const", "brake release", "spindle",
    "not used",      "KR coolant",   "lock solenoid", "not used"};
constexpr std::array<std::string_view, 8> kSerialTestCaptions{
    "chuck open", "chuck close", "safety extend", "safety retract",
    "clean on",   "clean off",   "cool on",       "cool off"};

// Adds count check boxes down a column, 240 apart from 240, each 225 high in a 7.5 design font.
// With eight boxes, the last ends at 1920 + 225 = 2145, inside the 2220-high frames. captions
// needs count entries, and names needs entries up to first + count.
void boxColumn(Builder& b, const ControlArray& names, int first, std::size_t count,
               const std::string_view* captions, double left, double width) {
    for (std::size_t i = 0; i < count; ++i)
        b.check(names[first + static_cast<int>(i)], captions[i],
                {left, 240 + static_cast<double>(i) * 240, width, 225})
            .designFontSize = 7.5;
}

void buildDiagnostics(WindowModel& m) {
    Builder p = page(m, kDiagnosticsPage, captionOf(kDiagnosticsPage));
    p.frame("DiagInputsFrame", "Inputs", {90, 240, 3340, 2220});
    Builder in = p.inside("DiagInputsFrame");
    // The sixteen inputs split into two columns of eight. The second column takes names from index
    // 8 and captions from kInputNames.data() + 8, so each box's name and caption stay paired.
    boxColumn(in, kDiagInputs, 0, 8, kInputNames.data(), 60, 1640);
    boxColumn(in, kDiagInputs, 8, 8, kInputNames.data() + 8, 1720, 1580);
    p.frame("DiagOutputsFrame", "Outputs", {3470, 240, 1480, 2220});
    Builder out = p.inside("DiagOutputsFrame");
    boxColumn(out, kDiagOutputs, 0, 8, kOutputNames.data(), 60, 1400);
    p.frame("DiagCtrlRegFrame", "CtrlReg", {4990, 240, 1560, 2220});
    Builder reg = p.inside("DiagCtrlRegFrame");
    boxColumn(reg, kDiagCtrlReg, 0, 8, kCtrlRegNames.data(), 60, 1480);

    p.frame("DiagCtrlInputsFrame", "Ctrl Inputs", {90, 2520, 1800, 2220});
    Builder ctrl = p.inside("DiagCtrlInputsFrame");
    boxColumn(ctrl, kDiagCtrlInputs, 0, 8, kCtrlInputNames.data(), 60, 1700);
    p.frame("DiagHomeFrame", "Home", {1930, 2520, 2900, 2220});
    Builder home = p.inside("DiagHomeFrame");
    boxColumn(home, kDiagHome, 0, 8, kHomeNames.data(), 60, 2800);
    p.frame("DiagPositionFrame", "Position", {4870, 2520, 1680, 1320});
    Builder pos = p.inside("DiagPositionFrame");
    // Four rows of a letter label and a right-aligned value label, 255 apart; both start with
    // empty captions.
    for (int row = 0; row < 4; ++row) {
        pos.label(kDiagPositionLetters[row], "", {90, 240 + row * 255.0, 300, 240});
        ControlState& value =
            pos.label(kDiagPositions[row], "", {400, 240 + row * 255.0, 1180, 240});
        value.align = TextAlign::Right;
    }
    p.button(kChuckButton, "Chuck", {4870, 3960, 1680, kButtonHeight});
    p.button(kTestProbeButton, "Test Probe", {4870, 4380, 1680, kButtonHeight});

    p.frame(kSerialTestFrame, "Serial TC", {90, 4800, 6460, 1150});
    Builder serial = p.inside(kSerialTestFrame);
    // Eight buttons in two rows of four: i % 4 picks a column 1600 apart, and i / 4 a row 420
    // apart. For example, i = 5 lands at x 1660, y 680.
    for (int i = 0; i < 8; ++i)
        serial.button(kSerialTestButtons[i], kSerialTestCaptions[static_cast<std::size_t>(i)],
                      {60 + (i % 4) * 1600.0, 260 + (i / 4) * 420.0, 1540, 360});
}

void buildHardware(WindowModel& m) {
    Builder p = page(m, 9, captionOf(9));
    const double left = 180;
    p.check(kToolchangerPresent, "Automatic Toolchanger Present", {left, 330, 3600, kCheckHeight});
    p.check("SerialToolchanger", "Toolchange controller on COM port",
            {left, 330 + kRow, 3400, kCheckHeight});
    // Each COM port box sits at the end of its check box's row, 15 higher, and takes two
    // characters.
    p.box("ToolchangerComPort", {left + 3450, 330 + kRow - 15, 450, kBoxHeight}, 2);
    p.check("SerialIo", "Serial IO controller on COM port",
            {left, 330 + 2 * kRow, 3400, kCheckHeight});
    p.box("IoComPort", {left + 3450, 330 + 2 * kRow - 15, 450, kBoxHeight}, 2);
    p.check(kHskToolchanger, "HSK Toolchanger", {left, 330 + 3 * kRow, 3600, kCheckHeight});
    p.check(kIgnoreToolSensor, "Ignore Toolchanger Tool Sensor",
            {left, 330 + 4 * kRow, 3600, kCheckHeight});
    p.check("KernelPriorityNT", "Kernel Priority in NT",
            {left, 330 + 5 * kRow, 3600, kCheckHeight});
    p.check("KernelPriorityJog", "Kernel Priority for Jog",
            {left, 330 + 6 * kRow, 3600, kCheckHeight});
    // The 60 added to top leaves extra space above Base Address, whose box takes four characters;
    // Plug and Play keeps the same offset.
    p.field("BaseAddress", "Base Address", left, 330 + 7 * kRow + 60, 1300, 900, 4);
    p.check("PlugAndPlay", "Plug and Play", {left, 330 + 8 * kRow + 60, 3600, kCheckHeight});

    p.frame("RemoteLegendFrame", "Remote Start-Stop Box Mode", {120, 3900, 6380, 1800});
    Builder legend = p.inside("RemoteLegendFrame");
    // The legend label is created with an empty caption.
    legend.label("RemoteLegend", "", {180, 300, 6100, 1400});
}

void buildSoftware(WindowModel& m) {
    Builder p = page(m, 10, captionOf(10));
    const double left = 180;
    p.check("AllowFeedOverride", "Allow Feed Override", {left, 330, 3000, kCheckHeight});
    p.check("PauseRetractRelative", "Pause Retract Relative",
            {left, 330 + kRow, 2600, kCheckHeight});
    p.field("PauseRetractDistance", "Distance", left + 2600, 330 + kRow - 15, 900, 800);
    p.check("Plots", "Plots", {left, 330 + 2 * kRow, 3000, kCheckHeight});
    p.check("DisableLogging", "Disable Logging", {left, 330 + 3 * kRow, 3000, kCheckHeight});
    // secret is set on the returned box, not its caption label; both password boxes take up to 20
    // characters.
    p.field(kPassword, "Password", left, 330 + 4 * kRow + 60, 1300, 1800, 20).secret = true;
    p.field(kPasswordAgain, "Re-enter", left, 330 + 5 * kRow + 60, 1300, 1800, 20).secret = true;
    p.field("AuxLabel", "Aux IO Label", left, 330 + 6 * kRow + 120, 1300, 1200, 8);
    p.check("DoorInterlock", "Use KR door interlock", {left, 330 + 8 * kRow, 4000, kCheckHeight});
    p.check("MoveToOrigin", "Move to origin before run",
            {left, 330 + 9 * kRow, 4000, kCheckHeight});
    p.check("CycleCoolant", "Cycle coolant/aux output for pauses",
            {left, 330 + 10 * kRow, 4000, kCheckHeight});
    p.check("LinearGoto", "Linear GoTo moves in Jog", {left, 330 + 11 * kRow, 4000, kCheckHeight});
}

void buildToolchanger(WindowModel& m) {
    Builder p = page(m, 11, captionOf(11));
    // Three motor columns 1020 apart from 2100, each with a heading, an exit distance box and an
    // approach box one kRow lower.
    for (int motor = 1; motor <= 3; ++motor) {
        const std::string n = std::to_string(motor);
        ControlState& head =
            p.label("ToolchangerHead_" + n, "M" + n, {2100 + (motor - 1) * 1020.0, 360, 960, 255});
        head.align = TextAlign::Centre;
        p.box("ExitDistance_" + n, {2100 + (motor - 1) * 1020.0, 660, 960, kBoxHeight});
        p.box("Approach_" + n, {2100 + (motor - 1) * 1020.0, 660 + kRow, 960, kBoxHeight});
    }
    // The row captions are added once after the loop and span 120 to 2040, ending 60 short of the
    // first column.
    p.label("LabelExitDistance", "Exit Distance", {120, 690, 1920, 255}).align = TextAlign::Right;
    p.label("LabelApproach", "Approach Clearance", {120, 690 + kRow, 1920, 255}).align =
        TextAlign::Right;
    p.field("CarouselAccel", "Carousel Accel", 120, 1800, 1980, 1200);
    p.field("CarouselSpeed", "Carousel Speed", 120, 1800 + kRow, 1980, 1200);
}

void buildServo(WindowModel& m) {
    Builder p = page(m, 12, captionOf(12));
    // Column headings are named and captioned from kGainColumns, matching the columns gainBox uses
    // for the boxes.
    for (int column = 0; column < 4; ++column) {
        ControlState& head =
            p.label("GainHead_" + std::string(kGainColumns[static_cast<std::size_t>(column)]),
                    kGainColumns[static_cast<std::size_t>(column)],
                    {1500 + column * 1140.0, 360, 1080, 255});
        head.align = TextAlign::Centre;
    }
    for (int motor = 1; motor <= 4; ++motor) {
        // Motor rows are 420 apart from 660, so M4's boxes start at 1920.
        const double top = 660 + (motor - 1) * 420;
        p.label("GainRow_" + std::to_string(motor), "M" + std::to_string(motor) + " Gains",
                {120, top + 30, 1320, 255})
            .align = TextAlign::Right;
        for (int column = 0; column < 4; ++column)
            p.box(gainBox(motor, column), {1500 + column * 1140.0, top, 1080, kBoxHeight});
    }
    // One button per kServoGainPresets entry, 480 apart from 2700; kGainPresetButtons needs at
    // least as many names as there are presets.
    for (std::size_t preset = 0; preset < kServoGainPresets.size(); ++preset)
        p.button(kGainPresetButtons[preset], kServoGainPresets[preset].caption,
                 {1500, 2700 + static_cast<double>(preset) * 480, 3400, kButtonHeight});
}

void buildSpindle(WindowModel& m) {
    Builder p = page(m, 13, captionOf(13));
    p.field("MinRpm", "Min RPM", 120, 360, 1300, 1200);
    p.field("MaxRpm", "Max RPM", 120, 360 + kRow, 1300, 1200);
    p.frame("SpindleControlFrame", " Spindle Control", {120, 1380, 3600, 1380});
    Builder control = p.inside("SpindleControlFrame");
    // The three spindle modes are check boxes named by kSpindleControls[0] to [2], stacked one
    // kRow apart.
    control.check(kSpindleControls[0], "Analog", {180, 330, 3300, kCheckHeight});
    control.check(kSpindleControls[1], "3-bit Digital", {180, 330 + kRow, 3300, kCheckHeight});
    control.check(kSpindleControls[2], "Analog on I/O Riser card",
                  {180, 330 + 2 * kRow, 3300, kCheckHeight});
}

void buildHoming(WindowModel& m) {
    Builder p = page(m, 14, captionOf(14));
    p.check("ReverseXYHome", "Reverse XY Home order", {180, 330, 3000, kCheckHeight});
    p.field("HomeSpeed", "Home Speed", 120, 780, 1800, 900);
    p.field("HomeAccel", "Home Accel", 120, 780 + kRow, 1800, 900);
    p.field("RotaryHomeSpeed", "Rotary Home Speed", 3060, 780, 2100, 900);
    p.field("RotaryHomeAccel", "Rotary Home Accel", 3060, 780 + kRow, 2100, 900);
    p.label("BackoffCaption", "Backoff Direction", {1200, 1740, 1800, 255}).align =
        TextAlign::Centre;
    // Each motor's + and - options sit in a frame of their own, named BackoffFrame_n, starting 60
    // above the row.
    for (int motor = 1; motor <= 4; ++motor) {
        const std::string n = std::to_string(motor);
        const double top = 2040 + (motor - 1) * 420;
        p.frame("BackoffFrame_" + n, "", {1200, top - 60, 1800, 390});
        Builder backoff = p.inside("BackoffFrame_" + n);
        backoff.option("BackoffPlus_" + n, "+", {180, 90, 600, kCheckHeight});
        backoff.option("BackoffMinus_" + n, "-", {960, 90, 600, kCheckHeight});
        p.label("BackoffRow_" + n, "M" + n, {300, top + 30, 840, 255}).align = TextAlign::Right;
        p.check("Index_" + n, "Index", {3240, top + 15, 1200, kCheckHeight});
    }
}

void buildAccelSpeed(WindowModel& m) {
    Builder p = page(m, 15, captionOf(15));
    p.frame("SpeedLimitsFrame", " Speed Limits", {120, 300, 3600, 1500});
    Builder speeds = p.inside("SpeedLimitsFrame");
    speeds.field("RapidSpeed", "Rapid", 60, kFirstRow, 1500, 1200);
    speeds.field("RapidZ", "Z Axis", 60, kFirstRow + kRow, 1500, 1200);
    speeds.field("RapidA", "A Axis", 60, kFirstRow + 2 * kRow, 1500, 1200);
    p.frame("AccelLimitsFrame", " Accel Limits", {120, 1980, 3600, 1140});
    Builder accels = p.inside("AccelLimitsFrame");
    accels.field("CutAccel", "Cut Accel", 60, kFirstRow, 1500, 1200);
    accels.field("RapidAccel", "Rapid Accel", 60, kFirstRow + kRow, 1500, 1200);
}

void buildTouchpad(WindowModel& m) {
    Builder p = page(m, 16, captionOf(16));
    p.field("TouchPadThickness", "Touch Pad Thickness", 120, 420, 2100, 1000);
    p.check(kEncoder4Touchpad, "Touchoff pad connected to Encoder 4",
            {300, 420 + 2 * kRow, 4400, kCheckHeight});
    p.button(kTestTouchpadButton, "Test Touchpad", {300, 420 + 4 * kRow, 2400, kButtonHeight});
}

void buildMisc(WindowModel& m) {
    Builder p = page(m, 17, captionOf(17));
    p.check("LinearArray", "Linear Array", {180, 360, 3000, kCheckHeight});
    p.field("ArrayStepoverX", "X Stepover", 120, 780, 1300, 1000);
    p.field("ArrayStepoverY", "Y Stepover", 120, 780 + kRow, 1300, 1000);
    p.field("ArrayCountX", "X Steps", 120, 780 + 2 * kRow, 1300, 1000);
    p.field("ArrayCountY", "Y Steps", 120, 780 + 3 * kRow, 1300, 1000);
}

}  // namespace

SetupWindowModel::SetupWindowModel() : WindowModel(kSetupDesignWidth, kSetupDesignHeight) {
    // The page list's 5340 height ends at 5400, leaving room for OK and Cancel below it.
    ControlState& list = add({.name = std::string(kPageList),
                              .kind = ControlKind::ListBox,
                              .design = {kListLeft, kListTop, kListWidth, 5340},
                              .designFontSize = 9.75});
    list.background = kWhite;
    // One item per kSetupPageRows row in table order, using listCaption rather than the page
    // caption; each item gets the flag true.
    for (const SetupPage& row : kSetupPageRows)
        list.items.push_back({std::string(row.listCaption), true});
    // OK and Cancel sit at 5520, each 870 wide, with Cancel 930 along, so there are 60 twips
    // between them.
    add({.name = std::string(kOkButton),
         .kind = ControlKind::Button,
         .design = {kListLeft, 5520, 870, 420},
         .caption = "&OK"});
    add({.name = std::string(kCancelButton),
         .kind = ControlKind::Button,
         .design = {kListLeft + 930, 5520, 870, 420},
         .caption = "&Cancel"});
    // Build order sets the order controls enter the model, and so which ones lie in front; each
    // page's index and caption come from its own call.
    buildOptions(*this);
    buildWorkOffsets(*this);
    buildAdvanced(*this);
    buildTools(*this);
    buildReports(*this);
    buildSystem(*this);
    buildDiagnostics(*this);
    buildHardware(*this);
    buildSoftware(*this);
    buildToolchanger(*this);
    buildServo(*this);
    buildSpindle(*this);
    buildHoming(*this);
    buildAccelSpeed(*this);
    buildTouchpad(*this);
    buildMisc(*this);
    // Last, so that it lies in front of everything when it shows.
    ControlState& cover = add({.name = std::string(kCoverButton),
                               .kind = ControlKind::Button,
                               .design = {0, 0, kSetupDesignWidth, kSetupDesignHeight},
                               .designFontSize = 14,
                               .bold = true});
    // The cover spans the whole design area and starts hidden and disabled.
    cover.visible = false;
    cover.enabled = false;
    // Registered by name for timer(): the diagnostics timer with 100, the report timer with 200,
    // both with the flag false.
    timers.push_back({std::string(kDiagnosticsTimer), 100, false});
    timers.push_back({std::string(kReportTimer), 200, false});
}

// Linear search by exact name; an unknown name throws std::out_of_range instead of returning an
// empty timer.
TimerState& SetupWindowModel::timer(std::string_view name) {
    for (TimerState& t : timers)
        if (t.name == name) return t;
    throw std::out_of_range("no timer named " + std::string(name));
}

}  // namespace vantor
