/*
 * Builds the models of two dialogs. One is the Home/Zero axis chooser with six buttons. The other
 * is the Goto dialog with four axis fields and the Origin, GO and Cancel buttons. Both are laid
 * out in design units and then scaled proportionally. Button presses and keys only record a
 * choice, field captions and a closed flag, which the caller reads after the dialog closes. Focus
 * is asked for by control name together with a request counter, and the view carries it out.
 */
#include "shell/home_zero_goto_dialogs.h"

#include <cctype>

#include "core/number_format.h"

namespace vantor {

namespace {

// The button font size, also used for the Goto field labels and fields.
constexpr double kButtonFont = 9.75;

void scaleWith(WindowModel& window, double designWidth, double designHeight, double scaleX,
               double scaleY) {
    // The design geometry is recorded first, so the layout scales from design units. For example,
    // a design width of 1000 at scaleX 1.5 becomes 1500.
    window.recordDesignGeometry();
    window.applyProportionalLayout(designWidth * scaleX, designHeight * scaleY);
}

}  // namespace

HomeZeroChooser::HomeZeroChooser(std::string command, double scaleX, double scaleY,
                                 DialogPlacement placement)
    : command_(std::move(command)),
      window_(kChooserDesignWidth, kChooserDesignHeight),
      placement_(placement) {
    const char* captions[] = {"X", "Y", "Z", "A", "AL&L", "Cancel"};
    // The buttons are stacked 380 units apart, so the first is at top 60 and Cancel at 1960. Every
    // button except Cancel is bold.
    for (int i = 0; i < 6; ++i)
        window_.add({.name = kButtons[i],
                     .kind = ControlKind::Button,
                     .design = {60, 60.0 + i * 380.0, 680, 350},
                     .designFontSize = kButtonFont,
                     .bold = i < 5,
                     .caption = captions[i]});
    scaleWith(window_, kChooserDesignWidth, kChooserDesignHeight, scaleX, scaleY);
}

void HomeZeroChooser::pressButton(int index) {
    // An index outside 0 to 5 is ignored, so the dialog is neither chosen nor closed.
    if (index < 0 || index > 5) return;
    constexpr AxisChoice choices[] = {AxisChoice::X, AxisChoice::Y,   AxisChoice::Z,
                                      AxisChoice::A, AxisChoice::All, AxisChoice::Cancel};
    // Cancel also sets the chosen flag, so the caller must check the target to tell a cancel from
    // an axis choice.
    target_ = choices[index];
    chosen_ = true;
    closed_ = true;
}

void HomeZeroChooser::keyDown(char letter) {
    // Letters are matched in either case. L picks ALL, and any other key, including Escape, picks
    // Cancel and closes the dialog.
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'X':
            pressButton(0);
            return;
        case 'Y':
            pressButton(1);
            return;
        case 'Z':
            pressButton(2);
            return;
        case 'A':
            pressButton(3);
            return;
        case 'L':
            pressButton(4);
            return;
        default:
            pressButton(5);
    }
}

GotoDialog::GotoDialog(const std::array<std::string, 4>& displayed, double scaleX, double scaleY)
    : window_(kGotoDesignWidth, kGotoDesignHeight), displayed_(displayed) {
    const char* letters[] = {"X", "Y", "Z", "A"};
    for (int i = 0; i < 4; ++i) {
        // The rows are 330 units apart, so the A row starts at 1080. Each label sits 30 units
        // below its field's top.
        const double top = 90.0 + i * 330.0;
        window_.add({.name = kFieldLabels[i],
                     .kind = ControlKind::Label,
                     .design = {90, top + 30, 240, 285},
                     .designFontSize = kButtonFont,
                     .bold = true,
                     .caption = letters[i],
                     .background = kButtonFace,
                     .align = TextAlign::Right});
        window_.add({.name = kFields[i],
                     .kind = ControlKind::TextBox,
                     .design = {390, top, 1500, 315},
                     .designFontSize = kButtonFont,
                     .caption = displayed[static_cast<std::size_t>(i)],
                     .background = kWhite});
    }
    // The buttons lie below the last field, which ends at 1080 + 315 = 1395.
    const double buttonsTop = 1440;
    window_.add({.name = std::string(kOriginButton),
                 .kind = ControlKind::Button,
                 .design = {60, buttonsTop, 600, 330},
                 .designFontSize = 8.25,
                 .caption = "&Origin",
                 .toolTip = "Hold Origin button for 1 second"});
    window_.add({.name = std::string(kGoButton),
                 .kind = ControlKind::Button,
                 .design = {700, buttonsTop, 600, 330},
                 .designFontSize = 8.25,
                 .bold = true,
                 .caption = "&GO"});
    window_.add({.name = std::string(kCancelButton),
                 .kind = ControlKind::Button,
                 .design = {1340, buttonsTop, 600, 330},
                 .designFontSize = 8.25,
                 .caption = "&Cancel"});
    scaleWith(window_, kGotoDesignWidth, kGotoDesignHeight, scaleX, scaleY);
    focus(kFields[0]);
}

void GotoDialog::focus(std::string name) {
    focusTarget = std::move(name);
    // The counter changes on each request, so the view notices even a repeated request for the
    // same control.
    ++focusRequests;
}

void GotoDialog::buttonFocused(std::string_view name) {
    // Focus never rests on Origin or GO; it passes on to Cancel.
    if (name == kOriginButton || name == kGoButton) focus(std::string(kCancelButton));
}

void GotoDialog::typed(int field, std::string text) {
    // A field index outside 0 to 3 is ignored.
    if (field >= 0 && field < 4) window_[kFields[field]].caption = std::move(text);
}

void GotoDialog::origin() {
    // Origin writes three decimals to all four fields, while the E key writes four decimals to X
    // and Y only.
    for (int i = 0; i < 4; ++i)
        window_[kFields[i]].caption = "0.000";
}

void GotoDialog::go() {
    go_ = true;
    closed_ = true;  // hidden; the goto timer takes the fields
}

void GotoDialog::cancel() {
    // Cancel clears a GO given earlier, so fields() is taken only after a GO that nothing
    // cancelled.
    go_ = false;
    closed_ = true;
}

std::array<std::string, 4> GotoDialog::fields() const {
    std::array<std::string, 4> out;
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = window_[kFields[i]].caption;
    return out;
}

bool GotoDialog::keyDown(char key, int field) {
    constexpr char kEscape = 0x1B;
    // The command letters are checked before the field, so they work from the buttons as well as
    // from the fields. They return true, meaning the dialog takes the key.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    switch (upper) {
        case 'O':
            origin();
            return true;
        case 'E':
            window_[kFields[0]].caption = "0.0000";
            window_[kFields[1]].caption = "0.0000";
            return true;
        case 'X':
            focus(kFields[0]);
            return true;
        case 'Y':
            focus(kFields[1]);
            return true;
        case 'Z':
            focus(kFields[2]);
            return true;
        case 'A':
            focus(kFields[3]);
            return true;
        case 'G':
            go();
            return true;
        case 'C':
        case kEscape:
            cancel();
            return true;
        default:
            break;
    }
    if (field < 0 || field > 3) return false;  // a button's own keys (Space, Enter)
    if (upper == 'H') {
        // Half the displayed position: the midpoint between here and the work origin.
        const double half = leadingNumber(displayed_[static_cast<std::size_t>(field)]) / 2;
        // For example, a displayed 12.5 gives 6.25, which is written back as "6.2500".
        window_[kFields[field]].caption = formatPicture(half, "###0.0000");
        return true;
    }
    // Only digits, backspace, the decimal point and the signs reach the field's text (false);
    // every other key is swallowed (true).
    const bool typedHere = std::isdigit(static_cast<unsigned char>(key)) != 0 || key == '\b' ||
                           key == '.' || key == '-' || key == '+';
    return !typedHere;
}

}  // namespace vantor
