#pragma once

#include <QDialog>

#include "execution/skip_dialog.h"
#include "ui/model_widgets.h"

namespace vantor::ui {

// skipform: renders the skip dialog's model and hands clicks, typing and the chosen line to the
// logic; the list of aborted runs is filled just after the window shows.
class SkipForm : public QDialog {
    Q_OBJECT
  public:
    SkipForm(SkipDialog& dialog, QWidget* mainWindow);
    void sync();

  protected:
    void reject() override;

  private:
    SkipDialog& dialog_;
    ModelWidgets widgets_;
};

}  // namespace vantor::ui
