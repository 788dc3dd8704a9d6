#pragma once

#include <QDialog>

#include "platform/operator_interface.h"

class QLabel;
class QPushButton;
class QFrame;

namespace vantor::ui {

// The operator message box: a message in one of three severities and up to three buttons. A
// button is chosen as soon as the mouse goes down on it; keys choose too (Enter/Y, Escape/N, C);
// any other key flashes the box.
class ErrorForm : public QDialog {
    Q_OBJECT
  public:
    ErrorForm(const MessageBoxRequest& request, QWidget* parent);
    MessageAnswer choice() const { return choice_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void choose(MessageAnswer answer);
    void flash();

    MessageBoxRequest request_;
    QFrame* panel_;
    QLabel* label_;
    QPushButton* buttons_[3];
    MessageAnswer choice_ = MessageAnswer::No;  // closing it any other way counts as OK / No
};

}  // namespace vantor::ui
