// The probe and touchpad tests on the setup dialog: the cover button leads the operator
// through the steps, the inputs must read open at rest and closed when touched, and the results
// unlock scanning and touch-off.
#include <gtest/gtest.h>

#include "setup/setup_dialog.h"
#include "tests/scan/scan_fixture.h"

namespace vantor {
namespace {

using namespace setupctl;

// Opens the setup dialog on the started program and queues operator actions on the operator's
// schedule. The actions then run while a test button's wait is in progress.
class ProbeTestsTest : public test::ScanFixture {
  protected:
    std::unique_ptr<SetupDialog> dialog;
    std::vector<std::string> captions;  // the cover's caption each time the operator acted

    SetupDialog& open() {
        // Each call replaces any earlier dialog with a new one, loaded at the main window's design
        // size and then activated.
        dialog = std::make_unique<SetupDialog>(program->setupServices());
        dialog->load(kMainDesignWidth, kMainDesignHeight);
        dialog->activate();
        return *dialog;
    }
    ControlState& cover() { return dialog->window()[kCoverButton]; }
    // At `after` seconds from now the operator does `act` with the cover as it then shows.
    void then(double after, std::function<void()> act) {
        op.scheduleAt(now() + after, [this, act] {
            // The caption is taken before act runs, so it records what the operator saw when
            // acting. A hidden cover records "(hidden)".
            captions.push_back(cover().visible ? cover().caption : "(hidden)");
            act();
        });
    }
    void clickCover() { dialog->click(kCoverButton); }
};

TEST_F(ProbeTestsTest, AProbeThatOpensAtRestAndClosesUnderAFingerPasses) {
    ControlProgram& p = started();
    p.scanSettings.settings.probeTested = 0;
    p.config().touchTestPassed = false;
    SetupDialog& d = open();
    // Two cover clicks step through the first two steps, and a finger on the probe at 0.3 s closes
    // it in the third. The pass sets probeTested to 1 and touchTestPassed, then hides and disables
    // the cover.
    then(0.1, [this] { clickCover(); });
    then(0.2, [this] { clickCover(); });
    then(0.3, [this] { vm().touchProbeByHand(true); });
    d.click(kTestProbeButton);
    EXPECT_EQ(captions, (std::vector<std::string>{ProbeTests::kProbeStep1, ProbeTests::kProbeStep2,
                                                  ProbeTests::kProbeStep3}));
    EXPECT_EQ(operatorMessages(), std::vector<std::string>{ProbeTests::kProbePassed});
    EXPECT_TRUE(logHas(ProbeTests::kProbePassed));
    EXPECT_EQ(p.scanSettings.settings.probeTested, 1);
    EXPECT_TRUE(p.config().touchTestPassed);
    EXPECT_FALSE(cover().visible);
    EXPECT_FALSE(cover().enabled);
    // Written with the other scan settings when the dialog is closed with OK.
    d.click(kOkButton);
    // A fresh store reading the same folder sees probeTested as 1, which shows that OK wrote it to
    // the settings file.
    ScanSettingsStore file(folder.path());
    file.loadScanSettings();
    EXPECT_EQ(file.settings.probeTested, 1);
}

TEST_F(ProbeTestsTest, AProbeClosedAtRestFailsWithoutTheThirdStep) {
    ControlProgram& p = started();
    p.scanSettings.settings.probeTested = 1;  // passed before
    // The probe is held closed before the test starts. Only two captions are recorded, and the
    // earlier pass drops to 0.
    vm().touchProbeByHand(true);
    SetupDialog& d = open();
    then(0.1, [this] { clickCover(); });
    then(0.2, [this] { clickCover(); });
    d.click(kTestProbeButton);
    EXPECT_EQ(captions,
              (std::vector<std::string>{ProbeTests::kProbeStep1, ProbeTests::kProbeStep2}));
    EXPECT_EQ(operatorMessages(), std::vector<std::string>{ProbeTests::kProbeFailed});
    EXPECT_EQ(p.scanSettings.settings.probeTested, 0);
    EXPECT_FALSE(cover().visible);
}

TEST_F(ProbeTestsTest, ClickingTheCoverInTheThirdStepCancelsAndClearsAnEarlierPass) {
    ControlProgram& p = started();
    p.scanSettings.settings.probeTested = 1;  // passed, and written so
    ASSERT_TRUE(p.scanSettings.saveScanSettings(p.scanSettings.settings).succeeded());
    SetupDialog& d = open();
    then(0.1, [this] { clickCover(); });
    then(0.2, [this] { clickCover(); });
    // At 5 s the cover is clicked during step three with the probe untouched, which cancels the
    // test.
    then(5.0, [this] { clickCover(); });  // nobody touched the probe
    d.click(kTestProbeButton);
    EXPECT_EQ(captions.back(), ProbeTests::kProbeStep3);
    EXPECT_EQ(operatorMessages(), std::vector<std::string>{ProbeTests::kProbeCancelled});
    EXPECT_EQ(p.scanSettings.settings.probeTested, 0);
    // After Cancel the result lasts, in memory only, until the program ends.
    d.click(kCancelButton);
    // After Cancel the file still holds the earlier 1 while memory holds 0. Reopening the dialog
    // does not reload the value from the file.
    ScanSettingsStore file(folder.path());
    file.loadScanSettings();
    EXPECT_EQ(file.settings.probeTested, 1);
    open();
    EXPECT_EQ(p.scanSettings.settings.probeTested, 0);
}

TEST_F(ProbeTestsTest, ClosingTheDialogDuringAStepEndsTheTest) {
    ControlProgram& p = started();
    p.scanSettings.settings.probeTested = 1;
    SetupDialog& d = open();
    // The frame is closed 0.1 s into the first step. The test ends with probeTested at 0, no
    // message shown, and the cover hidden.
    then(0.1, [this] { dialog->closeByFrame(); });
    d.click(kTestProbeButton);
    EXPECT_TRUE(d.closed());
    EXPECT_EQ(p.scanSettings.settings.probeTested, 0);
    EXPECT_TRUE(operatorMessages().empty());
    EXPECT_FALSE(cover().visible);
}

TEST_F(ProbeTestsTest, TheTouchpadPassesAgainstTheToolAndAllowsTouchOffButNotScanning) {
    ControlProgram& p = started();
    p.scanSettings.settings.probeTested = 0;
    p.config().touchTestPassed = false;
    SetupDialog& d = open();
    // Holding the touchpad to the tool at 0.5 s passes the touchpad test. It sets touchTestPassed
    // but leaves probeTested at 0, so the scan afterwards is refused with kNotTested.
    then(0.5, [this] { vm().holdTouchpadToTool(true); });
    d.click(kTestTouchpadButton);
    EXPECT_EQ(captions, std::vector<std::string>{ProbeTests::kTouchpadStep});
    EXPECT_EQ(operatorMessages(), std::vector<std::string>{ProbeTests::kTouchpadPassed});
    EXPECT_TRUE(p.config().touchTestPassed);
    EXPECT_EQ(p.scanSettings.settings.probeTested, 0);
    d.click(kOkButton);
    vm().holdTouchpadToTool(false);
    window->scanButton();
    EXPECT_EQ(operatorMessages().back(), ProbeScanner::kNotTested);
    EXPECT_FALSE(p.scan.scanActive);
}

struct PadCase {
    const char* name;
    bool shorted;
    const char* result;
};

class TouchpadTest : public ProbeTestsTest, public ::testing::WithParamInterface<PadCase> {};

TEST_P(TouchpadTest, AShortedPadFailsAtOnceAndTheCoverCancels) {
    const PadCase& c = GetParam();
    ControlProgram& p = started();
    p.config().touchTestPassed = false;
    SetupDialog& d = open();
    // A pad already held to the tool fails at once with kTouchpadShorted. Otherwise a cover click
    // at 2 s cancels the test. In both cases touchTestPassed stays false.
    if (c.shorted) {
        vm().holdTouchpadToTool(true);
    } else {
        then(2.0, [this] { clickCover(); });
    }
    d.click(kTestTouchpadButton);
    EXPECT_EQ(operatorMessages(), std::vector<std::string>{c.result});
    EXPECT_FALSE(p.config().touchTestPassed);
    // The instruction was the only caption, and it goes once the result is acknowledged.
    EXPECT_EQ(cover().caption, ProbeTests::kTouchpadStep);
    EXPECT_FALSE(cover().visible);
}

INSTANTIATE_TEST_SUITE_P(Pads, TouchpadTest,
                         ::testing::Values(PadCase{"Shorted", true, ProbeTests::kTouchpadShorted},
                                           PadCase{"Cancelled", false,
                                                   ProbeTests::kTouchpadCancelled}),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace vantor
