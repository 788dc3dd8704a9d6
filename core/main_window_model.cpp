/*
 * Builds the main window's whole control tree at its design places in twips, and gives the logic
 * two small services over it. The constructor runs one builder per screen area. Each builder adds
 * a top-level panel with an empty parent, then adds that panel's controls with the panel's name as
 * their parent, so every panel is in the model before the controls that name it. After the
 * controls, the constructor sets up the six timers, all disabled at first. timer() finds a timer
 * by name, and setPanelsEnabled() switches the work panels on or off together.
 */
#include "core/main_window_model.h"

#include <stdexcept>

namespace vantor {

namespace {

// Used by the positions panel and by every letter and value label on it, so each label's
// background matches the panel behind it.
constexpr std::uint32_t kPositionsBackground = 0x101010;
constexpr std::uint32_t kPositionsDigits = 0x40FF60;
constexpr std::uint32_t kProgressBlue = 0x0000C0;

// Adds controls to one model under one parent. A Builder with parent "" adds top-level panels; a
// Builder holding a panel's name adds that panel's children. Each helper returns the model's
// reference so the caller can set further fields, such as visibility, colours or a tooltip, on the
// line that adds the control.
struct Builder {
    MainWindowModel& model;
    std::string parent;

    // The font defaults to 8.25 points and not bold. Fields not set here keep ControlState's
    // defaults.
    ControlState& add(std::string name, ControlKind kind, Rect at, std::string caption = {},
                      double font = 8.25, bool bold = false) {
        ControlState c;
        c.name = std::move(name);
        c.kind = kind;
        c.parent = parent;
        c.design = at;
        c.caption = std::move(caption);
        c.designFontSize = font;
        c.bold = bold;
        return model.add(std::move(c));
    }
    ControlState& panel(std::string name, Rect at, std::uint32_t background = kButtonFace) {
        ControlState& c = add(std::move(name), ControlKind::Panel, at);
        c.background = background;
        return c;
    }
    ControlState& label(std::string name, Rect at, std::string caption, double font = 8.25,
                        bool bold = false, TextAlign align = TextAlign::Left) {
        ControlState& c =
            add(std::move(name), ControlKind::Label, at, std::move(caption), font, bold);
        c.align = align;
        return c;
    }
    ControlState& button(std::string name, Rect at, std::string caption) {
        return add(std::move(name), ControlKind::Button, at, std::move(caption));
    }
    // The value starts at min, so a bar opens at its lower bound unless the caller sets value
    // afterwards, as the feed override bar does.
    ControlState& scrollBar(std::string name, Rect at, int min, int max) {
        ControlState& c = add(std::move(name), ControlKind::ScrollBar, at);
        c.min = min;
        c.max = max;
        c.value = min;
        return c;
    }
};

void buildProgramPanel(MainWindowModel& m) {
    Builder form{m, ""};
    form.panel(std::string(ctl::kProgramPanel), {60, 60, 4020, 1740});
    Builder p{m, std::string(ctl::kProgramPanel)};
    p.label(std::string(ctl::kProgramTitle), {120, 45, 3780, 330}, "Vantor Zephrinax", 12, true,
            TextAlign::Centre);
    // The logo shares the title's top-left corner, has zero size and starts hidden.
    ControlState& logo = p.add(std::string(ctl::kOemLogo), ControlKind::Image, {120, 45, 0, 0});
    logo.visible = false;
    p.add(std::string(ctl::kProgressStrip), ControlKind::PictureBox, {120, 420, 3780, 255})
        .background = kWhite;
    Builder strip{m, std::string(ctl::kProgressStrip)};
    ControlState& bar =
        strip.add(std::string(ctl::kProgressBar), ControlKind::Shape, {0, 0, 0, 255});
    bar.background = kProgressBlue;
    ControlState& percent = strip.label(std::string(ctl::kProgressPercent), {1590, 15, 600, 225},
                                        "0%", 8.25, true, TextAlign::Centre);
    percent.background = kWhite;
    p.label(std::string(ctl::kStatusLine1), {120, 720, 1860, 225}, "");
    p.label(std::string(ctl::kStatusLine2), {2040, 720, 1860, 225}, "");
    p.button(std::string(ctl::kStartButton), {120, 975, 1230, 375}, "&Start");
    p.button(std::string(ctl::kPauseButton), {1395, 975, 1230, 375}, "P&ause");
    p.button(std::string(ctl::kStopButton), {2670, 975, 1230, 375}, "Stop");
    // The longer captions get the wider buttons, so none is cut at the smallest window size.
    p.button(std::string(ctl::kPreprocessButton), {120, 1395, 1140, 300}, "&Preprocess");
    p.button(std::string(ctl::kEditButton), {1300, 1395, 780, 300}, "&Edit");
    p.button(std::string(ctl::kSkipButton), {2120, 1395, 780, 300}, "Skip");
    p.button(std::string(ctl::kPreviewButton), {2940, 1395, 960, 300}, "Pre&view");
}

void buildPositionsPanel(MainWindowModel& m) {
    Builder form{m, ""};
    form.panel(std::string(ctl::kPositionsPanel), {60, 1860, 4020, 1230}, kPositionsBackground);
    Builder p{m, std::string(ctl::kPositionsPanel)};
    const char* letters[] = {"X", "Y", "Z", "A"};
    for (int axis = 0; axis < 4; ++axis) {
        // Rows are 295 twips apart and the labels 285 tall, so axes 0 to 3 start at 30, 325, 620
        // and 915. The letter is on the left and the right-aligned value starts at 600.
        const double top = 30 + axis * 295.0;
        ControlState& letter =
            p.label(ctl::kPositionLetters[axis], {120, top, 480, 285}, letters[axis], 14, true);
        letter.background = kPositionsBackground;
        letter.foreground = kPositionsDigits;
        ControlState& value = p.label(ctl::kPositionValues[axis], {600, top, 3300, 285}, "", 14,
                                      true, TextAlign::Right);
        value.background = kPositionsBackground;
        value.foreground = kPositionsDigits;
    }
    // A zero-height shape below the fourth row, hidden at start.
    p.add(std::string(ctl::kPositionsProgressBar), ControlKind::Shape, {120, 1200, 3780, 0})
        .visible = false;
}

void buildSpeedPanels(MainWindowModel& m) {
    Builder form{m, ""};
    form.panel(std::string(ctl::kSpeedsPanel), {60, 3150, 4020, 780});
    Builder p{m, std::string(ctl::kSpeedsPanel)};
    const char* captions[] = {"Cut Speed", "Plunge Speed"};
    // Rows 0 and 1 use speed indexes 1 (cut) and 2 (plunge); indexes 0 and 3 are built in the jog
    // settings panel. The key hints are 1+2*row and 2+2*row, so row 0 has F1 and F2 on either side
    // of its bar, and row 1 has F3 and F4. Both bars run from 1 to 216.
    for (int row = 0; row < 2; ++row) {
        const int index = row + 1;
        const double top = 60 + row * 360.0;
        p.label(ctl::kSpeedCaptions[index], {120, top, 1470, 240}, captions[row]);
        p.label(ctl::kSpeedValues[index], {1650, top, 690, 240}, "", 8.25, true);
        p.label(ctl::kKeyHints[1 + 2 * row], {2370, top, 270, 240}, row == 0 ? "F1" : "F3");
        p.scrollBar(ctl::kSpeedBars[index], {2640, top, 1020, 240}, 1, 216);
        p.label(ctl::kKeyHints[2 + 2 * row], {3690, top, 270, 240}, row == 0 ? "F2" : "F4");
    }

    // The feed override panel has the same rectangle as the speeds panel, so the two take one
    // place. It starts hidden, which leaves the speeds panel showing.
    ControlState& feed = form.panel(std::string(ctl::kFeedOverridePanel), {60, 3150, 4020, 780});
    feed.visible = false;
    Builder f{m, std::string(ctl::kFeedOverridePanel)};
    f.label(std::string(ctl::kFeedOverrideCaption), {120, 60, 1800, 240}, "Feed Override", 8.25,
            true);
    f.label(std::string(ctl::kFeedOverridePercent), {2940, 60, 960, 240}, "100%", 8.25, true,
            TextAlign::Right);
    // Built with min 255 and max 59 as given. Its value is then set to 89, replacing the 255 that
    // scrollBar starts it at.
    ControlState& bar =
        f.scrollBar(std::string(ctl::kFeedOverrideBar), {120, 390, 3780, 270}, 255, 59);
    bar.value = 89;
}

void buildSpindleCoolantPanel(MainWindowModel& m) {
    Builder form{m, ""};
    form.panel(std::string(ctl::kSpindleCoolantPanel), {60, 3990, 4020, 645});
    Builder p{m, std::string(ctl::kSpindleCoolantPanel)};
    // Spindle above, coolant below, each caption leading its OFF / ON / AUTO row: a radio
    // circle and a bold caption need more room than half the panel's width gives.
    p.label(ctl::kSpindleCoolantCaptions[0], {120, 45, 1020, 240}, "Spin&dle", 8.25, true);
    p.label(ctl::kSpindleCoolantCaptions[1], {120, 345, 1020, 240}, "Coolant", 8.25, true);
    const char* states[] = {"OFF", "ON", "AUTO"};
    // The OFF, ON and AUTO columns are shared by both rows, so element i of the spindle and
    // coolant arrays line up. The rows differ only in their top edge, 30 and 330.
    const double lefts[] = {1140, 2040, 2880};
    const double widths[] = {840, 780, 1020};
    for (int i = 0; i < 3; ++i) {
        p.add(ctl::kSpindleOptions[i], ControlKind::OptionButton, {lefts[i], 30, widths[i], 285},
              states[i]);
        p.add(ctl::kCoolantOptions[i], ControlKind::OptionButton, {lefts[i], 330, widths[i], 285},
              states[i]);
    }
}

void buildJogPanels(MainWindowModel& m) {
    Builder form{m, ""};
    form.panel(std::string(ctl::kJogPanel), {60, 4695, 3780, 1725});
    Builder p{m, std::string(ctl::kJogPanel)};
    // The jog cross: a plus of four buttons around the stop button, with the Z and A pairs.
    const Rect buttons[] = {
        {780, 630, 360, 360},   // 0 centre: stop
        {780, 270, 360, 360},   // 1 top
        {780, 990, 360, 360},   // 2 bottom
        {420, 630, 360, 360},   // 3 left
        {1140, 630, 360, 360},  // 4 right
        {1920, 270, 360, 360},  // 5 Z+
        {1920, 990, 360, 360},  // 6 Z-
        {2340, 270, 360, 360},  // 7 A+
        {2340, 990, 360, 360},  // 8 A-
    };
    // The buttons are GraphicalOption controls with empty captions; the text beside each one comes
    // from the Label1 captions added below.
    for (int i = 0; i < 9; ++i)
        p.add(ctl::kJogButtons[i], ControlKind::GraphicalOption, buttons[i], "", 12, true);
    // Each caption sits on the outer side of its own button, away from every other button, so
    // the cross cannot be read the wrong way: above the upper buttons, below the lower ones, to
    // the left of the left one and to the right of the right one.
    const Rect captions[] = {
        {},
        {720, 30, 480, 240},     // 1 top: above it
        {720, 1365, 480, 240},   // 2 bottom: below it
        {30, 690, 390, 240},     // 3 left: left of it
        {1500, 690, 390, 240},   // 4 right: right of it
        {1860, 30, 480, 240},    // 5 Z+
        {1860, 1365, 480, 240},  // 6 Z-
        {2280, 30, 480, 240},    // 7 A+
        {2280, 1365, 480, 240},  // 8 A-
    };
    // The starting captions pair top with X-, bottom with X+, left with Y-, right with Y+, then
    // the Z and A pairs. Index 0, the stop button, has no caption, so the loop starts at 1.
    const char* defaults[] = {"", "X-", "X+", "Y-", "Y+", "Z+", "Z-", "A+", "A-"};
    for (int i = 1; i < 9; ++i)
        p.label(ctl::kJogCaptions[i], captions[i], defaults[i], 9.75, true, TextAlign::Centre);
    p.button(std::string(ctl::kHomeButton), {2790, 60, 930, 360}, "&Home");
    p.button(std::string(ctl::kZeroButton), {2790, 480, 930, 360}, "&Zero");
    p.button(std::string(ctl::kGotoButton), {2790, 900, 930, 360}, "&Goto");
    // The Tool button takes the fourth slot but starts hidden.
    p.button(std::string(ctl::kToolButton), {2790, 1320, 930, 360}, "&Tool").visible = false;

    form.panel(std::string(ctl::kJogSettingsPanel), {3900, 4695, 3975, 1725});
    Builder s{m, std::string(ctl::kJogSettingsPanel)};
    const char* rows[] = {"Jog Speed", "Jog Step"};
    const int indexes[] = {0, 3};
    // The rows use speed indexes 0 (jog speed, bar 1 to 216) and 3 (jog step, bar 0 to 15). The
    // hints 5+2*row and 6+2*row give F5 and F6, then F7 and F8; F9 sits beside the jog mode
    // options.
    for (int row = 0; row < 2; ++row) {
        const double top = 120 + row * 450.0;
        const int index = indexes[row];
        s.label(ctl::kSpeedCaptions[index], {120, top, 1140, 240}, rows[row]);
        s.label(ctl::kSpeedValues[index], {1260, top, 840, 240}, "", 8.25, true);
        s.label(ctl::kKeyHints[5 + 2 * row], {2130, top, 300, 240}, row == 0 ? "F5" : "F7");
        s.scrollBar(ctl::kSpeedBars[index], {2430, top, 1170, 240}, index == 3 ? 0 : 1,
                    index == 3 ? 15 : 216);
        s.label(ctl::kKeyHints[6 + 2 * row], {3630, top, 300, 240}, row == 0 ? "F6" : "F8");
    }
    s.add(ctl::kJogModeOptions[0], ControlKind::OptionButton, {120, 1080, 1500, 300}, "Continuous");
    s.add(ctl::kJogModeOptions[1], ControlKind::OptionButton, {1740, 1080, 1000, 300}, "Step");
    s.label(ctl::kKeyHints[9], {2880, 1110, 300, 240}, "F9");
}

void buildSideBarAndView(MainWindowModel& m) {
    Builder form{m, ""};
    form.add(std::string(ctl::kScanView), ControlKind::PictureBox, {4140, 60, 3735, 4575})
        .background = kBlack;
    form.panel(std::string(ctl::kSideBar), {7935, 300, 1140, 6120});
    Builder b{m, std::string(ctl::kSideBar)};
    struct SideButton {
        std::string name;
        const char* caption;
    };
    // The view buttons come first, top to bottom in the order of ctl::kViewButtonIndexes (1, 12,
    // 11, 0, 2), then the other seven side-bar buttons. View button names come from the array, so
    // index 12 gives "Command91_12".
    const SideButton buttons[] = {
        {ctl::kViewButtons[1], "Zoom &In"},          {ctl::kViewButtons[12], "Zoom &Out"},
        {ctl::kViewButtons[11], "Redra&w"},          {ctl::kViewButtons[0], "Top View"},
        {ctl::kViewButtons[2], "Iso View"},          {std::string(ctl::kFileButton), "&File"},
        {std::string(ctl::kSetupButton), "Set&up"},  {std::string(ctl::kTraceButton), "2D TRACE"},
        {std::string(ctl::kScanButton), "3D SCAN"},  {std::string(ctl::kSidePauseButton), "Pause"},
        {std::string(ctl::kSideStopButton), "Stop"}, {std::string(ctl::kChuckButton), "Chuck"},
    };
    // Twelve buttons, each 440 tall and 500 twips apart: the last one (i = 11) starts at 5560 and
    // ends at 6000, inside the side bar's height of 6120.
    for (int i = 0; i < 12; ++i)
        b.button(buttons[i].name, {60, 60 + i * 500.0, 1020, 440}, buttons[i].caption);
    ControlState& close =
        form.add(std::string(ctl::kCloseMark), ControlKind::Image, {8835, 30, 240, 240});
    close.toolTip = "Close";
    // A yellow button over the middle of the window, hidden at start.
    ControlState& notice = form.button(std::string(ctl::kNotice), {2700, 2940, 3735, 600},
                                       "Processing log file.  Please wait.");
    notice.background = kYellow;
    notice.visible = false;
}

}  // namespace

// Builds the same "<name>_<index>" form as ControlArray's operator[], so a control reached either
// way has the same name.
std::string indexed(std::string_view arrayName, int index) {
    return std::string(arrayName) + "_" + std::to_string(index);
}

MainWindowModel::MainWindowModel() : WindowModel(kMainDesignWidth, kMainDesignHeight) {
    buildProgramPanel(*this);
    buildPositionsPanel(*this);
    buildSpeedPanels(*this);
    buildSpindleCoolantPanel(*this);
    buildJogPanels(*this);
    buildSideBarAndView(*this);
    // Each timer gets only a name and an interval, so enabled keeps its default of false for all
    // six.
    timers = {
        {std::string(timers::kFirstCheck), 20},       {std::string(timers::kCommandLine), 300},
        {std::string(timers::kJoystick), 200},        {std::string(timers::kGotoTrigger), 100},
        {std::string(timers::kHomeZeroTrigger), 100}, {std::string(timers::kPositionUpdate), 100}};
}

// A linear search that returns the first timer with that name. An unknown name throws
// std::out_of_range with the name in the message; ModelWindow::timer returns null instead.
TimerState& MainWindowModel::timer(std::string_view name) {
    for (TimerState& t : timers)
        if (t.name == name) return t;
    throw std::out_of_range("no timer named " + std::string(name));
}

// Sets only the enabled flag of the seven panels in kWorkPanels. The child controls' own flags and
// the feed override panel are not touched.
void MainWindowModel::setPanelsEnabled(bool enabled) {
    for (std::string_view panel : kWorkPanels)
        (*this)[panel].enabled = enabled;
}

}  // namespace vantor
