#include "scan/probe_tests.h"

#include "platform/supervised_wait.h"

namespace vantor {

bool ProbeTests::waitForClickOrInput(CoverButton& cover, bool (MachineIo::*input)()) {
    bool clicked = false;
    // The operator takes as long as they need; the cover ends the wait.
    // Neither stop nor fault is watched and there is no limit: only the condition ends it.
    (void)superviseUntil(clock_, ui_, SupervisedWait{}, [&] {
        if (!cover.shown() || cover.dialogClosed()) {
            clicked = true;
            return true;
        }
        return input != nullptr && (io_.*input)();
    });
    return clicked;
}

void ProbeTests::finish(CoverButton& cover, const char* result) {
    if (!cover.dialogClosed()) dialogs_.showOperatorMessage(result, MessageLevel::Notice);
    cover.hide();
}

void ProbeTests::testProbe(CoverButton& cover) {
    double& tested = scanSettings_.settings.probeTested;
    for (const char* step : {kProbeStep1, kProbeStep2}) {
        cover.show(step);
        (void)waitForClickOrInput(cover, nullptr);
        if (cover.dialogClosed()) {
            tested = 0;
            return finish(cover, kProbeCancelled);
        }
    }
    if (io_.probeTouched()) {
        tested = 0;
        return finish(cover, kProbeFailed);
    }
    cover.show(kProbeStep3);
    if (waitForClickOrInput(cover, &MachineIo::probeTouched)) {
        tested = 0;
        return finish(cover, kProbeCancelled);
    }
    configStore_.config.touchTestPassed = true;
    tested = 1;
    finish(cover, kProbePassed);
}

void ProbeTests::testTouchpad(CoverButton& cover) {
    cover.show(kTouchpadStep);
    // A pad that reads closed at rest is shorted: the instruction stays drawn until the result
    // is acknowledged.
    if (io_.touchpadTouched()) return finish(cover, kTouchpadShorted);
    if (waitForClickOrInput(cover, &MachineIo::touchpadTouched))
        return finish(cover, kTouchpadCancelled);
    configStore_.config.touchTestPassed = true;
    finish(cover, kTouchpadPassed);
}

}  // namespace vantor
