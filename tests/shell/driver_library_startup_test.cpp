/*
 * Starts the whole control program on the driver library as built, loaded from a temporary program
 * folder that holds the simulator's machine file. It then checks that the program leaves demo
 * mode, shows no messages, moves an axis and closes the card.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/loaded_driver_library.h"
#include "shell/startup.h"
#include "testing/fake_instance_registry.h"
#include "testing/recording_process_priority.h"
#include "testing/scripted_input_state.h"
#include "testing/throwing_program_end.h"
#include "tests/support/program_fixture.h"

namespace vantor {
namespace {

// The program starts on the driver library as built, loaded from a program folder as the real
// program loads it, and leaves demo mode.
TEST(DriverLibraryStartup, ProgramOnTheBuiltLibraryLeavesDemoMode) {
    test::TempFolder folder;
    // The source folder comes from the environment when it is set, and from the build-time
    // fallback otherwise.
    const char* source = std::getenv("VANTOR_SOURCE_DIR");
    std::filesystem::copy_file(
        std::filesystem::path(source != nullptr ? source : VANTOR_SOURCE_DIR_FALLBACK) / "sim" /
            "vantorpnp-machine.ini",
        folder / "vantorpnp-machine.ini");
    ::setenv("VANTORPNP_FOLDER", folder.path().c_str(), 1);
    ::setenv("VANTORPNP_TIME", "virtual", 1);

    LoadedDriverLibrary driver(VANTOR_DRIVER_LIBRARY_FILE);
    // A failed load reports its reason, so a missing or broken library shows why.
    ASSERT_TRUE(driver.loaded()) << driver.loadOutcome().reason();
    ASSERT_NE(driver.clock(), nullptr);
    ScriptedOperator op(*driver.clock());
    // Startup's machine-preset question is answered with preset 2.
    op.answerMachinePreset(2);
    FakeInstanceRegistry instances;
    ScriptedInputState input;
    RecordingProcessPriority priority;
    ThrowingProgramEnd programEnd;
    ControlProgram program(PlatformServices{
        *driver.clock(), op, driver, instances, input, priority, programEnd, folder.path(), {}});
    MainWindowLogic window(program.mainWindowParts());
    ASSERT_EQ(runStartup(program, window), StartupOutcome::Running);

    EXPECT_FALSE(program.board.demoMode());
    EXPECT_TRUE(op.textsOf(ScriptedOperator::DialogKind::SystemMessageBox).empty());
    EXPECT_TRUE(op.textsOf(ScriptedOperator::DialogKind::MessageBox).empty());
    // Eleven first-check ticks enable the panels before the move.
    for (int tick = 0; tick < 11; ++tick)
        window.firstCheckTick();
    // The chip's desired position must reach the move's target of 0.5.
    ASSERT_TRUE(program.motion.moveAxisAndWait(1, 10, 2, 0.5));
    EXPECT_NEAR(program.chips.desiredPosition(1), 0.5, 1e-6);
    EXPECT_TRUE(op.textsOf(ScriptedOperator::DialogKind::MessageBox).empty());
    // Closing through the library must return 0.
    EXPECT_EQ(driver.closeZIZEROVI(), 0);
}

}  // namespace
}  // namespace vantor
