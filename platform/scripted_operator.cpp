/*
 * Records every dialog request in shown_ and answers it from that dialog's queue of prepared
 * answers, or with a fixed default once the queue is empty. Actions queued by scheduleAt stay in
 * time order and run from handlePendingEvents once clock_ reaches their time.
 */
#include "platform/scripted_operator.h"

#include <algorithm>

namespace vantor {

namespace {

// Pops from the front, so answers are used in the order they were queued; an empty queue gives the
// fallback and stays empty.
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
    // The stable sort keeps actions with equal times in scheduling order, so two actions both at
    // 1.0 s run first-added first.
    std::stable_sort(scheduled_.begin(), scheduled_.end(),
                     [](const Scheduled& a, const Scheduled& b) { return a.at < b.at; });
}

std::vector<std::string> ScriptedOperator::textsOf(DialogKind kind) const {
    std::vector<std::string> texts;
    for (const Shown& s : shown_)
        if (s.kind == kind) texts.push_back(s.text);
    return texts;
}

int ScriptedOperator::messageBox(const MessageBoxRequest& request) {
    Shown s{DialogKind::MessageBox, request.text, request.level, request, {}, {}};
    shown_.push_back(std::move(s));
    return takeOr(messageAnswers_, 1);
}

std::string ScriptedOperator::numericEntry(const NumericEntryRequest& request) {
    Shown s{DialogKind::NumericEntry, request.prompt, 0, {}, request, {}};
    shown_.push_back(std::move(s));
    return takeOr(entryAnswers_, std::string{});
}

SystemAnswer ScriptedOperator::systemMessageBox(const SystemMessageRequest& request) {
    Shown s{DialogKind::SystemMessageBox, request.text, 0, {}, {}, request};
    shown_.push_back(std::move(s));
    return takeOr(systemAnswers_, request.defaultAnswer);
}

int ScriptedOperator::chooseMachinePreset() {
    shown_.push_back(Shown{DialogKind::FirstTimeSetup, {}, 0, {}, {}, {}});
    return takeOr(presetAnswers_, 2);
}

void ScriptedOperator::handlePendingEvents() {
    ++pendingEventCalls_;
    const double now = clock_.monotonicSeconds();
    // Take the due actions out first: an action may itself schedule more or poll events.
    std::vector<Scheduled> due;
    // Only actions with at <= now are due: one at exactly now runs, while one at now + 0.001 waits
    // for a later call.
    auto firstLater = std::find_if(scheduled_.begin(), scheduled_.end(),
                                   [now](const Scheduled& s) { return s.at > now; });
    due.assign(std::make_move_iterator(scheduled_.begin()), std::make_move_iterator(firstLater));
    scheduled_.erase(scheduled_.begin(), firstLater);
    for (Scheduled& s : due)
        s.action();
}

}  // namespace vantor
