#pragma once

#include <string>

namespace vantor {

// The operator message box's three severities: a notice with OK only (button face), a question
// (yellow) and an error (red, caption "ERROR").
enum class MessageLevel { Notice, Question, Error };
// The button chosen: "&Yes", "&No" (the notice's "OK"), "&Cancel".
enum class MessageAnswer { Yes, No, Cancel };

// What the operator message box shows. The shell decides the content (which buttons, whether
// the text is enlarged, what is logged); the implementation only renders it and returns the
// operator's choice.
struct MessageBoxRequest {
    std::string text;  // line breaks are "\r\n"; the enlarging "~" marker is already removed
    MessageLevel level = MessageLevel::Notice;
    bool enlarged = false;
    bool yesVisible = false;     // button 0, "&Yes"
    bool noVisible = true;       // button 1, "&No" or "OK" at level 0
    bool cancelVisible = false;  // button 2, "&Cancel"
    std::string caption;         // the application title, or "ERROR" at level 2
    int lineBreaks = 0;          // places the text in the enlarged layout
};

// Where a dialog opens, relative to another window of the program: the point (`across`,
// `down`) of that window, as shares of its width and height, takes the dialog's `anchor`.
struct WindowPlacement {
    enum class Reference { MainWindow, DialogInFront };  // the window asking, for the second
    enum class Anchor { Centre, TopLeft, BottomLeft };   // which point of the dialog goes there
    Reference reference = Reference::MainWindow;
    Anchor anchor = Anchor::Centre;
    double across = 0.5;
    double down = 0.5;
    bool operator==(const WindowPlacement&) const = default;
};

// The numeric entry dialog: one number, digits and a decimal point only.
struct NumericEntryRequest {
    std::string prompt;
    std::string initialText;
    std::string tag;    // "0".."3" for the main window's speed values, "9" for any other number
    std::string title;  // empty: the prompt
    WindowPlacement placement;  // centred on the main window unless the caller says otherwise
};

// The platform's own message box (used where the system shows a plain message box with an icon
// rather than the operator message box).
enum class SystemIcon { None, Information, Warning, Question, Critical };
enum class SystemButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class SystemAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct SystemMessageRequest {
    std::string title;
    std::string text;
    SystemIcon icon = SystemIcon::None;
    SystemButtons buttons = SystemButtons::Ok;
    SystemAnswer defaultAnswer = SystemAnswer::Ok;
};

// A modal input box asking for one line of text (the setup password). A secret entry is shown
// masked and never echoed.
struct TextEntryRequest {
    std::string title;
    std::string prompt;
    bool secret = false;
    std::string initialText;  // what the box holds when it opens: Enter takes it
};

// A window of the program whose model and behaviour live in the logic (the setup dialog). The
// operator interface shows the window that renders it, modally, until the logic closes it.
class ModalWindow {
  public:
    virtual ~ModalWindow() = default;
    // The operator closed the window by its frame: the window's own Cancel.
    virtual void closeByFrame() = 0;
    virtual bool closed() const = 0;
};

// What the start-up splash (the About window without its OK button) shows.
struct SplashContent {
    std::string title;  // application title, version and build
    std::string text;   // the maker's text, or the OEM's
};

// The operator at the machine, as the logic sees them. Every modal dialog is a call here that
// returns the operator's answer; the Qt build runs real dialogs, tests a scripted operator.
// All calls happen on the user-interface thread.
class OperatorInterface {
  public:
    virtual ~OperatorInterface() = default;

    // Modal operator message box; returns the chosen button. Keys choose buttons too
    // (Enter/Y, Escape/N, C), so a hidden button may be returned.
    virtual MessageAnswer messageBox(const MessageBoxRequest& request) = 0;

    // Modal numeric entry; returns the trimmed text after OK, an empty text after Cancel.
    virtual std::string numericEntry(const NumericEntryRequest& request) = 0;

    virtual SystemAnswer systemMessageBox(const SystemMessageRequest& request) = 0;

    // Modal input box; returns the text as typed after OK, an empty text after Cancel.
    virtual std::string textEntry(const TextEntryRequest& request) = 0;

    // Shows `window` modally and returns once the logic has closed it.
    virtual void showModalWindow(ModalWindow& window) = 0;

    // First-time setup: the operator picks the machine model most like theirs; returns the
    // machine preset (1..5) to apply. Only returns once a model was chosen.
    virtual int chooseMachinePreset() = 0;

    // The splash covers the start-up; it shows "Loading..." and the hourglass until closed.
    virtual void showSplash(const SplashContent& content) = 0;
    virtual void closeSplash() = 0;

    // Let the user interface handle pending events (repaint, button clicks, timers). Long loops
    // call this between polls of the controller.
    virtual void handlePendingEvents() = 0;

    // True while handlePendingEvents is handling events: whatever happens then (a click, a timer,
    // a request to close) happens inside a machine operation that is waiting for the machine.
    virtual bool handlingPendingEvents() const = 0;

    // Repaint the main window from its model now, without handling any input: for a status
    // text an operation shows before a wait that must not take clicks or keys.
    virtual void repaintMainWindow() = 0;

    // While an outside program runs in front (the toolpath viewer): the windows keep painting
    // and the desktop sees them alive, but no click or key reaches them and no window timer
    // runs its handler. Called often while the wait lasts.
    virtual void handleEventsWithoutInput() { repaintMainWindow(); }
};

}  // namespace vantor
