/*
 * Builds the modal operator message box from a MessageBoxRequest. messageBoxLayout gives the
 * window, label and three button rectangles in twips, the panel colour follows the message level,
 * and each button is shown or hidden as the request asks. Buttons never take focus. Mouse presses
 * on them and key presses on the panel are caught in eventFilter, so every answer goes through
 * choose, which records it and accepts. messageBoxKeyChoice maps keys to answers, and a key with
 * no answer flashes the panel instead.
 */
#include "ui/error_form.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "core/operator_dialogs.h"
#include "core/window_model.h"
#include "ui/model_widgets.h"

namespace vantor::ui {

namespace {

// Converts each field separately and truncates it, so the rectangles can lose a fractional pixel
// at each edge.
QRect pixels(const Rect& r) {
    return QRect(
        static_cast<int>(r.left / kTwipsPerPixel), static_cast<int>(r.top / kTwipsPerPixel),
        static_cast<int>(r.width / kTwipsPerPixel), static_cast<int>(r.height / kTwipsPerPixel));
}

// Notice falls through to the button-face colour, the same as any value the switch does not cover.
QColor levelColour(MessageLevel level) {
    switch (level) {
        case MessageLevel::Question:
            return toColor(kYellow);
        case MessageLevel::Error:
            return toColor(kRed);
        case MessageLevel::Notice:
            break;
    }
    return toColor(kButtonFace);
}

// Indexed in the same order as captions, visible and buttons_: 0 is Yes, 1 is No, 2 is Cancel.
constexpr MessageAnswer kButtonAnswers[] = {MessageAnswer::Yes, MessageAnswer::No,
                                            MessageAnswer::Cancel};

}  // namespace

ErrorForm::ErrorForm(const MessageBoxRequest& request, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      request_(request) {
    setObjectName("ErrorForm");
    setWindowTitle(QString::fromStdString(request.caption));
    setModal(true);
    const MessageBoxLayout layout = messageBoxLayout(request.lineBreaks, request.enlarged);
    setFixedSize(pixels(layout.window).size());

    panel_ = new QFrame(this);
    panel_->setObjectName("Picture1");
    panel_->setGeometry(pixels(layout.window));
    panel_->setAutoFillBackground(true);
    panel_->setFocusPolicy(Qt::StrongFocus);
    panel_->installEventFilter(this);
    QPalette palette = panel_->palette();
    palette.setColor(QPalette::Window, levelColour(request.level));
    panel_->setPalette(palette);

    label_ = new QLabel(QString::fromStdString(request.text), panel_);
    label_->setObjectName("Label1");
    label_->setGeometry(pixels(layout.label));
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label_->setWordWrap(true);
    QFont font = label_->font();
    font.setPointSizeF(request.enlarged ? 14 : 9.75);
    font.setBold(true);
    label_->setFont(font);

    // For a Notice the middle button reads OK, but it still answers No through kButtonAnswers.
    const char* captions[] = {"&Yes", request.level == MessageLevel::Notice ? "OK" : "&No",
                              "&Cancel"};
    const bool visible[] = {request.yesVisible, request.noVisible, request.cancelVisible};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(captions[i], panel_);
        button->setObjectName(QString("Command1_%1").arg(i));
        button->setGeometry(pixels(layout.buttons[i]));
        button->setVisible(visible[i]);
        // The focus stays on the panel so that every key reaches the box's own handler.
        button->setFocusPolicy(Qt::NoFocus);
        button->installEventFilter(this);
        buttons_[i] = button;
    }
    panel_->setFocus();
}

bool ErrorForm::eventFilter(QObject* watched, QEvent* event) {
    // Answers on mouse press, not release. The press is consumed here, so the button's own click
    // handling never runs.
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 3; ++i) {
            if (watched == buttons_[i]) {
                choose(kButtonAnswers[i]);
                return true;
            }
        }
    }
    // The panel holds the focus, so its key presses are sent to keyPressEvent and consumed before
    // the dialog's default handling.
    if (watched == panel_ && event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ErrorForm::keyPressEvent(QKeyEvent* event) {
    DialogKey key = DialogKey::Other;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) key = DialogKey::Enter;
    if (event->key() == Qt::Key_Escape) key = DialogKey::Escape;
    const QString text = event->text();
    // Takes the key's first character as Latin-1. Keys without text, such as arrows, give 0.
    const char letter = text.isEmpty() ? 0 : text.at(0).toLatin1();
    // Only the Yes and No visibility is passed, so which key choices are allowed does not depend
    // on whether Cancel is shown.
    const auto chosen = messageBoxKeyChoice(key, letter, request_.yesVisible, request_.noVisible);
    if (chosen) {
        choose(*chosen);
    } else {
        flash();
    }
}

void ErrorForm::choose(MessageAnswer answer) {
    choice_ = answer;
    // accept ends the modal loop, and the caller then reads choice().
    accept();
}

void ErrorForm::flash() {
    auto paint = [this](QColor colour) {
        QPalette palette = panel_->palette();
        palette.setColor(QPalette::Window, colour);
        panel_->setPalette(palette);
        panel_->repaint();
    };
    // repaint draws at once instead of waiting for the event loop, so the button-face colour
    // really shows before it is restored.
    paint(toColor(kButtonFace));
    // Restores the level colour after 10 ms. Giving this as the context means Qt drops the
    // callback if the box is destroyed first.
    QTimer::singleShot(10, this, [this, paint] { paint(levelColour(request_.level)); });
}

}  // namespace vantor::ui
