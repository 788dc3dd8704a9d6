#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QRadioButton;
class QPushButton;

namespace vantor::ui {

class MachinePicture;

// First-time setup: the operator picks the machine model most like theirs. It can only be left
// through OK, and OK does nothing until a model is chosen.
class FRform : public QDialog {
    Q_OBJECT
  public:
    explicit FRform(QWidget* parent = nullptr);

    // The preset of the chosen model (1..5), or 0 while none is chosen.
    int chosenPreset() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void bringToFront(int model);
    void okPressed();

    std::array<MachinePicture*, 6> pictures_{};
    std::array<QRadioButton*, 6> options_{};
    QPushButton* ok_ = nullptr;
    int chosen_ = -1;
};

}  // namespace vantor::ui
