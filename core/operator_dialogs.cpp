/*
 * Runs the operator's message box and numeric entry. Free helpers compute the box geometry, the
 * key-to-answer mapping, entry filtering and the speed label text, while OperatorDialogs connects
 * them to the interface, event log, run state and main window. showMarkedMessage strips a leading
 * "~" and passes the rest to showOperatorMessage. That method logs the text unless it is enlarged,
 * sets which buttons are visible from the level and run state, and flags a stop once the box is
 * answered if a run or tool change was under way. askNumber keeps the trimmed entry in
 * inputResult_ and, for tags "0" to "3", rewrites the matching Label5 caption.
 */
#include "core/operator_dialogs.h"

#include <cctype>

#include "core/number_format.h"

namespace vantor {

namespace {

constexpr double kEnlargeWidth = 3000;
constexpr double kEnlargeHeight = 1500;
constexpr double kButtonShift = 1500;

// Counts non-overlapping "\r\n" pairs, so "a\r\nb\r\nc" gives 2; a lone "\n" is not counted.
int countLineBreaks(std::string_view text) {
    int count = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
         at = text.find("\r\n", at + 2))
        ++count;
    return count;
}

}  // namespace

MessageBoxLayout messageBoxLayout(int lineBreaks, bool enlarged) {
    MessageBoxLayout layout{
        {0, 0, kMessageBoxDesignWidth, kMessageBoxDesignHeight},
        {120, 120, 4470, 1530},
        {{240, 1800, 1290, 435}, {1710, 1800, 1290, 435}, {3180, 1800, 1290, 435}}};
    if (!enlarged) return layout;
    layout.window.width += kEnlargeWidth;
    layout.window.height += kEnlargeHeight;
    layout.label.width += kEnlargeWidth;
    layout.label.height += kEnlargeHeight;
    for (Rect& button : layout.buttons) {
        button.left += kButtonShift;
        button.top += kButtonShift;
    }
    // Only one to four breaks raise the label from its top of 120, and more breaks start it
    // higher; zero or five or more keep 120.
    switch (lineBreaks) {
        case 1:
            layout.label.top = 1400;
            break;
        case 2:
            layout.label.top = 1200;
            break;
        case 3:
            layout.label.top = 900;
            break;
        case 4:
            layout.label.top = 600;
            break;
        default:
            break;
    }
    return layout;
}

std::optional<MessageAnswer> messageBoxKeyChoice(DialogKey key, char letter, bool yesVisible,
                                                 bool noVisible) {
    // The unsigned char cast keeps toupper defined for negative char values.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // With Yes hidden, Enter or Y falls to No; with both hidden it chooses nothing.
    if (key == DialogKey::Enter || (key == DialogKey::Other && upper == 'Y')) {
        if (yesVisible) return MessageAnswer::Yes;
        if (noVisible) return MessageAnswer::No;
        return std::nullopt;
    }
    if (key == DialogKey::Escape || (key == DialogKey::Other && upper == 'N'))
        return MessageAnswer::No;
    // C answers Cancel without checking whether Cancel is shown.
    if (key == DialogKey::Other && upper == 'C') return MessageAnswer::Cancel;
    return std::nullopt;
}

bool numericEntryAccepts(char key) {
    // Any number of decimal points passes; only the keystroke is judged, not the resulting text.
    return std::isdigit(static_cast<unsigned char>(key)) != 0 || key == '.' || key == '\b';
}

std::string numericEntryFiltered(std::string_view text) {
    std::string kept;
    for (char c : text)
        if (c != '\b' && numericEntryAccepts(c)) kept += c;
    return kept;
}

std::string speedLabelText(int index, double value) {
    // Index 3 with 12.5 gives "12.5", and with 2.34567 gives "2.3457"; other indexes give 150 as
    // "150" and 45.25 as "45.3".
    if (index == 3) return formatPicture(value, value >= 10 ? "0.0##" : "0.0###");
    return formatPicture(value, value >= 100 ? "0" : "0.0");
}

OperatorDialogs::OperatorDialogs(OperatorInterface& ui, const EventLog& log, RunState& run,
                                 MainWindowModel& mainWindow, const AppIdentity& identity)
    : ui_(ui), log_(log), run_(run), mainWindow_(mainWindow), identity_(identity) {}

MessageAnswer OperatorDialogs::showMarkedMessage(std::string_view text, MessageLevel level) {
    if (!text.empty() && text.front() == '~') {
        text.remove_prefix(1);
        return showOperatorMessage(text, level, MessageStyle::EnlargedUnlogged);
    }
    return showOperatorMessage(text, level, MessageStyle::Logged);
}

MessageAnswer OperatorDialogs::showOperatorMessage(std::string_view text, MessageLevel level,
                                                   MessageStyle style) {
    const bool enlarged = style == MessageStyle::EnlargedUnlogged;
    if (!enlarged) log_.logErrorBlock(text);
    const bool running = run_.programRunning();

    MessageBoxRequest request;
    request.text = std::string(text);
    request.level = level;
    request.enlarged = enlarged;
    // During a run only a Question keeps Yes; a tool change always hides it.
    request.yesVisible = level != MessageLevel::Notice && !run_.toolChangeInProgress &&
                         (!running || level == MessageLevel::Question);
    request.noVisible = true;
    request.cancelVisible = level != MessageLevel::Notice;
    request.caption = level == MessageLevel::Error ? "ERROR" : identity_.title;
    // The enlarged layout places the text by its line breaks, counted with the marker gone.
    request.lineBreaks = countLineBreaks(text);
    const MessageAnswer answer = ui_.messageBox(request);

    // `running` was sampled before the box opened, so a run that was going then is stopped however
    // the operator answers.
    if (run_.toolChangeInProgress || running) run_.stopRequested = true;
    return answer;
}

const std::string& OperatorDialogs::askNumber(const NumericEntryRequest& request) {
    inputResult_ = trimmed(ui_.numericEntry(request));
    // The tag must be exactly one character from '0' to '3'; a cancelled (empty) entry leaves the
    // label untouched.
    if (!inputResult_.empty() && request.tag.size() == 1 && request.tag[0] >= '0' &&
        request.tag[0] <= '3') {
        const int index = request.tag[0] - '0';
        mainWindow_[indexed("Label5", index)].caption =
            speedLabelText(index, leadingNumber(inputResult_));
    }
    return inputResult_;
}

}  // namespace vantor
