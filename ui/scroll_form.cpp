/*
 * Hosts the spindle scroller's window model in a modal dialog. The speed bar, the OK button and
 * key presses are passed to the scroller, and each is followed by sync. sync updates the widgets
 * and ends the dialog once the scroller reports that it is closed. The close box goes through
 * reject, which closes the scroller by frame first.
 */
#include "ui/scroll_form.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QScrollBar>
#include <cmath>

namespace vantor::ui {

ScrollForm::ScrollForm(SpindleScroller& scroller, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                              Qt::WindowCloseButtonHint),
      scroller_(scroller),
      widgets_(this, scroller.window()) {
    setObjectName("scrollform");
    setModal(true);
    setWindowTitle(QString::fromStdString(scroller.caption()));
    widgets_.build();
    if (auto* bar = widgets_.as<QScrollBar>(std::string(scrollctl::kSpeedBar))) {
        // With no focus on the bar, arrow keys reach keyPressEvent instead of moving the bar
        // directly.
        bar->setFocusPolicy(Qt::NoFocus);
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            scroller_.scroll(ModelWidgets::modelValue(*bar, value));
            sync();
        });
    }
    if (auto* ok = widgets_.as<QAbstractButton>(std::string(scrollctl::kOk))) {
        ok->setFocusPolicy(Qt::NoFocus);
        connect(ok, &QAbstractButton::clicked, this, [this] {
            scroller_.click(scrollctl::kOk);
            sync();
        });
    }
    const WindowModel& m = scroller.window();
    // The model's size in twips, divided by kTwipsPerPixel and rounded.
    resize(static_cast<int>(std::lround(m.scaleWidth() / kTwipsPerPixel)),
           static_cast<int>(std::lround(m.scaleHeight() / kTwipsPerPixel)));
    if (mainWindow != nullptr) {
        const QRect main = mainWindow->geometry();
        // The dialog's left edge sits at the main window's horizontal middle and its bottom edge
        // at 44 % of its height. For a main window 600 high at top 0 and a dialog 200 high, y =
        // 264 - 200 = 64.
        move(main.left() + main.width() / 2,
             main.top() + static_cast<int>(0.44 * main.height()) - height());
    }
    setFocusPolicy(Qt::StrongFocus);
    sync();
}

void ScrollForm::sync() {
    widgets_.sync();
    // The isVisible test keeps done() from running before the window shows, since the constructor
    // calls sync too.
    if (scroller_.closed() && isVisible()) done(QDialog::Accepted);
}

void ScrollForm::keyPressEvent(QKeyEvent* event) {
    using K = SpindleScroller::ScrollerKey;
    const int key = event->key();
    scroller_.key(key == Qt::Key_Up ? K::Up : key == Qt::Key_Down ? K::Down : K::Other);
    sync();
}

void ScrollForm::reject() {
    if (!scroller_.closed()) scroller_.closeByFrame();
    QDialog::reject();
}

}  // namespace vantor::ui
