#pragma once

#include <QPointer>
#include <QSizeF>
#include <functional>
#include <memory>
#include <utility>

#include "platform/clock.h"
#include "platform/operator_interface.h"

class QTimer;
class QWidget;

namespace vantor::ui {

class About;

// The operator seam on Qt: real modal dialogs, the splash, and event processing that keeps the
// main window in step with its model while long loops run.
class QtOperatorInterface final : public OperatorInterface {
  public:
    QtOperatorInterface();
    ~QtOperatorInterface() override;

    // The main window the dialogs belong to, its present scale over its design scale, and how
    // to bring it up to date before events are processed.
    void attachMainWindow(QWidget* window, std::function<QSizeF()> scale,
                          std::function<void()> sync);

    // Keeps `clock` read while the program waits for the operator (in a dialog or idle in the
    // event loop): the card's clock serves the simulated card from those reads.
    void keepClockServed(Clock& clock);
    // While `streaming` holds, a block streams on its own thread and owns the card: the clock
    // service waits, in the paint passes between its ticks, rather than read the card's clock.
    void holdClockServiceWhile(std::function<bool()> streaming) {
        clockServiceHeld_ = std::move(streaming);
    }

    MessageAnswer messageBox(const MessageBoxRequest& request) override;
    std::string numericEntry(const NumericEntryRequest& request) override;
    SystemAnswer systemMessageBox(const SystemMessageRequest& request) override;
    int chooseMachinePreset() override;
    std::string textEntry(const TextEntryRequest& request) override;
    void showModalWindow(ModalWindow& window) override;
    void showSplash(const SplashContent& content) override;
    void closeSplash() override;
    void handlePendingEvents() override;
    bool handlingPendingEvents() const override { return handlingDepth_ > 0; }
    void repaintMainWindow() override;
    void handleEventsWithoutInput() override;

  private:
    QPointer<QWidget> mainWindow_;
    std::function<QSizeF()> scale_;
    std::function<void()> sync_;
    std::unique_ptr<About> splash_;
    QTimer* clockService_ = nullptr;
    std::function<bool()> clockServiceHeld_;
    int handlingDepth_ = 0;
};

}  // namespace vantor::ui
