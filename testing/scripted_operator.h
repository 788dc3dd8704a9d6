#pragma once

#include <deque>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/clock.h"
#include "platform/operator_interface.h"

namespace vantor {

// A test operator: records every dialog shown and answers from queues; what the test did not
// script gets the harmless answer (OK/No, Cancel, the default button, preset 2). Actions can be
// scheduled at a clock time and run from handlePendingEvents, like a click arriving while a long
// loop polls ("press Stop at t = 3 s").
class ScriptedOperator final : public OperatorInterface {
  public:
    enum class DialogKind {
        MessageBox,
        NumericEntry,
        SystemMessageBox,
        FirstTimeSetup,
        TextEntry,
        ModalWindow
    };

    struct Shown {
        DialogKind kind = DialogKind::MessageBox;
        std::string text;  // message text, prompt, or system message text
        std::variant<std::monostate, MessageBoxRequest, NumericEntryRequest, SystemMessageRequest,
                     TextEntryRequest>
            request;
        double at = 0;  // the clock when it was shown

        // The request of the dialog's kind (a wrong kind throws std::bad_variant_access).
        const MessageBoxRequest& messageBox() const { return std::get<MessageBoxRequest>(request); }
        const NumericEntryRequest& numericEntry() const {
            return std::get<NumericEntryRequest>(request);
        }
        const SystemMessageRequest& systemMessage() const {
            return std::get<SystemMessageRequest>(request);
        }
        const TextEntryRequest& textEntry() const { return std::get<TextEntryRequest>(request); }
    };

    explicit ScriptedOperator(Clock& clock) : clock_(clock) {}

    void answerMessageBox(MessageAnswer button) { messageAnswers_.push_back(button); }
    void answerNumericEntry(std::string text) { entryAnswers_.push_back(std::move(text)); }
    void answerSystemMessageBox(SystemAnswer answer) { systemAnswers_.push_back(answer); }
    void answerMachinePreset(int preset) { presetAnswers_.push_back(preset); }
    void answerTextEntry(std::string text) { textAnswers_.push_back(std::move(text)); }
    // What the operator does in the next modal window while it is open (the test drives the
    // window's logic); a window nobody scripted is closed by its frame.
    void operateModalWindow(std::function<void(ModalWindow&)> actions) {
        windowActions_.push_back(std::move(actions));
    }

    // Runs `action` from the first handlePendingEvents at or after `atSeconds` on the clock.
    void scheduleAt(double atSeconds, std::function<void()> action);

    const std::vector<Shown>& shown() const { return shown_; }
    // Texts of the shown dialogs of one kind, in order.
    std::vector<std::string> textsOf(DialogKind kind) const;
    int pendingEventCalls() const { return pendingEventCalls_; }
    // The splash as last shown, and whether it is up now.
    const SplashContent& splash() const { return splash_; }
    bool splashUp() const { return splashUp_; }

    MessageAnswer messageBox(const MessageBoxRequest& request) override;
    std::string numericEntry(const NumericEntryRequest& request) override;
    SystemAnswer systemMessageBox(const SystemMessageRequest& request) override;
    int chooseMachinePreset() override;
    std::string textEntry(const TextEntryRequest& request) override;
    void showModalWindow(ModalWindow& window) override;
    void showSplash(const SplashContent& content) override {
        splash_ = content;
        splashUp_ = true;
    }
    void closeSplash() override { splashUp_ = false; }
    void handlePendingEvents() override;
    bool handlingPendingEvents() const override { return handlingDepth_ > 0; }
    void repaintMainWindow() override {
        ++repaints_;
        if (onRepaint) onRepaint();
    }
    int repaints() const { return repaints_; }
    // Runs at every repaint of the main window: the operator acting on what the window shows at
    // a moment that handles no events (the "Dwell" of a run).
    std::function<void()> onRepaint;

  private:
    struct Scheduled {
        double at;
        std::function<void()> action;
    };

    Clock& clock_;
    std::deque<MessageAnswer> messageAnswers_;
    std::deque<std::string> entryAnswers_;
    std::deque<SystemAnswer> systemAnswers_;
    std::deque<int> presetAnswers_;
    std::deque<std::string> textAnswers_;
    std::deque<std::function<void(ModalWindow&)>> windowActions_;
    std::vector<Scheduled> scheduled_;
    std::vector<Shown> shown_;
    int pendingEventCalls_ = 0;
    int handlingDepth_ = 0;
    int repaints_ = 0;
    SplashContent splash_;
    bool splashUp_ = false;
};

}  // namespace vantor
