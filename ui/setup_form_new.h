#pragma once

#include <QDialog>
#include <QTableWidget>
#include <QTimer>
#include <map>
#include <string>

#include "setup/setup_dialog.h"
#include "ui/model_timers.h"
#include "ui/model_widgets.h"

namespace vantor::ui {

// The setup dialog's window: renders the dialog's model (every page, the page list, OK and
// Cancel) and hands clicks, typing, the chosen page and the timers' ticks to the logic. It
// takes 95 % of the main window, offset by 2.5 % of its size, and scales its controls with it.
class SetupFormNew : public QDialog {
    Q_OBJECT
  public:
    SetupFormNew(SetupDialog& dialog, QWidget* mainWindow);

    // Brings every control and timer in step with the model; closes when the logic closed.
    void sync();
    ModelWidgets& widgets() { return widgets_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;  // Escape and the window's close box: the dialog's Cancel

  private:
    void connectControls();
    void buildToolGrid();
    void syncToolGrid();

    SetupDialog& dialog_;
    ModelWidgets widgets_;
    ModelTimers timers_;
    QTableWidget* toolGrid_ = nullptr;  // Gr1 on the tool page
    int toolGridRevision_ = -1;
    // The logic may wait inside a handler (a probe test) while the window takes its events.
    QTimer* refresh_ = nullptr;
    std::string focusShown_;
};

}  // namespace vantor::ui
