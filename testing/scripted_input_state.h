#pragma once

#include <functional>
#include <set>
#include <string>

#include "platform/input_state.h"

namespace vantor {

// For tests: keys and buttons held as the test says. `beforeQuery` runs before every answer, so
// a test can press or release something at a moment of a loop that handles no events (a click
// three seconds into a streamed block).
class ScriptedInputState final : public AsyncInputState {
  public:
    bool shift = false;
    bool ctrl = false;
    bool escape = false;
    bool leftButton = false;
    bool rightButton = false;
    std::string pointerOver;      // the control under the pointer
    bool pointerOutside = false;  // off the main window altogether
    std::function<void()> beforeQuery;
    std::set<JogKey> jogKeys;  // the jog keys held down

    bool shiftHeld() override { return asked(shift); }
    bool ctrlHeld() override { return asked(ctrl); }
    bool escapeHeld() override { return asked(escape); }
    bool leftButtonHeld() override { return asked(leftButton); }
    bool rightButtonHeld() override { return asked(rightButton); }
    bool pointerInside(const std::string& controlName) override {
        if (beforeQuery) beforeQuery();
        return pointerOver == controlName;
    }
    bool pointerOutsideMainWindow() override { return asked(pointerOutside); }
    bool jogKeyHeld(JogKey key) override {
        if (beforeQuery) beforeQuery();
        return jogKeys.contains(key);
    }

  private:
    bool asked(const bool& state) {
        if (beforeQuery) beforeQuery();
        return state;
    }
};

}  // namespace vantor
