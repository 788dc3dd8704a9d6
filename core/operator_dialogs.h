#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/app_identity.h"
#include "core/event_log.h"
#include "core/main_window_model.h"
#include "core/run_state.h"
#include "platform/operator_interface.h"

namespace vantor {

// Message box design geometry (twips) and its enlarged form for messages marked with "~".
struct MessageBoxLayout {
    Rect window;
    Rect label;
    Rect buttons[3];
};
inline constexpr double kMessageBoxDesignWidth = 4710;
inline constexpr double kMessageBoxDesignHeight = 2490;

// The layout for a message with `lineBreaks` line breaks, enlarged or as designed.
MessageBoxLayout messageBoxLayout(int lineBreaks, bool enlarged);

// Keys in the message box: Enter or Y choose "&Yes" when it is shown, else the second button;
// Escape or N choose the second button; C chooses "&Cancel" (even when it is hidden). Any other
// key chooses nothing (the box flashes).
enum class DialogKey { Enter, Escape, Other };
std::optional<MessageAnswer> messageBoxKeyChoice(DialogKey key, char letter, bool yesVisible,
                                                 bool noVisible);

// How a message is shown: as designed and logged as an error block, or enlarged and kept out
// of the log (texts quoted with a leading "~").
enum class MessageStyle { Logged, EnlargedUnlogged };

// Numeric entry accepts digits, the decimal point and Backspace; everything else is dropped.
bool numericEntryAccepts(char key);
// What of a text reaching the entry by another way than a key (a paste, a drop) stays: its
// digits and decimal points, in order.
std::string numericEntryFiltered(std::string_view text);

// The two dialogs every part of the program uses to talk to the operator, and the focus helper.
class OperatorDialogs {
  public:
    OperatorDialogs(OperatorInterface& ui, const EventLog& log, RunState& run,
                    MainWindowModel& mainWindow, const AppIdentity& identity);

    // Shows `text` (line breaks "\r\n") and returns the operator's answer (No for the
    // notice's OK). A logged message is written to the event log as an error block; any
    // message during a run or a tool change stops it once answered.
    MessageAnswer showOperatorMessage(std::string_view text, MessageLevel level,
                                      MessageStyle style = MessageStyle::Logged);
    // The same for a quoted text whose leading "~" asks for the enlarged, unlogged style.
    MessageAnswer showMarkedMessage(std::string_view text, MessageLevel level);

    // Asks for a number. Returns the trimmed text after OK, empty after Cancel; it stays
    // readable as inputResult until the next entry. Tags "0".."3" write the value into the main
    // window's speed or jog-step label.
    const std::string& askNumber(const NumericEntryRequest& request);
    const std::string& inputResult() const { return inputResult_; }

    const AppIdentity& identity() const { return identity_; }

    // Gives the keyboard focus back to the main window's positions panel.
    void refocusMainWindow() { ++mainWindow_.focusRequests; }

  private:
    OperatorInterface& ui_;
    const EventLog& log_;
    RunState& run_;
    MainWindowModel& mainWindow_;
    const AppIdentity& identity_;
    std::string inputResult_;
};

// The value label text for a number typed for the main window's speed (tags 0..2) or jog step
// (tag 3).
std::string speedLabelText(int index, double value);

}  // namespace vantor
