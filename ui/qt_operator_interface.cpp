/*
 * Implements the operator interface on Qt. Each request becomes a modal dialog owned by the
 * attached main window, and most calls run the sync callback first so the window matches its
 * model. Dialogs open either where placeDialog puts them or centred on the screen when first
 * shown. A repeating application timer reads the attached clock during every event loop, unless
 * the hold callback says a stream owns the card. Event processing can also be run with all
 * operator input and the main window's timers blocked, through a scoped InputBlocker.
 */
#include "ui/qt_operator_interface.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>

#include "ui/about.h"
#include "ui/error_form.h"
#include "ui/fr_form.h"
#include "ui/hz_dialog_goto_form.h"
#include "ui/input_form.h"
#include "ui/model_dialog.h"
#include "ui/scroll_form.h"
#include "ui/setup_form_new.h"
#include "ui/skip_form.h"
#include "ui/window_placement.h"

namespace vantor::ui {

namespace {

// While an outside program runs in front: every window of the program paints and answers the
// desktop, but clicks, keys and closing are dropped (not kept for later), and the main window's
// timers do not run their handlers.
class InputBlocker final : public QObject {
  public:
    // The filter is active only while this object lives, so blocking ends when the scoped blocker
    // goes out of scope.
    explicit InputBlocker(QWidget* mainWindow) : mainWindow_(mainWindow) {
        qApp->installEventFilter(this);
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::Close:
                // Returning true drops the event for good, so clicks and keys made while the
                // outside program runs are never replayed.
                return true;
            case QEvent::Timer:
                // Timer events are dropped only for objects whose parent is the main window, such
                // as its child QTimers, so their timeouts do not fire. Timers owned by the
                // application, including the clock service, still run.
                return mainWindow_ != nullptr && watched->parent() == mainWindow_;
            default:
                return false;
        }
    }

  private:
    QPointer<QWidget> mainWindow_;
};

// Often enough for the card to answer its control socket and serial terminals promptly.
constexpr int kClockServiceIntervalMs = 20;

// Centres a window on the screen the moment it is shown, when it has its final size. A dialog
// whose parent is not on the screen yet (the start-up's warnings) would otherwise open at the
// screen's top-left corner.
class CentreOnScreen final : public QObject {
  public:
    // The filter is parented to the window, so it goes with it. It returns false so the Show event
    // still reaches the window. It re-centres on every show.
    explicit CentreOnScreen(QWidget* window) : QObject(window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            if (const QScreen* screen = window->screen())
                window->move(screen->availableGeometry().center() - window->rect().center());
        }
        return false;
    }
};

// A window counts as on screen only when it exists and is visible.
bool onScreen(const QWidget* window) {
    return window != nullptr && window->isVisible();
}
}  // namespace

QtOperatorInterface::QtOperatorInterface() = default;
// The clock service timer belongs to the application, which outlives this object and the clock
// the timer reads: it goes with this object.
QtOperatorInterface::~QtOperatorInterface() {
    delete clockService_;
}

void QtOperatorInterface::attachMainWindow(QWidget* window, std::function<QSizeF()> scale,
                                           std::function<void()> sync) {
    mainWindow_ = window;
    scale_ = std::move(scale);
    sync_ = std::move(sync);
}

void QtOperatorInterface::keepClockServed(Clock& clock) {
    // A timer of the application's thread fires in every event loop, a modal dialog's included.
    if (clockService_ == nullptr) clockService_ = new QTimer(qApp);
    // Dropping the old connections makes each call replace the clock being read instead of adding
    // a second reader. The lambda keeps a reference, so the clock must stay alive while the timer
    // runs.
    clockService_->disconnect();
    QObject::connect(clockService_, &QTimer::timeout, clockService_,
                     [&clock] { clock.monotonicSeconds(); });
    clockService_->start(kClockServiceIntervalMs);
}

MessageAnswer QtOperatorInterface::messageBox(const MessageBoxRequest& request) {
    // The main window is brought up to date before the modal dialog opens, so it shows the current
    // state behind the box.
    if (sync_) sync_();
    ErrorForm form(request, mainWindow_);
    new CentreOnScreen(&form);  // the message box always starts centred on the screen
    form.exec();
    // The window is repainted at once after the box closes, so the area the box covered does not
    // wait for the next paint pass.
    if (mainWindow_) mainWindow_->repaint();
    return form.choice();
}

std::string QtOperatorInterface::numericEntry(const NumericEntryRequest& request) {
    if (sync_) sync_();
    InputForm form(request, scale_ ? scale_() : QSizeF(1, 1), mainWindow_);
    // When placeDialog does not place the dialog, the dialog is centred on the screen when it
    // first shows.
    if (!placeDialog(form, request.placement, placementReference(request.placement, mainWindow_)))
        new CentreOnScreen(&form);
    form.exec();
    return form.result().toStdString();
}

SystemAnswer QtOperatorInterface::systemMessageBox(const SystemMessageRequest& request) {
    QMessageBox box(mainWindow_);
    if (!onScreen(mainWindow_)) new CentreOnScreen(&box);
    box.setWindowTitle(QString::fromStdString(request.title));
    // CR LF becomes LF so the box does not show an extra break for each line.
    box.setText(QString::fromStdString(request.text).replace("\r\n", "\n"));
    switch (request.icon) {
        case SystemIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case SystemIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case SystemIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case SystemIcon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case SystemIcon::None:
            break;
    }
    struct Choice {
        SystemAnswer answer;
        QMessageBox::StandardButton button;
    };
    // Each button set becomes an ordered list that pairs each answer with its Qt button. The same
    // list builds the buttons, picks the default and maps the pressed button back.
    std::vector<Choice> choices;
    switch (request.buttons) {
        case SystemButtons::Ok:
            choices = {{SystemAnswer::Ok, QMessageBox::Ok}};
            break;
        case SystemButtons::OkCancel:
            choices = {{SystemAnswer::Ok, QMessageBox::Ok},
                       {SystemAnswer::Cancel, QMessageBox::Cancel}};
            break;
        case SystemButtons::YesNo:
            choices = {{SystemAnswer::Yes, QMessageBox::Yes}, {SystemAnswer::No, QMessageBox::No}};
            break;
        case SystemButtons::YesNoCancel:
            choices = {{SystemAnswer::Yes, QMessageBox::Yes},
                       {SystemAnswer::No, QMessageBox::No},
                       {SystemAnswer::Cancel, QMessageBox::Cancel}};
            break;
        case SystemButtons::RetryCancel:
            choices = {{SystemAnswer::Retry, QMessageBox::Retry},
                       {SystemAnswer::Cancel, QMessageBox::Cancel}};
            break;
        case SystemButtons::AbortRetryIgnore:
            choices = {{SystemAnswer::Abort, QMessageBox::Abort},
                       {SystemAnswer::Retry, QMessageBox::Retry},
                       {SystemAnswer::Ignore, QMessageBox::Ignore}};
            break;
    }
    // The buttons are OR-ed into one set. A default answer that is not in the set leaves the
    // default to Qt.
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices)
        buttons |= c.button;
    box.setStandardButtons(buttons);
    for (const Choice& c : choices)
        if (c.answer == request.defaultAnswer) box.setDefaultButton(c.button);
    // Because only standard buttons are used, exec returns the StandardButton that was pressed,
    // which is compared against each choice.
    const int pressed = box.exec();
    for (const Choice& c : choices)
        if (pressed == c.button) return c.answer;
    // Closed by the window's frame or Escape: the answer that goes no further.
    if (request.buttons == SystemButtons::AbortRetryIgnore) return SystemAnswer::Abort;
    // For example, OkCancel or YesNo closed from the frame gives Cancel, and Ok alone gives Ok.
    return choices.size() > 1 ? SystemAnswer::Cancel : SystemAnswer::Ok;
}

int QtOperatorInterface::chooseMachinePreset() {
    FRform form;  // places itself on the screen
    form.exec();
    // The window only closes through OK with a model chosen; should it close otherwise, the
    // most common machine is set up.
    const int preset = form.chosenPreset();
    return preset != 0 ? preset : 2;
}

std::string QtOperatorInterface::textEntry(const TextEntryRequest& request) {
    if (sync_) sync_();
    QInputDialog box(mainWindow_);
    box.setObjectName("InputBox");
    box.setWindowTitle(QString::fromStdString(request.title));
    box.setLabelText(QString::fromStdString(request.prompt));
    box.setTextEchoMode(request.secret ? QLineEdit::Password : QLineEdit::Normal);
    box.setTextValue(QString::fromStdString(request.initialText));
    // A cancelled box gives an empty string. On acceptance the text is converted to Latin-1, so
    // characters outside it do not survive.
    if (box.exec() != QDialog::Accepted) return {};
    return box.textValue().toLatin1().toStdString();
}

void QtOperatorInterface::showModalWindow(ModalWindow& window) {
    if (sync_) sync_();
    // The first type that matches picks the form. A window of none of these types shows nothing
    // but is still closed below.
    if (auto* setup = dynamic_cast<SetupDialog*>(&window)) {
        SetupFormNew form(*setup, mainWindow_);
        form.exec();
    } else if (auto* skip = dynamic_cast<SkipDialog*>(&window)) {
        SkipForm form(*skip, mainWindow_);
        form.exec();
    } else if (auto* scroller = dynamic_cast<SpindleScroller*>(&window)) {
        ScrollForm form(*scroller, mainWindow_);
        form.exec();
    } else if (auto* chooser = dynamic_cast<HomeZeroChooser*>(&window)) {
        HZDialog form(*chooser, mainWindow_);
        form.exec();
    } else if (auto* gotoDialog = dynamic_cast<GotoDialog*>(&window)) {
        GotoForm form(*gotoDialog, mainWindow_);
        form.exec();
    } else if (auto* small = dynamic_cast<ModelWindow*>(&window)) {
        ModelDialog dialog(*small, mainWindow_);
        dialog.exec();
    }
    // Whichever way the form ended, the model always sees the window closed, by the frame if it
    // did not close itself. The main window is then synced again with the result.
    if (!window.closed()) window.closeByFrame();
    if (sync_) sync_();
}

void QtOperatorInterface::showSplash(const SplashContent& content) {
    splash_ = std::make_unique<About>(content, true);
    splash_->show();
    // The wait cursor is pushed here and popped only in closeSplash. processEvents lets the splash
    // paint before start-up goes on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
}

void QtOperatorInterface::closeSplash() {
    // This returns early when there is no splash, so the override cursor is restored only once for
    // each splash shown.
    if (!splash_) return;
    splash_.reset();
    QApplication::restoreOverrideCursor();
}

void QtOperatorInterface::handlePendingEvents() {
    if (sync_) sync_();
    if (splash_) splash_->repaint();
    // The depth counts nested calls, since processEvents may reach this method again, and
    // handlingPendingEvents stays true until the outermost call returns.
    ++handlingDepth_;
    QCoreApplication::processEvents();
    --handlingDepth_;
}

void QtOperatorInterface::handleEventsWithoutInput() {
    if (sync_) sync_();
    InputBlocker blocker(mainWindow_);
    // When the hold callback reports streaming, the service timer's signals are blocked for this
    // pass, so its timeout does not read the clock. With a null object the QSignalBlocker does
    // nothing. Either way the blocking ends after processEvents, in reverse order of construction.
    const QSignalBlocker clockServiceHeld(clockServiceHeld_ && clockServiceHeld_() ? clockService_
                                                                                   : nullptr);
    QCoreApplication::processEvents();
}

void QtOperatorInterface::repaintMainWindow() {
    if (sync_) sync_();
    if (mainWindow_) mainWindow_->repaint();
}

}  // namespace vantor::ui
