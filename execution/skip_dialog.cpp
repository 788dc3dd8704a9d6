/*
 * Builds the skip dialog and fills its list with the aborted or reset runs of the current program,
 * taken from the event log. shown() reads the log and chooses the last row; chooseRow puts that
 * row's proposal into the percentage box and selects percent mode. Typing and the option buttons
 * switch the mode. Accept arms the skip in RunState, sets the main status line and closes the
 * dialog, while Cancel only closes it.
 */
#include "execution/skip_dialog.h"

#include <optional>
#include <sstream>

#include "core/number_format.h"
#include "platform/small_file.h"

namespace vantor {

namespace {

// Upper-cases the name and strips at most one trailing ".NCD" or ".NC", so "part.nc" gives "PART".
std::string baseNameOf(std::string_view programName) {
    std::string base = upperCase(programName);
    for (std::string_view extension : {".NCD", ".NC"})
        if (base.size() >= extension.size() &&
            base.compare(base.size() - extension.size(), extension.size(), extension) == 0) {
            base.resize(base.size() - extension.size());
            break;
        }
    return base;
}

// Design and current geometry start out equal, and the proportional layout later scales the
// current geometry from the design.
ControlState control(std::string_view name, ControlKind kind, Rect at, std::string caption = {}) {
    ControlState c;
    c.name = std::string(name);
    c.kind = kind;
    c.design = at;
    c.current = at;
    c.caption = std::move(caption);
    return c;
}

}  // namespace

std::vector<std::string> abortedRunsOf(std::string_view logText, std::string_view programName) {
    // The trailing dot keeps "PART" from matching lines of "PART2.NC", because "PART2" differs
    // from "PART.".
    const std::string wanted = baseNameOf(programName) + ".";
    std::vector<std::string> lines;
    std::istringstream in{std::string(logText)};
    for (std::string line; std::getline(in, line);) {
        // Drops a carriage return so that logs with CRLF line ends compare the same way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The keyword takes offsets 20..24 and the name starts at 26, so a shorter line cannot
        // hold both.
        if (line.size() < 26) continue;
        const std::string keyword = line.substr(20, 5);
        if (keyword != "ABORT" && keyword != "RESET") continue;
        if (line.size() < 26 + wanted.size()) continue;
        if (upperCase(line.substr(26, wanted.size())) == wanted) lines.push_back(line);
    }
    return lines;
}

std::optional<int> proposedSkipPercent(std::string_view line) {
    const std::size_t bar = line.find('|');
    // The number starts three characters after the first '|' and runs up to the next '%'.
    if (bar == std::string_view::npos || bar + 4 > line.size()) return std::nullopt;
    std::string_view rest = line.substr(bar + 4);
    const std::size_t percentSign = rest.find('%');
    if (percentSign == std::string_view::npos) return std::nullopt;
    rest = rest.substr(0, percentSign);
    const std::string digits = trimmed(rest);
    // A sign, a letter or an inner space refuses the line.
    if (digits.empty() || digits.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    const double p = leadingNumber(digits);
    // Because the bounds are exclusive, the result is always between 0 and 98; 1.5 gives 0.
    if (!(p > 1 && p < 100)) return std::nullopt;
    // Truncated and then lowered by one, so a run that stopped at 73.5 % proposes 72.
    return static_cast<int>(p) - 1;
}

SkipDialog::SkipDialog(MainWindowModel& mainWindow, RunState& run, const EventLog& log,
                       std::string programName)
    : mainWindow_(mainWindow),
      run_(run),
      log_(log),
      programName_(std::move(programName)),
      model_(kSkipDesignWidth, kSkipDesignHeight) {
    using K = ControlKind;
    // Controls are added in design units, and recordDesignGeometry must follow the last add so
    // that the layout scales every control.
    model_.add(control(skipctl::kMiscPauseMode, K::OptionButton, {240, 180, 3900, 300},
                       "Skip to \"M0\" code in NC file"));
    ControlState& percent =
        model_.add(control(skipctl::kPercentMode, K::OptionButton, {240, 600, 3900, 300},
                           "Skip to             Percent Complete"));
    // Percent mode starts checked, with 50 in the box.
    percent.checked = true;
    ControlState& box =
        model_.add(control(skipctl::kPercentBox, K::TextBox, {1140, 585, 420, 330}, "50"));
    // Two characters keep the box at 99 or less, the same cut that type() makes.
    box.maxLength = 2;
    model_.add(control(skipctl::kRecentHeading, K::Label, {240, 1080, 3900, 240},
                       " Recent aborted runs for current file"));
    ControlState& list =
        model_.add(control(skipctl::kRecentRuns, K::ListBox, {240, 1350, 3900, 1980}));
    list.fixedPitch = true;
    model_.add(
        control(skipctl::kAccept, K::Button, {240, 3510, 2100, 420}, "Accept Skip Position"));
    model_.add(control(skipctl::kCancel, K::Button, {2520, 3510, 1620, 420}, "Cancel"));
    model_.recordDesignGeometry();
    // Sized with the main window like the other dialogs.
    const double ratioW = mainWindow.scaleWidth() / mainWindow.designScaleWidth();
    const double ratioH = mainWindow.scaleHeight() / mainWindow.designScaleHeight();
    // A main window at 1.5 times its design width makes the dialog 1.5 × 4371.5 units wide.
    model_.applyProportionalLayout(kSkipDesignWidth * ratioW, kSkipDesignHeight * ratioH);
}

void SkipDialog::shown() {
    ControlState& list = model_[skipctl::kRecentRuns];
    // The list is rebuilt each time the dialog is shown, and no row is selected until chooseRow.
    list.items.clear();
    list.selected = -1;
    // The log is cut back at exit past 1.5 MB; one grown further in a long session still reads.
    std::string text;
    // A log that cannot be read lists no runs.
    if (readSmallFile(log_.filePath(), 16 * EventLog::kReduceAbove, text).succeeded()) {
        for (std::string& line : abortedRunsOf(text, programName_))
            list.items.push_back({std::move(line), true});
    }
    ++list.itemsRevision;
    // The newest run comes last in the log, so choosing the last row puts its proposal in the box.
    if (!list.items.empty()) chooseRow(static_cast<int>(list.items.size()) - 1);
}

void SkipDialog::selectMode(bool percent) {
    model_[skipctl::kPercentMode].checked = percent;
    model_[skipctl::kMiscPauseMode].checked = !percent;
}

void SkipDialog::chooseRow(int row) {
    ControlState& list = model_[skipctl::kRecentRuns];
    // An out-of-range row, including -1, changes nothing.
    if (row < 0 || row >= static_cast<int>(list.items.size())) return;
    list.selected = row;
    // A line without a usable proposal still selects its row but leaves the box and the mode as
    // they were.
    if (const auto p = proposedSkipPercent(list.items[static_cast<std::size_t>(row)].text)) {
        model_[skipctl::kPercentBox].caption = std::to_string(*p);
        selectMode(true);
    }
}

void SkipDialog::type(std::string_view name, const std::string& text) {
    if (name != skipctl::kPercentBox) return;
    // Typing always switches to percent mode, even when the text is empty.
    model_[skipctl::kPercentBox].caption = text.substr(0, 2);
    selectMode(true);
}

void SkipDialog::click(std::string_view name) {
    // Clicks on the mode buttons and on Cancel fall through to the Accept test, which returns for
    // them.
    if (name == skipctl::kMiscPauseMode) selectMode(false);
    if (name == skipctl::kPercentMode) selectMode(true);
    if (name == skipctl::kCancel) closed_ = true;
    if (name != skipctl::kAccept) return;
    if (model_[skipctl::kPercentMode].checked) {
        const std::string typed = trimmed(model_[skipctl::kPercentBox].caption);
        // A box without a number skips nowhere: the dialog stays for the operator to mend it.
        if (typed.empty() || !std::isdigit(static_cast<unsigned char>(typed[0]))) return;
        run_.skipPercent = leadingNumber(typed);
        run_.skipMode = true;
        run_.skipToPercentArmed = true;
    } else {
        run_.skipMode = true;
        run_.skipToMiscPauseArmed = true;
    }
    // The status text is set only on a successful Accept, and is set just before the dialog
    // closes.
    mainWindow_[ctl::kStatusLine2].caption = "RESUME to advance to skip point";
    closed_ = true;
}

}  // namespace vantor
