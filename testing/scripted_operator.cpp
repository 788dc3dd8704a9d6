/*
 * Answers each dialog kind from its own queue in order, falling back to a fixed answer when the
 * queue is empty, and logs every dialog in shown_. Scheduled actions wait in scheduled_, kept in
 * clock order, until handlePendingEvents finds them due. handlingDepth_ counts nested calls, so
 * handlingPendingEvents reports true while an action runs.
 */
#include "testing/scripted_operator.h"

#include <algorithm>

namespace vantor {

namespace {

template <typename T>
T takeOr(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

}  // namespace

void ScriptedOperator::scheduleAt(double atSeconds, std::function<void()> action) {
    scheduled_.push_back(Scheduled{atSeconds, std::move(action)});
    // The stable sort keeps actions scheduled for the same time in the order they were scheduled.
    std::stable_sort(scheduled_.begin(), scheduled_.end(),
                     [](const Scheduled& a, const Scheduled& b) { return a.at < b.at; });
}

std::vector<std::string> ScriptedOperator::textsOf(DialogKind kind) const {
    std::vector<std::string> texts;
    for (const Shown& s : shown_)
        if (s.kind == kind) texts.push_back(s.text);
    return texts;
}

MessageAnswer ScriptedOperator::messageBox(const MessageBoxRequest& request) {
    shown_.push_back(
        Shown{DialogKind::MessageBox, request.text, request, clock_.monotonicSeconds()});
    return takeOr(messageAnswers_, MessageAnswer::No);
}

std::string ScriptedOperator::numericEntry(const NumericEntryRequest& request) {
    shown_.push_back(
        Shown{DialogKind::NumericEntry, request.prompt, request, clock_.monotonicSeconds()});
    return takeOr(entryAnswers_, std::string{});
}

SystemAnswer ScriptedOperator::systemMessageBox(const SystemMessageRequest& request) {
    shown_.push_back(
        Shown{DialogKind::SystemMessageBox, request.text, request, clock_.monotonicSeconds()});
    return takeOr(systemAnswers_, request.defaultAnswer);
}

int ScriptedOperator::chooseMachinePreset() {
    // No clock time is taken here, so `at` stays 0 for this dialog, as it does for text entries.
    shown_.push_back(Shown{DialogKind::FirstTimeSetup, {}, {}});
    return takeOr(presetAnswers_, 2);
}

std::string ScriptedOperator::textEntry(const TextEntryRequest& request) {
    shown_.push_back(Shown{DialogKind::TextEntry, request.prompt, request});
    // Without a scripted answer the operator presses Enter: the box's initial text.
    return takeOr(textAnswers_, request.initialText);
}

void ScriptedOperator::showModalWindow(ModalWindow& window) {
    shown_.push_back(Shown{DialogKind::ModalWindow, {}, {}, clock_.monotonicSeconds()});
    std::function<void(ModalWindow&)> actions =
        takeOr(windowActions_, std::function<void(ModalWindow&)>{});
    if (actions) actions(window);
    // A window that the action left open, or that had no action, is closed by its frame, so a
    // scripted action need not close it itself.
    if (!window.closed()) window.closeByFrame();
}

void ScriptedOperator::handlePendingEvents() {
    ++pendingEventCalls_;
    // An action may end the program by an exception: the depth comes back down all the same.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } inside{handlingDepth_};
    const double now = clock_.monotonicSeconds();
    // Take the due actions out first: an action may itself schedule more or poll events.
    std::vector<Scheduled> due;
    // scheduled_ is sorted, so the due actions are the prefix up to the first one later than now;
    // an action at exactly now runs.
    auto firstLater = std::find_if(scheduled_.begin(), scheduled_.end(),
                                   [now](const Scheduled& s) { return s.at > now; });
    due.assign(std::make_move_iterator(scheduled_.begin()), std::make_move_iterator(firstLater));
    scheduled_.erase(scheduled_.begin(), firstLater);
    // Actions that these actions schedule, even already due ones, wait for the next call.
    for (Scheduled& s : due)
        s.action();
}

}  // namespace vantor
