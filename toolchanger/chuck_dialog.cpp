/*
 * Runs the chuck dialog on a model window laid out at a 4800 by 3000 design size. Two 200 ms
 * timers keep Open and Close enabled according to the drawbar inputs and make the prompt blink. A
 * click on Open or Close starts a countdown that runs inside the click handler while window events
 * keep arriving, so Cancel, Escape or the corner mark can still stop it. The operator's final
 * choice is written to the shared ChuckDialogFlags; load leaves them untouched, and ToolChanger
 * clears them before each showing.
 */
#include "toolchanger/chuck_dialog.h"

#include <algorithm>

#include "core/number_format.h"
#include "platform/supervised_wait.h"

namespace vantor {

using namespace chuckctl;

namespace {
constexpr double kDesignWidth = 4800;
constexpr double kDesignHeight = 3000;
constexpr double kEventsBeforeCountdownSeconds = 0.2;
}  // namespace

ChuckDialog::ChuckDialog(MotionEnvironment& env, Chuck& chuck, ChuckDialogFlags& flags)
    : ModelWindow(kDesignWidth, kDesignHeight), env_(env), chuck_(chuck), flags_(flags) {
    ControlState& prompt = add(ControlKind::Label, kPrompt, "", {120, 120, 3900, 900});
    prompt.wordWrap = true;
    prompt.bold = true;
    // The corner mark closes the dialog as Escape does.
    ControlState& corner = add(ControlKind::Label, kCornerImage, "X", {4260, 60, 420, 420});
    corner.background = 0xB02020;
    corner.foreground = kWhite;
    corner.bold = true;
    corner.align = TextAlign::Centre;
    corner.toolTip = "Close";
    add(ControlKind::Button, kOpen, "Open", {120, 1140, 1300, 450});
    add(ControlKind::Button, kClose, "Close", {1560, 1140, 1300, 450});
    add(ControlKind::Frame, kDelayFrame, "Delay", {3000, 1020, 1680, 1260});
    // 2 Sec starts checked, and countdownThen also falls back to 2 s when neither of the other
    // options is checked.
    add(ControlKind::OptionButton, kDelay2, "2 Sec", {120, 240, 1400, 300}, kDelayFrame).checked =
        true;
    add(ControlKind::OptionButton, kDelay5, "5 Sec", {120, 560, 1400, 300}, kDelayFrame);
    add(ControlKind::OptionButton, kDelay10, "10 Sec", {120, 880, 1400, 300}, kDelayFrame);
    // This label covers the same band as Open and Close, and showCountdown shows either the label
    // or the buttons, never both.
    ControlState& countdown = add(ControlKind::Label, kCountdown, "", {120, 1140, 2740, 450});
    countdown.bold = true;
    countdown.fontSize = countdown.designFontSize = 12;
    countdown.align = TextAlign::Centre;
    add(ControlKind::Button, kSlide, "Extend/Retract Safety Slide", {120, 1740, 2740, 450});
    add(ControlKind::Button, kOk, "OK", {120, 2400, 2200, 450});
    add(ControlKind::Button, kCancel, "Cancel", {2480, 2400, 2200, 450});
    // Both timers fire every 200 ms; tick tells them apart by name.
    timers = {{std::string(kDrawbarTimer), 200, true}, {std::string(kBlinkTimer), 200, true}};
}

void ChuckDialog::load(std::string_view title, std::string_view prompt) {
    caption = title.empty() ? std::string("Toolchanger chuck control") : std::string(title);
    model()[kPrompt].caption = std::string(prompt);
    // The tracked slide state restarts as retracted on each load, so the first Slide click extends
    // the slide.
    slideExtended_ = false;
    showCountdown(false);
    refreshButtons();
}

void ChuckDialog::showCountdown(bool shown) {
    model()[kCountdown].visible = shown;
    model()[kOpen].visible = !shown;
    model()[kClose].visible = !shown;
    model()[kDelayFrame].visible = !shown;
}

void ChuckDialog::refreshButtons() {
    // In demo mode, or with the serial toolchanger link up, the card's drawbar inputs are not read
    // and both buttons stay enabled.
    if (env_.board.demoMode() || env_.serial.toolchangerLinkUp()) {
        model()[kOpen].enabled = true;
        model()[kClose].enabled = true;
        return;
    }
    // Close is offered while the drawbar is not up and Open while it is not down, so a drawbar
    // between the two enables both.
    model()[kClose].enabled = chuck_.drawbarNotUp();
    model()[kOpen].enabled = chuck_.drawbarNotDown();
}

void ChuckDialog::tick(std::string_view timer) {
    if (timer == kDrawbarTimer) {
        // Only the card inputs can change between ticks, so the refresh is skipped when
        // refreshButtons would enable both buttons anyway.
        if (!env_.board.demoMode() && !env_.serial.toolchangerLinkUp()) refreshButtons();
    } else if (timer == kBlinkTimer) {
        // Flipping on each 200 ms tick gives a 400 ms red and black blink.
        promptRed_ = !promptRed_;
        model()[kPrompt].foreground = promptRed_ ? kRed : kBlack;
    }
}

void ChuckDialog::countdownThen(bool open) {
    // The delay is read at click time: 10 wins over 5, and 5 wins over 2.
    const double delay = model()[kDelay10].checked ? 10 : model()[kDelay5].checked ? 5 : 2;
    // While counting_ is set, Open, Close and OK clicks do nothing and Cancel only cancels this
    // countdown.
    counting_ = true;
    countdownCancelled_ = false;
    showCountdown(true);
    const double start = env_.clock.monotonicSeconds();
    auto elapsed = [&] { return env_.clock.monotonicSeconds() - start; };
    auto show = [&] {
        // For example, a 5 s delay with 1.23 s gone shows 3.77 to one decimal; max keeps the label
        // from going below zero.
        const double remaining = std::max(0.0, delay - elapsed());
        model()[kCountdown].caption = "You have " + formatPicture(remaining, "#0.0") + " seconds";
    };
    show();
    // Cancel (a click the events bring) ends the countdown; its end opens or closes the chuck.
    (void)superviseUntil(env_.clock, env_.ui, {.limitSeconds = kEventsBeforeCountdownSeconds},
                         [this] { return countdownCancelled_; });
    // The second wait gets only what remains of the delay after the first, so the whole countdown
    // lasts about the chosen delay, and the label is updated on each poll.
    if (!countdownCancelled_)
        (void)superviseUntil(env_.clock, env_.ui,
                             {.limitSeconds = std::max(0.0, delay - elapsed())}, [&] {
                                 if (countdownCancelled_) return true;
                                 show();
                                 return false;
                             });
    counting_ = false;
    showCountdown(false);
    // A cancel from Cancel, Escape or the corner skips the chuck move.
    if (!countdownCancelled_) {
        if (open)
            chuck_.dialogOpen();
        else
            chuck_.dialogClose();
    }
    // The buttons are refreshed after every countdown, because the drawbar may have moved.
    refreshButtons();
}

void ChuckDialog::click(std::string_view control) {
    if (control == kOpen || control == kClose) {
        if (!counting_) countdownThen(control == kOpen);
    } else if (control == kCancel) {
        // During a countdown, Cancel only stops it and keeps the dialog open; the flags change
        // only on a Cancel made outside a countdown.
        if (counting_) {
            countdownCancelled_ = true;
            return;
        }
        flags_.confirmed = false;
        flags_.abortRequested = true;
        close();
    } else if (control == kOk) {
        // OK is ignored while counting, so the dialog cannot close with a chuck move still
        // pending.
        if (counting_) return;
        flags_.abortRequested = false;
        flags_.confirmed = true;
        close();
    } else if (control == kSlide) {
        // The slide state is toggled locally, and the extend does not wait for the slide.
        slideExtended_ = !slideExtended_;
        if (slideExtended_)
            chuck_.extendSafetySlide(true);
        else
            chuck_.retractSafetySlide();
    } else if (control == kCornerImage) {
        closeByFrame();
    } else if (control == kDelay2 || control == kDelay5 || control == kDelay10) {
        // The options are made exclusive here: exactly the clicked one ends up checked.
        for (std::string_view option : {kDelay2, kDelay5, kDelay10})
            model()[option].checked = option == control;
    }
}

void ChuckDialog::key(char key) {
    if (key == kEscapeKey) closeByFrame();
}

void ChuckDialog::closeByFrame() {
    // This stops a countdown still running in a click handler from moving the chuck after the
    // window has closed; the flags stay as they were.
    countdownCancelled_ = true;
    close();
}

}  // namespace vantor
