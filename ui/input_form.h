#pragma once

#include <QDialog>

#include "platform/operator_interface.h"

class QLineEdit;

namespace vantor::ui {

// Numeric entry: one number, digits and a decimal point only; Enter is OK, Escape is Cancel.
class InputForm : public QDialog {
    Q_OBJECT
  public:
    // `mainWindowScale` is the main window's present size over its design size (per direction).
    InputForm(const NumericEntryRequest& request, QSizeF mainWindowScale, QWidget* parent);
    // The trimmed text after OK, empty after Cancel.
    QString result() const { return result_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void ok();

    QLineEdit* text_;
    QString result_;
};

}  // namespace vantor::ui
