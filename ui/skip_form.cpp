/*
 * Shows the skip dialog's model in a modal window. The model's line edits, list views and buttons
 * are wired to type, chooseRow and click, each followed by sync. sync ends the window once the
 * model says it is closed. A single-shot timer calls shown from the event loop after construction.
 */
#include "ui/skip_form.h"

#include <QAbstractButton>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <cmath>

namespace vantor::ui {

SkipForm::SkipForm(SkipDialog& dialog, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                              Qt::WindowCloseButtonHint),
      dialog_(dialog),
      widgets_(this, dialog.window()) {
    setObjectName("skipform");
    setModal(true);
    setWindowTitle(QString::fromStdString(dialog.caption()));
    widgets_.build();
    for (const ControlState& c : dialog_.window().controls()) {
        QWidget* w = widgets_.widget(c.name);
        const std::string name = c.name;
        if (auto* box = qobject_cast<QLineEdit*>(w)) {
            connect(box, &QLineEdit::textEdited, this, [this, name](const QString& text) {
                dialog_.type(name, text.toLatin1().toStdString());
                sync();
            });
        } else if (auto* list = qobject_cast<QListView*>(w)) {
            // Every list view in the model is connected, not only one chosen by name.
            connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this](const QModelIndex& row) {
                        dialog_.chooseRow(row.row());
                        sync();
                    });
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            connect(button, &QAbstractButton::clicked, this, [this, name] {
                dialog_.click(name);
                sync();
            });
        }
    }
    const WindowModel& m = dialog.window();
    resize(static_cast<int>(std::lround(m.scaleWidth() / kTwipsPerPixel)),
           static_cast<int>(std::lround(m.scaleHeight() / kTwipsPerPixel)));
    // The timer fires from the event loop, so shown runs only once the dialog's loop is running,
    // not inside the constructor.
    QTimer::singleShot(10, this, [this] {
        dialog_.shown();
        sync();
    });
    sync();
}

void SkipForm::sync() {
    widgets_.sync();
    if (dialog_.closed() && isVisible()) done(QDialog::Accepted);
}

void SkipForm::reject() {
    // Closing by the frame tells the logic, unless it already closed itself.
    if (!dialog_.closed()) dialog_.closeByFrame();
    QDialog::reject();
}

}  // namespace vantor::ui
