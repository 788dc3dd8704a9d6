#pragma once

#include <QTimer>
#include <QWidget>
#include <array>
#include <map>
#include <string>

#include "shell/main_window_logic.h"
#include "ui/model_timers.h"
#include "ui/model_widgets.h"
#include "ui/scan_view_widget.h"

namespace vantor::ui {

// The main window: renders the main-window model and hands the operator's actions to the
// logic. Keys reach the window before any control and are swallowed.
class Form1 : public QWidget {
    Q_OBJECT
  public:
    Form1(MainWindowBindings bindings, MainWindowLogic& logic);
    ~Form1() override;

    // Brings every control and timer in step with the model; closes the window when the logic
    // asked for the program to end.
    void sync();
    // Present inside size over the design size, per direction.
    QSizeF scaleRatio() const;
    // Shows the window at 90 % of the screen and maximises it, as at start.
    void showAtStart();

    ModelWidgets& widgets() { return widgets_; }
    ScanViewWidget& scanView() { return *scanView_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void connectControls();
    bool handleKey(QKeyEvent* event);

    MainWindowBindings bindings_;
    MainWindowLogic& logic_;
    ModelWidgets widgets_;
    ModelTimers timers_;
    std::array<const QObject*, 2> presetHints_{};  // the F5 and F6 key hints
    const QObject* closeMark_ = nullptr;
    // The spindle caption and its On and Auto options: a double click opens the speed scroller.
    std::array<const QObject*, 3> spindleTargets_{};
    std::array<const QObject*, 8> speedLabels_{};  // caption and value of each speed bar
    const QObject* toolButton_ = nullptr;
    const QObject* fileButton_ = nullptr;
    ScanViewWidget* scanView_ = nullptr;  // inside the picture area "outer"
    int focusRequestsSeen_ = 0;
    bool closing_ = false;
};

}  // namespace vantor::ui
