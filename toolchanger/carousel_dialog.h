#pragma once

#include <string_view>

#include "core/main_window_controls.h"
#include "core/model_window.h"
#include "core/operator_dialogs.h"
#include "serial/serial_links.h"

namespace vantor {

namespace carouselctl {
inline constexpr ControlArray kRotate{"Command2", 0, 1};  // "<" and ">"
inline constexpr std::string_view kSave = "Command1";
inline constexpr std::string_view kMove = "Command3";
inline constexpr std::string_view kOk = "Command4";
inline constexpr std::string_view kHome = "Command5";
inline constexpr std::string_view kStep = "HScroll1";
inline constexpr std::string_view kStepValue = "label2";
inline constexpr std::string_view kJogPanel = "Picture7";
}  // namespace carouselctl

inline constexpr std::string_view kCarouselPositionPrompt = "Enter the carousel position number";
// The pocket number is asked over this dialog: its top-left corner at 20 % of the dialog's
// width and 30 % of its height.
inline constexpr WindowPlacement kOverTheCarouselDialog{
    .reference = WindowPlacement::Reference::DialogInFront,
    .anchor = WindowPlacement::Anchor::TopLeft,
    .across = 0.2,
    .down = 0.3};

// The carousel dialog ("Rotary Toolchanger Setup"): the operator homes the carousel, turns it
// in steps, stores the present position as a pocket in the toolchanger controller and moves to
// a stored pocket. Storing and moving need a homed carousel.
class CarouselDialog final : public ModelWindow {
  public:
    CarouselDialog(SerialLinks& serial, OperatorDialogs& dialogs, OperatorInterface& ui);

    void load(double mainScaleWidth, double mainScaleHeight);
    void activate();

    void click(std::string_view control) override;
    void changeValue(std::string_view control, int value) override;

  private:
    void rotate(bool forward);
    // The pocket the operator types; 0 when none was given.
    int askPocket();
    void setJogEnabled(bool enabled);

    SerialLinks& serial_;
    OperatorDialogs& dialogs_;
    OperatorInterface& ui_;
};

}  // namespace vantor
