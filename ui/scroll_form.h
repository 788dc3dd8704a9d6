#pragma once

#include <QDialog>

#include "execution/spindle_scroller.h"
#include "ui/model_widgets.h"

namespace vantor::ui {

// scrollform: the upright spindle speed bar below the main window's spindle options; Up and
// Down step it, any other key closes it.
class ScrollForm : public QDialog {
    Q_OBJECT
  public:
    ScrollForm(SpindleScroller& scroller, QWidget* mainWindow);
    void sync();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

  private:
    SpindleScroller& scroller_;
    ModelWidgets widgets_;
};

}  // namespace vantor::ui
