#pragma once

#include <string>

#include "config/config_store.h"
#include "core/operator_dialogs.h"
#include "motion/machine_io.h"
#include "platform/clock.h"
#include "platform/operator_interface.h"
#include "scan/scan_settings.h"

namespace vantor {

// The setup dialog's cover button: one button over the whole dialog that shows a test's step
// and that the operator clicks to go on or to cancel.
class CoverButton {
  public:
    virtual ~CoverButton() = default;
    // Over the whole dialog with `caption`, enabled, in front of everything, with the focus.
    virtual void show(const std::string& caption) = 0;
    // Hidden, disabled and behind everything.
    virtual void hide() = 0;
    // Still shown: the operator has not clicked it since it was shown.
    virtual bool shown() const = 0;
    // The dialog itself was closed (its frame, Escape): the test ends.
    virtual bool dialogClosed() const = 0;
};

// The probe and touchpad tests: each input must read open at rest and closed when touched. A
// passed probe test allows scanning; either passed test allows touch-off.
class ProbeTests {
  public:
    ProbeTests(MachineIo& io, ScanSettingsStore& scanSettings, ConfigStore& configStore,
               OperatorDialogs& dialogs, Clock& clock, OperatorInterface& ui)
        : io_(io),
          scanSettings_(scanSettings),
          configStore_(configStore),
          dialogs_(dialogs),
          clock_(clock),
          ui_(ui) {}

    // "Test Probe": two steps to confirm, then the probe must close under a finger. The result
    // is shown (and logged); probeTested follows it in memory at once (the setup dialog's OK
    // writes it to the scan settings file).
    void testProbe(CoverButton& cover);
    // "Test Touchpad": the pad must close against the tool in the spindle.
    void testTouchpad(CoverButton& cover);

    static constexpr const char* kProbeStep1 =
        "Step 1:\r\n\r\nCheck that the Zephrinax hardware is\r\nconnected and properly "
        "mounted\r\non the machine, then click this button.";
    static constexpr const char* kProbeStep2 =
        "Step 2:\r\n\r\nMake sure the the Zephrinax tip is not\r\ntouching anything, then click "
        "this button.";
    static constexpr const char* kProbeStep3 =
        "Step 3:\r\n\r\nTouch the tip of the probe gently with a finger.\r\nIf this message does "
        "not change, try again\r\nor click this button to cancel the test.\r\n\r\nYou will not "
        "be able to use the probe\r\nuntil this test is passed.";
    static constexpr const char* kProbeFailed = "Probe test failed or not connected.";
    static constexpr const char* kProbePassed = "Probe test passed.";
    static constexpr const char* kProbeCancelled = "Probe test cancelled.";
    static constexpr const char* kTouchpadStep =
        "Pick up the touchpad and touch it to\r\nthe tip of the tool in the spindle.\r\n\r\nIf "
        "nothing happens, click here to cancel the test.";
    static constexpr const char* kTouchpadShorted =
        "Touchpad test failed:  Touchpad is shorted to ground.";
    static constexpr const char* kTouchpadPassed = "Touchpad test passed.";
    static constexpr const char* kTouchpadCancelled = "Touchpad test cancelled.";

  private:
    // Waits until the operator clicks the cover (true) or `input` closes (false).
    bool waitForClickOrInput(CoverButton& cover, bool (MachineIo::*input)());
    void finish(CoverButton& cover, const char* result);

    MachineIo& io_;
    ScanSettingsStore& scanSettings_;
    ConfigStore& configStore_;
    OperatorDialogs& dialogs_;
    Clock& clock_;
    OperatorInterface& ui_;
};

}  // namespace vantor
