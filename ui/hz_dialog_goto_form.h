#pragma once

#include <QDialog>

#include "shell/home_zero_goto_dialogs.h"
#include "ui/model_widgets.h"

namespace vantor::ui {

// HZDialog: the axis chooser of Home and Zero, over the main window's jog panel. A mouse-down on
// a button chooses; keys choose as the logic says; a button that takes the focus hands it to
// "Cancel".
class HZDialog : public QDialog {
    Q_OBJECT
  public:
    HZDialog(HomeZeroChooser& chooser, QWidget* mainWindow);
    ModelWidgets& widgets() { return widgets_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

  private:
    void sync();

    HomeZeroChooser& chooser_;
    ModelWidgets widgets_;
};

// GotoForm: "Goto Position". Every key reaches the logic before the fields.
class GotoForm : public QDialog {
    Q_OBJECT
  public:
    GotoForm(GotoDialog& dialog, QWidget* mainWindow);
    ModelWidgets& widgets() { return widgets_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

  private:
    void sync();
    // The field (0..3) that `control` is, or -1.
    int fieldOf(const QObject* control) const;

    GotoDialog& dialog_;
    ModelWidgets widgets_;
    int focusRequestsSeen_ = 0;
};

}  // namespace vantor::ui
