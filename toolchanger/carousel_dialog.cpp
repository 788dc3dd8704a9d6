/*
 * Holds the rotary toolchanger setup dialog's model and turns its buttons into commands on the
 * toolchanger serial link: rotating by a step, homing, storing the present position as a pocket
 * and moving to a stored pocket. The step bar and label2 carry the same value, which changeValue
 * and activate keep equal, and rotate sends the label's text. Save and Move follow the link's
 * carousel-homed flag. Homing sets that flag, and later activate calls read it back. Pocket
 * numbers are asked through OperatorDialogs, placed over this dialog.
 */
#include "toolchanger/carousel_dialog.h"

#include <cmath>

#include "core/number_format.h"

namespace vantor {

using namespace carouselctl;

namespace {
constexpr double kDesignWidth = 4000;
constexpr double kDesignHeight = 3000;
// Waiting times in seconds handed to the serial link with each command. Homing instead waits
// separately, through waitToolchangerDone.
constexpr double kRotateSeconds = 6;
constexpr double kSaveSeconds = 3;
constexpr double kMoveSeconds = 20;
constexpr double kHomeSeconds = 30;
}  // namespace

CarouselDialog::CarouselDialog(SerialLinks& serial, OperatorDialogs& dialogs, OperatorInterface& ui)
    : ModelWindow(kDesignWidth, kDesignHeight), serial_(serial), dialogs_(dialogs), ui_(ui) {
    caption = "Rotary Toolchanger Setup";
    add(ControlKind::Panel, kJogPanel, "", {120, 100, 3760, 1080});
    // Controls given kJogPanel as parent are placed relative to the panel, and setJogEnabled
    // switches the panel as a whole.
    add(ControlKind::Label, "label1", "Rotate Carousel", {0, 20, 3760, 260}, kJogPanel).align =
        TextAlign::Centre;
    add(ControlKind::Button, kRotate[0], "<", {120, 300, 700, 400}, kJogPanel).bold = true;
    add(ControlKind::Button, kRotate[1], ">", {2940, 300, 700, 400}, kJogPanel).bold = true;
    // The step runs from 10 to 5000 and starts at 50, matching the label's initial "50".
    ControlState& bar = add(ControlKind::ScrollBar, kStep, "", {900, 350, 1960, 300}, kJogPanel);
    bar.min = 10;
    bar.max = 5000;
    bar.smallChange = 20;
    bar.largeChange = 100;
    bar.value = 50;
    add(ControlKind::Label, "label3", "Step", {900, 740, 900, 260}, kJogPanel);
    add(ControlKind::Label, kStepValue, "50", {1900, 740, 960, 260}, kJogPanel).align =
        TextAlign::Right;
    add(ControlKind::Button, kHome, "Home Carousel", {120, 1260, 3760, 380});
    add(ControlKind::Button, kSave, "Save   carousel position", {120, 1700, 3760, 380});
    add(ControlKind::Button, kMove, "Move to carousel position", {120, 2140, 3760, 380});
    add(ControlKind::Button, kOk, "OK", {1300, 2580, 1400, 340});
}

void CarouselDialog::load(double mainScaleWidth, double mainScaleHeight) {
    openScaled(kDesignWidth, kDesignHeight, mainScaleWidth, mainScaleHeight);
    activate();
}

void CarouselDialog::activate() {
    model()[kSave].enabled = serial_.carouselHomed();
    model()[kMove].enabled = serial_.carouselHomed();
    model()[kStepValue].caption = std::to_string(model()[kStep].value);
}

void CarouselDialog::setJogEnabled(bool enabled) {
    model()[kJogPanel].enabled = enabled;
}

void CarouselDialog::rotate(bool forward) {
    // Both arrows are disabled and the main window repainted before the send, so the operator sees
    // them off while the command waits up to 6 s. "<" calls rotate(true) and sends the step
    // unsigned, for example "relmov,250;". ">" sends "relmov,-250;".
    model()[kRotate[0]].enabled = false;
    model()[kRotate[1]].enabled = false;
    ui_.repaintMainWindow();
    const std::string& step = model()[kStepValue].caption;
    serial_.sendToToolchanger("relmov," + std::string(forward ? "" : "-") + step + ";",
                              kRotateSeconds);
    model()[kRotate[0]].enabled = true;
    model()[kRotate[1]].enabled = true;
}

int CarouselDialog::askPocket() {
    // Tag "9" and the placement go with the request. After the entry the main window is repainted
    // and focused again, whatever the answer.
    const std::string answer = dialogs_.askNumber({.prompt = std::string(kCarouselPositionPrompt),
                                                   .initialText = "",
                                                   .tag = "9",
                                                   .placement = kOverTheCarouselDialog});
    ui_.repaintMainWindow();
    dialogs_.refocusMainWindow();
    const double pocket = leadingNumber(answer);
    // The controller takes a whole pocket number; anything else is no answer.
    if (!(pocket > 0) || pocket > 32767) return 0;
    return static_cast<int>(std::lround(pocket));
}

void CarouselDialog::click(std::string_view control) {
    if (control == kRotate[0]) {
        rotate(true);
    } else if (control == kRotate[1]) {
        rotate(false);
    } else if (control == kSave) {
        // A pocket of 0 means no answer, and then nothing is sent.
        const int pocket = askPocket();
        if (pocket > 0)
            serial_.sendToToolchanger("settool," + std::to_string(pocket) + ";", kSaveSeconds);
    } else if (control == kMove) {
        // The jog panel stays disabled through both the question and the move, up to 20 s, and is
        // enabled again even when no pocket was given.
        setJogEnabled(false);
        const int pocket = askPocket();
        if (pocket > 0)
            serial_.sendToToolchanger("gettool," + std::to_string(pocket) + ";", kMoveSeconds);
        setJogEnabled(true);
    } else if (control == kHome) {
        setJogEnabled(false);
        ui_.repaintMainWindow();
        dialogs_.refocusMainWindow();
        serial_.sendToToolchanger("home;");
        // A timeout has been told to the operator and, as the device reported no failure, the
        // carousel counts as homed.
        if (serial_.waitToolchangerDone(kHomeSeconds) != DeviceWaitEnd::Failed) {
            model()[kSave].enabled = true;
            model()[kMove].enabled = true;
            serial_.setCarouselHomed(true);
        }
        setJogEnabled(true);
    } else if (control == kOk) {
        close();
    }
}

void CarouselDialog::changeValue(std::string_view control, int value) {
    // Only the step bar is handled. Its value is clamped to the bar's range before label2 is
    // updated, so 6000 shows as 5000.
    if (control != kStep) return;
    ControlState& bar = model()[kStep];
    bar.value = std::clamp(value, bar.min, bar.max);
    model()[kStepValue].caption = std::to_string(bar.value);
}

}  // namespace vantor
