#pragma once

#include <QDialog>

#include "platform/operator_interface.h"

class QLabel;
class QPushButton;

namespace vantor::ui {

// The About window; without its OK button and with "Loading..." it is the start-up splash.
class About : public QDialog {
    Q_OBJECT
  public:
    About(const SplashContent& content, bool asSplash, QWidget* parent = nullptr);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPushButton* ok_;
};

}  // namespace vantor::ui
