/*
 * Builds the main console window from the main-window model and passes the operator's actions to
 * the logic and the bindings. The constructor builds the controls through ModelWidgets and
 * connects each control's signal to a lambda that calls the logic or a binding and then sync(). It
 * also installs the window as an application-wide event filter, so keys and selected mouse events
 * are caught before any control sees them. sync() is the one step that writes model state back
 * out: widgets, scan view geometry, title, timers, focus requests and a pending close. Resize,
 * minimise, activation and close are forwarded to the logic, and a close is cancelled unless
 * onClose() returns true.
 */
#include "ui/form1.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <functional>

#include "ui/qt_input_state.h"

namespace vantor::ui {

namespace {

// Copies each modifier flag separately and maps the listed keys one to one. A–Z become Letter with
// an upper-case character, and every other key becomes Other, so this path always returns a value.
// Example: Qt::Key_C gives 'A' + 2 = 'C', because Qt's letter codes run contiguously from Key_A.
std::optional<KeyPress> translate(const QKeyEvent* event) {
    KeyPress k;
    const Qt::KeyboardModifiers mods = event->modifiers();
    k.shift = mods.testFlag(Qt::ShiftModifier);
    k.ctrl = mods.testFlag(Qt::ControlModifier);
    k.alt = mods.testFlag(Qt::AltModifier);
    k.keypad = mods.testFlag(Qt::KeypadModifier);
    const int key = event->key();
    switch (key) {
        case Qt::Key_Left:
            k.key = Key::Left;
            break;
        case Qt::Key_Up:
            k.key = Key::Up;
            break;
        case Qt::Key_Right:
            k.key = Key::Right;
            break;
        case Qt::Key_Down:
            k.key = Key::Down;
            break;
        case Qt::Key_Plus:
            k.key = Key::Plus;
            break;
        case Qt::Key_Equal:
            k.key = Key::Plus;
            break;  // "+" shares its key with "=" unshifted
        case Qt::Key_Minus:
            k.key = Key::Minus;
            break;
        case Qt::Key_Comma:
            k.key = Key::Comma;
            break;
        case Qt::Key_Period:
            k.key = Key::Period;
            break;
        case Qt::Key_F1:
            k.key = Key::F1;
            break;
        case Qt::Key_F2:
            k.key = Key::F2;
            break;
        case Qt::Key_F3:
            k.key = Key::F3;
            break;
        case Qt::Key_F4:
            k.key = Key::F4;
            break;
        case Qt::Key_F5:
            k.key = Key::F5;
            break;
        case Qt::Key_F6:
            k.key = Key::F6;
            break;
        case Qt::Key_F7:
            k.key = Key::F7;
            break;
        case Qt::Key_F8:
            k.key = Key::F8;
            break;
        case Qt::Key_F9:
            k.key = Key::F9;
            break;
        default:
            if (key >= Qt::Key_A && key <= Qt::Key_Z) {
                k.key = Key::Letter;
                k.letter = static_cast<char>('A' + (key - Qt::Key_A));
            } else {
                k.key = Key::Other;
            }
    }
    return k;
}

// The small close mark at the top right: a cross on a red square.
QPixmap closeMarkPicture(QSize size) {
    // An empty size, such as a label not yet laid out at 0x0, falls back to 16x16 so there is
    // always something to paint.
    QPixmap picture(size.isEmpty() ? QSize(16, 16) : size);
    picture.fill(QColor(0xB0, 0x20, 0x20));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    // Insets the cross 4 px on every side. On 16x16 the strokes run from (4,4) to (12,12) and from
    // (12,4) to (4,12).
    const QRectF r = QRectF(picture.rect()).adjusted(4, 4, -4, -4);
    painter.drawLine(r.topLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomLeft());
    return picture;
}

}  // namespace

// Member order matters here: bindings_ and logic_ are initialised before widgets_ and timers_,
// which are built from them.
Form1::Form1(MainWindowBindings bindings, MainWindowLogic& logic)
    : QWidget(nullptr),
      bindings_(bindings),
      logic_(logic),
      widgets_(this, bindings.mainWindow),
      timers_(this, bindings.mainWindow.timers, [this](const std::string& name) {
          // Each timer that fires reaches the logic by name, and the following sync() shows
          // whatever the tick changed.
          logic_.tick(name);
          sync();
      }) {
    setObjectName("Form1");
    setAutoFillBackground(false);
    // Model sizes are in twips, and dividing by kTwipsPerPixel converts them to pixels, truncated
    // toward zero.
    setMinimumSize(static_cast<int>(kMainMinimumWidth / kTwipsPerPixel),
                   static_cast<int>(kMainMinimumHeight / kTwipsPerPixel));
    resize(static_cast<int>(kMainDesignWidth / kTwipsPerPixel),
           static_cast<int>(kMainDesignHeight / kTwipsPerPixel));
    // The controls must be built before any widget lookup below. The scan view is parented to the
    // kScanView control, and sync() fits it to that frame.
    widgets_.build();
    scanView_ = new ScanViewWidget(bindings_.scanView, bindings_.scan, bindings_.mainWindow,
                                   widgets_.widget(std::string(ctl::kScanView)));
    // StrongFocus lets the positions panel hold focus, which is where sync() sends each focus
    // request.
    if (QWidget* positions = widgets_.widget(std::string(ctl::kPositionsPanel)))
        positions->setFocusPolicy(Qt::StrongFocus);
    connectControls();
    if (auto* closeMark = widgets_.as<QLabel>(std::string(ctl::kCloseMark)))
        closeMark->setPixmap(closeMarkPicture(closeMark->size()));
    // Installed on the whole application and removed in the destructor, so no events are delivered
    // to a destroyed window.
    qApp->installEventFilter(this);
    sync();
}

Form1::~Form1() {
    qApp->removeEventFilter(this);
}

// Current size over design size, with both in twips. Example: a window half the design width and
// full design height gives (0.5, 1.0).
QSizeF Form1::scaleRatio() const {
    return QSizeF(width() * kTwipsPerPixel / kMainDesignWidth,
                  height() * kTwipsPerPixel / kMainDesignHeight);
}

void Form1::showAtStart() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On a 1920x1040 free area: w=1728, h=936, x=96 and y=104/4=26. The window is centred
        // across, with a quarter of the spare height above it.
        const int w = area.width() * 9 / 10;
        const int h = area.height() * 9 / 10;
        setGeometry(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 4, w,
                    h);
    }
    // The geometry set above is applied before maximising; when there is no primary screen, only
    // the maximise happens.
    showMaximized();
    // A window shown at start is the active one; the glyphs and bars are set on activation.
    logic_.onActivate();
    sync();
}

// Every lookup goes by control name, and a name with no matching control is skipped without a
// connection.
void Form1::connectControls() {
    for (int i = 0; i < 3; ++i) {
        if (auto* option = widgets_.as<QAbstractButton>(ctl::kSpindleOptions[i])) {
            // Acts on press, not click, so the choice takes effect on mouse down. The release only
            // tells the selectors the mouse is up.
            connect(option, &QAbstractButton::pressed, this, [this, i] {
                bindings_.spindleCoolantSelectors.spindleChosen(i);
                sync();
            });
            connect(option, &QAbstractButton::released, this, [this] {
                bindings_.spindleCoolantSelectors.mouseReleased();
                sync();
            });
        }
        if (auto* option = widgets_.as<QAbstractButton>(ctl::kCoolantOptions[i])) {
            connect(option, &QAbstractButton::pressed, this, [this, i] {
                bindings_.spindleCoolantSelectors.coolantChosen(i);
                sync();
            });
            connect(option, &QAbstractButton::released, this, [this] {
                bindings_.spindleCoolantSelectors.mouseReleased();
                sync();
            });
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (auto* option = widgets_.as<QAbstractButton>(ctl::kJogModeOptions[i])) {
            connect(option, &QAbstractButton::pressed, this, [this, i] {
                // Index 0 selects jog mode true and index 1 selects false.
                logic_.selectJogMode(i == 0);
                sync();
            });
            connect(option, &QAbstractButton::released, this, [this] {
                bindings_.dialogs.refocusMainWindow();
                sync();
            });
        }
    }
    for (int i = 0; i < 4; ++i) {
        // The raw scroll value is converted by ModelWidgets::modelValue before the bar index and
        // the value reach the manual panel.
        if (auto* bar = widgets_.as<QScrollBar>(ctl::kSpeedBars[i]))
            connect(bar, &QScrollBar::valueChanged, this, [this, i, bar](int value) {
                bindings_.manualPanel.speedBarChanged(i, ModelWidgets::modelValue(*bar, value));
                sync();
            });
        // Captions and values are interleaved: slot 2i holds bar i's caption and slot 2i+1 its
        // value. eventFilter divides by 2 to get the bar back, so slot 5 maps to bar 2.
        speedLabels_[static_cast<std::size_t>(2 * i)] = widgets_.widget(ctl::kSpeedCaptions[i]);
        speedLabels_[static_cast<std::size_t>(2 * i + 1)] = widgets_.widget(ctl::kSpeedValues[i]);
    }
    // The jog cross: a jog runs inside the press; the release (or anything else that ends a
    // jog) reaches it through the events it handles meanwhile. The jog locks its own panel, and
    // Qt lets go of a pressed button that becomes disabled with a released() of its own: only a
    // release on a live button is the operator's (a release over the locked panel is seen by
    // the jog's own watch of the mouse button).
    for (int i = 0; i < 9; ++i) {
        if (auto* button = widgets_.as<QAbstractButton>(ctl::kJogButtons[i])) {
            connect(button, &QAbstractButton::pressed, this, [this, i] {
                bindings_.manualPanel.pressJogButton(i, true);
                sync();
            });
            connect(button, &QAbstractButton::released, this, [this, button] {
                // This handler does not call sync(); a release on a disabled button is the one Qt
                // sends when the jog locks the panel.
                if (button->isEnabled()) bindings_.manualPanel.releaseJog();
            });
        }
    }
    // Each action is a std::function capturing this, copied into its connection, so the array can
    // be a local.
    const std::pair<std::string_view, std::function<void()>> manualButtons[] = {
        {ctl::kHomeButton, [this] { bindings_.manualPanel.homeZeroButton(false, false); }},
        {ctl::kZeroButton, [this] { bindings_.manualPanel.homeZeroButton(true, false); }},
        {ctl::kGotoButton, [this] { bindings_.manualPanel.gotoButton(); }}};
    for (const auto& [name, action] : manualButtons)
        if (auto* button = widgets_.as<QAbstractButton>(std::string(name)))
            connect(button, &QAbstractButton::pressed, this, [this, act = action] {
                act();
                sync();
            });
    if (auto* bar = widgets_.as<QScrollBar>(std::string(ctl::kFeedOverrideBar)))
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            logic_.feedOverrideChanged(ModelWidgets::modelValue(*bar, value));
            sync();
        });
    // The run commands. Stop acts when pressed (its click does nothing).
    if (auto* stop = widgets_.as<QAbstractButton>(std::string(ctl::kStopButton)))
        connect(stop, &QAbstractButton::pressed, this, [this] {
            logic_.stopButtonDown();
            sync();
        });
    if (auto* setup = widgets_.as<QAbstractButton>(std::string(ctl::kSetupButton)))
        connect(setup, &QAbstractButton::pressed, this, [this] {
            logic_.onSetupButton();
            sync();
        });
    // The program's editor and toolpath viewer, the run commands, the probing commands.
    // Plain functions rather than member pointers: GCC 12 under the sanitizers takes a member
    // pointer copied into a lambda for a maybe-uninitialized value.
    using Handler = void (*)(MainWindowLogic&);
    const std::pair<std::string_view, Handler> programButtons[] = {
        {ctl::kTraceButton, [](MainWindowLogic& l) { l.traceButton(); }},
        {ctl::kScanButton, [](MainWindowLogic& l) { l.scanButton(); }},
        {ctl::kEditButton, [](MainWindowLogic& l) { l.editProgram(); }},
        {ctl::kPreprocessButton, [](MainWindowLogic& l) { l.preprocess(); }},
        {ctl::kStartButton, [](MainWindowLogic& l) { l.startButton(); }},
        {ctl::kPauseButton, [](MainWindowLogic& l) { l.pauseButton(); }},
        {ctl::kSidePauseButton, [](MainWindowLogic& l) { l.sidePauseButton(); }},
        {ctl::kSkipButton, [](MainWindowLogic& l) { l.skipButton(); }},
        {ctl::kPreviewButton, [](MainWindowLogic& l) { l.previewProgram(); }}};
    for (const auto& [name, handler] : programButtons)
        if (auto* button = widgets_.as<QAbstractButton>(std::string(name)))
            connect(button, &QAbstractButton::clicked, this, [this, command = handler] {
                command(logic_);
                sync();
            });
    // The scan view's buttons; the scans' Stop acts when pressed.
    for (int index : ctl::kViewButtonIndexes)
        if (auto* button = widgets_.as<QAbstractButton>(ctl::kViewButtons[index]))
            connect(button, &QAbstractButton::clicked, this, [this, index] {
                logic_.viewButton(index);
                sync();
            });
    if (auto* stop = widgets_.as<QAbstractButton>(std::string(ctl::kSideStopButton)))
        connect(stop, &QAbstractButton::pressed, this, [this] {
            logic_.sideStopButton();
            sync();
        });
    // "&File" saves the scan's points: pressed, or a key released on it.
    if (auto* file = widgets_.as<QAbstractButton>(std::string(ctl::kFileButton))) {
        // StrongFocus lets the button keep focus, so a key release reaches eventFilter, which runs
        // the same file action. fileButton_ is stored for that comparison.
        file->setFocusPolicy(Qt::StrongFocus);
        connect(file, &QAbstractButton::pressed, this, [this] {
            logic_.fileButton();
            sync();
        });
        fileButton_ = file;
    }
    // The toolchanger: the Tool button (pressed, or a key released on it) and the Chuck button.
    if (auto* tool = widgets_.as<QAbstractButton>(std::string(ctl::kToolButton))) {
        tool->setFocusPolicy(Qt::StrongFocus);
        connect(tool, &QAbstractButton::pressed, this, [this] {
            bindings_.toolOperations.onToolButton();
            sync();
        });
        toolButton_ = tool;
    }
    if (auto* chuck = widgets_.as<QAbstractButton>(std::string(ctl::kChuckButton)))
        connect(chuck, &QAbstractButton::clicked, this, [this] {
            bindings_.toolOperations.chuckControl();
            bindings_.dialogs.refocusMainWindow();
            sync();
        });
    // Hints 5 and 6 of kKeyHints; eventFilter maps slot 0 to function key 5 and slot 1 to function
    // key 6.
    presetHints_ = {widgets_.widget(ctl::kKeyHints[5]), widgets_.widget(ctl::kKeyHints[6])};
    closeMark_ = widgets_.widget(std::string(ctl::kCloseMark));
    spindleTargets_ = {widgets_.widget(ctl::kSpindleCoolantCaptions[0]),
                       widgets_.widget(ctl::kSpindleOptions[1]),
                       widgets_.widget(ctl::kSpindleOptions[2])};
}

void Form1::sync() {
    MainWindowModel& m = bindings_.mainWindow;
    // The widgets are synced first, so the scan view frame's geometry below is current.
    widgets_.sync();
    if (const auto* area = qobject_cast<QFrame*>(widgets_.widget(std::string(ctl::kScanView))))
        if (scanView_->geometry() != area->contentsRect())
            scanView_->setGeometry(area->contentsRect());
    scanView_->sync();
    const QString caption = QString::fromStdString(m.caption);
    if (windowTitle() != caption) setWindowTitle(caption);
    timers_.sync(m.timers);
    // A counter, not a flag, is compared here: any number of requests since the last sync gives a
    // single setFocus.
    if (m.focusRequests != focusRequestsSeen_) {
        focusRequestsSeen_ = m.focusRequests;
        if (QWidget* positions = widgets_.widget(std::string(ctl::kPositionsPanel)))
            positions->setFocus();
    }
    // closing_ allows only one queued close. The zero-delay timer runs close() after the current
    // handler returns, and closeEvent clears both flags when the logic refuses to quit.
    if (bindings_.shell.closeRequested && !closing_) {
        closing_ = true;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

bool Form1::handleKey(QKeyEvent* event) {
    // translate always returns a value, so every key reaches onKeyDown. The true return consumes
    // the event before any control sees it.
    if (const auto key = translate(event)) logic_.onKeyDown(*key);
    sync();
    return true;  // the window swallows every key
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the whole application: most events pass straight through.
    const QEvent::Type type = event->type();
    // The File and Tool key releases are checked before the general KeyRelease branch, which would
    // otherwise treat them as jog key ups. The non-null test keeps a missing button from matching.
    if (type == QEvent::KeyRelease && watched == fileButton_ && fileButton_ != nullptr) {
        logic_.fileButton();
        sync();
        return true;
    }
    if (type == QEvent::KeyRelease && watched == toolButton_ && toolButton_ != nullptr) {
        // A key released on the Tool button acts as a press of it, then the window has the keys.
        bindings_.toolOperations.onToolButton();
        bindings_.dialogs.refocusMainWindow();
        sync();
        return true;
    }
    if (type == QEvent::KeyPress) {
        auto* target = qobject_cast<QWidget*>(watched);
        // Only presses aimed at widgets in this window are handled; presses in dialogs and other
        // top-level windows pass through.
        if (target != nullptr && target->window() == this)
            return handleKey(static_cast<QKeyEvent*>(event));
        return false;
    }
    if (type == QEvent::KeyRelease) {
        auto* target = qobject_cast<QWidget*>(watched);
        if (target == nullptr || target->window() != this) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat sends releases while the key is still down; only the real one counts.
        if (!key->isAutoRepeat())
            bindings_.manualPanel.jogKeyUp(
                QtInputState::jogKeyOf(key->key(), key->modifiers().testFlag(Qt::KeypadModifier)));
        // Every key release in this window is consumed, auto-repeated ones included; only a real
        // release ends a jog key.
        return true;
    }
    if (type == QEvent::MouseButtonDblClick) {
        for (std::size_t i = 0; i < speedLabels_.size(); ++i)
            if (watched == speedLabels_[i] && watched != nullptr) {
                // Example: a double click on slot 3, the value of bar 1, gives 3/2 = 1.
                bindings_.manualPanel.speedValueDoubleClick(static_cast<int>(i / 2));
                sync();
                return true;
            }
    }
    // Anything that is not a mouse button event stops here and passes through.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    if (watched == presetHints_[0] || watched == presetHints_[1]) {
        const int functionKey = watched == presetHints_[0] ? 5 : 6;
        // Double clicks and releases on the hints go to the logic but are not consumed; presses
        // also fall through to the false return.
        if (type == QEvent::MouseButtonDblClick) {
            logic_.onPresetHintDoubleClick(functionKey);
            sync();
        } else if (type == QEvent::MouseButtonRelease) {
            const auto mods = static_cast<QMouseEvent*>(event)->modifiers();
            logic_.onPresetHintMouseUp(functionKey, mods.testFlag(Qt::ShiftModifier),
                                       mods.testFlag(Qt::ControlModifier));
            sync();
        }
    } else if (type == QEvent::MouseButtonDblClick &&
               std::find(spindleTargets_.begin(), spindleTargets_.end(), watched) !=
                   spindleTargets_.end()) {
        logic_.onSpindleDoubleClick();
        sync();
        return true;
    } else if (watched == closeMark_ && type == QEvent::MouseButtonPress) {
        logic_.onCloseMark();
        sync();
        return true;
    }
    return false;
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (std::string_view panel : kWorkPanels)
        if (QWidget* w = widgets_.widget(std::string(panel))) w->hide();
    // The work panels are hidden before the logic sees the new size in twips; sync() then applies
    // whatever the model holds.
    logic_.onResize(width() * kTwipsPerPixel, height() * kTwipsPerPixel, false);
    sync();
}

void Form1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A minimise first ends any jog. The logic returns a size for the minimised case, and the
    // queued lambda restores the normal state at that size after this handler returns.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        bindings_.manualPanel.releaseJog();
        // The console never disappears into the task bar: it comes back at its smallest size.
        const ResizeAction action = logic_.onResize(0, 0, true);
        QTimer::singleShot(0, this, [this, action] {
            setWindowState(Qt::WindowNoState);
            resize(static_cast<int>(action.widthTwips / kTwipsPerPixel),
                   static_cast<int>(action.heightTwips / kTwipsPerPixel));
            show();
        });
    } else if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            logic_.onActivate();
        } else {
            // Losing activation records lostFocus in the model before the jog is released.
            bindings_.mainWindow.lostFocus = true;
            bindings_.manualPanel.releaseJog();  // no jog runs on without the operator's eye
        }
        sync();
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    // The window's unload: the exit sequence ends the program from here, whichever way the
    // close came (the close mark, Alt+X, "/exit", the window manager). It comes back only when
    // the program goes on.
    bindings_.manualPanel.releaseJog();
    // The event stays accepted, so the window closes only when onClose() returns true.
    if (logic_.onClose()) return;
    // Clears the guards so a later close request can queue a close again, and ignore() keeps the
    // window open.
    closing_ = false;
    bindings_.shell.closeRequested = false;
    event->ignore();
}

void Form1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The window's background picture: a calm gradient behind the panels.
    QLinearGradient gradient(0, 0, 0, height());
    // The top is 30 % lighter than the base background colour and fades linearly to the base
    // colour at the bottom.
    gradient.setColorAt(0, toColor(kMainWindowBackground).lighter(130));
    gradient.setColorAt(1, toColor(kMainWindowBackground));
    painter.fillRect(rect(), gradient);
}

}  // namespace vantor::ui
