#pragma once

#include <set>
#include <string>

#include "platform/input_state.h"

namespace vantor {

// For tests: keys and buttons held as the test says.
class ScriptedInputState final : public AsyncInputState {
  public:
    bool shift = false;
    bool ctrl = false;
    bool escape = false;
    bool leftButton = false;
    bool rightButton = false;
    std::string pointerOver;   // the control under the pointer
    std::set<JogKey> jogKeys;  // the jog keys held down

    bool shiftHeld() override { return shift; }
    bool ctrlHeld() override { return ctrl; }
    bool escapeHeld() override { return escape; }
    bool leftButtonHeld() override { return leftButton; }
    bool rightButtonHeld() override { return rightButton; }
    bool pointerInside(const std::string& controlName) override {
        return pointerOver == controlName;
    }
    bool jogKeyHeld(JogKey key) override { return jogKeys.contains(key); }
};

}  // namespace vantor
