// The main window's program commands: F opens the file dialog, "Pre&view" and V
// show the program in the toolpath viewer, "&Edit" opens it in the operator's editor.
#include <gtest/gtest.h>

#include "execution/current_program.h"
#include "execution/file_dialog.h"
#include "tests/support/program_fixture.h"

namespace vantor {
namespace {

using test::writeText;

// The saved configuration points the last program folder at the test folder, so the dialog lists
// bracket.nc. The jog panel is enabled because the letter keys are ignored while it is disabled.
class ProgramCommandsTest : public test::ProgramFixture {
  protected:
    std::filesystem::path part;

    void SetUp() override {
        useFakeCard = true;
        part = folder / "bracket.nc";
        writeText(part, "G0 X1\n");
        writeConfig([&](MachineConfig& c) { c.lastProgramFolder.assign(folder.path().string()); });
        make();
        program->configStore.loadConfig();
        program->mainWindow[ctl::kJogPanel].enabled = true;
    }

    // A letter key press in the form onKeyDown receives.
    KeyPress letter(char c) {
        KeyPress k;
        k.key = Key::Letter;
        k.letter = c;
        return k;
    }
    // Splits the log on '\n'. The tests below look only at the last two lines.
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        std::istringstream in(logText());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(ProgramCommandsTest, FKeyChoosesTheProgramAndReappliesTheConfiguration) {
    // Picks the first listed file and confirms the dialog.
    programWindows.onFileDialog = [](FileDialog& d) {
        d.selectFile(0);
        d.ok();
    };
    // A stale jog caption that should be rewritten when choosing a program applies the
    // configuration again.
    program->mainWindow[ctl::kJogCaptions[1]].caption = "stale";
    window->onKeyDown(letter('F'));
    EXPECT_EQ(programWindows.fileDialogsShown, 1);
    EXPECT_EQ(currentProgramPath(program->run), part.string());
    EXPECT_EQ(program->mainWindow[ctl::kProgramTitle].caption, "bracket.nc");
    EXPECT_NE(program->mainWindow[ctl::kJogCaptions[1]].caption, "stale");

    // The keys do nothing while the jog panel is disabled (start-up, a run).
    program->mainWindow[ctl::kJogPanel].enabled = false;
    window->onKeyDown(letter('F'));
    window->onKeyDown(letter('V'));
    EXPECT_EQ(programWindows.fileDialogsShown, 1);
    EXPECT_TRUE(runner.started().empty());
}

TEST_F(ProgramCommandsTest, PreviewStartsTheViewerWithThePathAndWaitsBetweenItsLogLines) {
    int waits = 0;
    // While the viewer runs the window only paints: the wait hands it to the operator seam.
    runner.whileRunning([&] { waits = op.pendingEventCalls(); });
    setCurrentProgram(program->run, program->mainWindow, part.string());
    const int repaintsBefore = op.repaints();
    window->onKeyDown(letter('V'));
    ASSERT_EQ(runner.started().size(), 1u);
    // The preview program in the program folder is started with the part path as its only
    // argument.
    EXPECT_EQ(runner.started()[0],
              (std::vector<std::string>{(folder / "preview").string(), part.string()}));
    // One repaint for each wait call the fake runner makes.
    EXPECT_EQ(op.repaints() - repaintsBefore, RecordingProgramRunner::kWaitCalls);
    EXPECT_EQ(waits, 0);  // no events handled with input while it waited
    const std::vector<std::string> lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    // The start and finish lines are the last two written, with nothing logged between them.
    EXPECT_NE(lines[lines.size() - 2].find("preview"), std::string::npos);
    EXPECT_NE(lines.back().find("preview done"), std::string::npos);
}

TEST_F(ProgramCommandsTest, PreviewThatCannotStartIsSilentAndNoProgramStartsNothing) {
    // A viewer that cannot start shows no message, but the done line is still logged.
    runner.refuse();
    setCurrentProgram(program->run, program->mainWindow, part.string());
    window->previewProgram();
    EXPECT_EQ(runner.started().size(), 1u);
    EXPECT_TRUE(op.shown().empty());
    EXPECT_TRUE(logHas("preview done"));

    const int focusBefore = program->mainWindow.focusRequests;
    // With a missing program nothing starts, yet the focus is still handed back to the main
    // window.
    setCurrentProgram(program->run, program->mainWindow, (folder / "gone.nc").string());
    window->previewProgram();
    EXPECT_EQ(runner.started().size(), 1u);
    EXPECT_EQ(program->mainWindow.focusRequests, focusBefore + 1);  // the focus comes back
}

TEST_F(ProgramCommandsTest, EditOpensTheProgramInTheEditorBetweenItsLogLines) {
    setCurrentProgram(program->run, program->mainWindow, part.string());
    window->editProgram();
    ASSERT_EQ(editor.opened().size(), 1u);
    EXPECT_EQ(editor.opened()[0], part);
    const std::vector<std::string> lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[lines.size() - 2].find("edit " + part.string()), std::string::npos);
    EXPECT_NE(lines.back().find("edit finished " + part.string()), std::string::npos);

    // An editor that fails to open is reported to the operator with its own error text.
    editor.refuseWith("Cannot find the program \"nano\"");
    window->editProgram();
    ASSERT_EQ(operatorMessages().size(), 1u);
    EXPECT_NE(operatorMessages()[0].find("nano"), std::string::npos);
}

}  // namespace
}  // namespace vantor
