#include "ui/setup_form_new.h"

#include <QAbstractButton>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <cmath>

namespace vantor::ui {

SetupFormNew::SetupFormNew(SetupDialog& dialog, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                              Qt::WindowCloseButtonHint),
      dialog_(dialog),
      widgets_(this, dialog.window()) {
    setObjectName("SetupFormNew");
    setModal(true);
    const SetupWindowModel& m = dialog.window();
    QSize size(static_cast<int>(std::lround(m.scaleWidth() / kTwipsPerPixel)),
               static_cast<int>(std::lround(m.scaleHeight() / kTwipsPerPixel)));
    widgets_.build();
    for (const TimerState& t : m.timers) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QString::fromStdString(t.name));
        const std::string name = t.name;
        connect(timer, &QTimer::timeout, this, [this, name] {
            dialog_.tick(name);
            sync();
        });
        timers_[t.name] = timer;
    }
    connectControls();
    resize(size);
    if (mainWindow != nullptr) {
        const QRect main = mainWindow->geometry();
        move(main.left() + main.width() * 25 / 1000, main.top() + main.height() * 25 / 1000);
    }
    sync();
}

void SetupFormNew::connectControls() {
    for (const ControlState& c : dialog_.window().controls()) {
        QWidget* w = widgets_.widget(c.name);
        const std::string name = c.name;
        if (auto* box = qobject_cast<QLineEdit*>(w)) {
            connect(box, &QLineEdit::textEdited, this, [this, name](const QString& text) {
                dialog_.type(name, text.toLatin1().toStdString());
                sync();
            });
        } else if (auto* list = qobject_cast<QListView*>(w)) {
            if (name != setupctl::kPageList) continue;
            connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this](const QModelIndex& row) {
                        dialog_.chooseRow(row.row());
                        sync();
                    });
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            button->setFocusPolicy(Qt::StrongFocus);
            connect(button, &QAbstractButton::clicked, this, [this, name] {
                dialog_.click(name);
                sync();
            });
        }
    }
}

void SetupFormNew::sync() {
    const SetupWindowModel& m = dialog_.window();
    widgets_.sync();
    const QString caption = QString::fromStdString(m.caption);
    if (windowTitle() != caption) setWindowTitle(caption);
    for (const TimerState& t : m.timers) {
        QTimer* timer = timers_[t.name];
        if (timer->interval() != t.intervalMs) timer->setInterval(t.intervalMs);
        if (t.enabled && !timer->isActive()) timer->start();
        if (!t.enabled && timer->isActive()) timer->stop();
    }
    if (m.closed && isVisible()) done(QDialog::Accepted);
}

void SetupFormNew::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    dialog_.resize(width() * kTwipsPerPixel, height() * kTwipsPerPixel);
    sync();
}

void SetupFormNew::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !dialog_.closed()) {
        dialog_.activate();
        sync();
    }
}

void SetupFormNew::reject() {
    if (!dialog_.closed()) dialog_.closeByFrame();
    sync();
    QDialog::reject();
}

}  // namespace vantor::ui
