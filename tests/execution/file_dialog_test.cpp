/*
 * Tests the program-file dialog against a scratch folder tree and a fake mount table. The tree
 * holds a remembered jobs folder, a home folder and one removable medium. Each openDialog reloads
 * the configuration and opens a new dialog, so folders stored with remember() take effect on the
 * next opening. The tests cover listing, drives and the folder tree, choosing through the main
 * window's chooseProgram, copying from removable media, remembering folders, and sliced searching
 * with explicit publishing. They also cover preview, proportional sizing, and levelling a program
 * against a scan file, including every way levelling refuses.
 */
#include "execution/file_dialog.h"

#include <map>

#include <gtest/gtest.h>

#include "execution/current_program.h"
#include "execution/levelled_program.h"
#include "program_files/levelled_header.h"
#include "tests/support/program_fixture.h"

namespace vantor {
namespace {

using test::readText;
using test::writeText;

// A program folder with a remembered folder of programs, a home folder and a removable medium
// (a folder the fake mount table calls removable).
class FileDialogTest : public test::ProgramFixture {
  protected:
    // jobs is the folder written to the configuration as remembered. home is what the fake file
    // systems report as the home folder. stick is mounted as removable.
    std::filesystem::path jobs, home, stick;

    void SetUp() override {
        // This is set before any program is made, because openDialog makes the program lazily on
        // first use.
        useFakeCard = true;
        jobs = folder / "jobs";
        home = folder / "home";
        stick = folder / "media" / "STICK";
        for (const auto& dir : {jobs, home / "cnc", stick, folder / "elsewhere"})
            std::filesystem::create_directories(dir);
        // There are five files. The .nc and .NCD programs (empty.nc included) are listed, and the
        // .nc1 backup and the .txt are not. The copy test relies on this count of five.
        writeText(jobs / "bracket.nc", "G0 X1\n");
        writeText(jobs / "Arm.NCD", "G0 X1\n");
        writeText(jobs / "empty.nc", "");
        writeText(jobs / "backup.nc1", "G0 X1\n");
        writeText(jobs / "readme.txt", "hello\n");
        writeText(home / "cnc" / "plate.nc", "G0 X2\n");
        writeText(stick / "gear.nc", "G1 X1 F10\n");
        fileSystems.home = home;
        // The mount table yields three drives in the first test: home, "/" and the stick. The proc
        // entry is not among them.
        fileSystems.mounts = {{"/", "ext4", "/dev/sda1", false},
                              {"/proc", "proc", "proc", false},
                              {stick, "vfat", "/dev/sdb1", true}};
        remember(jobs);
    }

    // The folder goes through writeConfig into the stored configuration. It is not seen by a
    // dialog until openDialog reloads the configuration.
    void remember(const std::filesystem::path& dir) {
        writeConfig([&](MachineConfig& c) { c.lastProgramFolder.assign(dir.string()); });
    }

    std::unique_ptr<FileDialog> openDialog() {
        // The existing program is reused if there is one. Reloading the configuration here picks
        // up any remember() call made after make().
        ControlProgram& p = program ? *program : make();
        p.configStore.loadConfig();
        auto dialog = std::make_unique<FileDialog>(
            FileDialogEnvironment{p.configStore, p.dialogs, op, clock(), fileSystems, p.viewer,
                                  folder.path(), p.run, &scanWindows});
        dialog->open();
        return dialog;
    }

    // Returns nullopt when the name is not in the list. Callers pass the result straight to
    // selectFile or selectFound.
    static std::optional<std::size_t> indexOf(const std::vector<std::string>& list,
                                              const std::string& name) {
        const auto at = std::find(list.begin(), list.end(), name);
        if (at == list.end()) return std::nullopt;
        return static_cast<std::size_t>(at - list.begin());
    }

    // continueSearch runs one slice and returns true while more work remains. The cap makes a
    // search that never ends fail instead of hanging. ASSERT_LT leaves only this helper, not the
    // calling test.
    static void searchToEnd(FileDialog& dialog) {
        dialog.startSearch();
        for (int slices = 0; dialog.continueSearch(); ++slices)
            ASSERT_LT(slices, 100000);
    }
};

TEST_F(FileDialogTest, OpensInTheRememberedFolderAndListsProgramsOnly) {
    auto dialog = openDialog();
    EXPECT_EQ(dialog->folder(), jobs);
    // Every program in the folder, whatever its size; not the .nc1 backup nor other files.
    EXPECT_EQ(dialog->files(), (std::vector<std::string>{"Arm.NCD", "bracket.nc", "empty.nc"}));
    // Home comes first, then the mounts in table order, excluding proc.
    ASSERT_EQ(dialog->drives().size(), 3u);
    EXPECT_EQ(dialog->drives()[0].root, home);
    EXPECT_EQ(dialog->drives()[1].root, "/");
    EXPECT_EQ(dialog->drives()[2].root, stick);
    EXPECT_TRUE(dialog->drives()[2].removable);
    EXPECT_EQ(dialog->driveIndex(), 1u);  // the jobs folder lies on "/"
    const std::vector<FolderTreeEntry> tree = dialog->folderTree();
    EXPECT_EQ(tree.front().path, "/");
    EXPECT_EQ(tree.back().path, jobs);
    EXPECT_TRUE(tree.back().open);
}

// No message is shown; the dialog simply opens in the program folder.
TEST_F(FileDialogTest, RememberedFolderGoneOpensTheProgramFolder) {
    remember(folder / "gone");
    auto dialog = openDialog();
    EXPECT_EQ(dialog->folder(), folder.path());
    EXPECT_TRUE(op.shown().empty());  // no question at opening
}

TEST_F(FileDialogTest, OkWithNothingSelectedKeepsThePreviousProgram) {
    make();
    program->configStore.loadConfig();
    setCurrentProgram(program->run, program->mainWindow, (jobs / "bracket.nc").string());
    // chooseProgram opens the dialog and hands it to this callback. OK with nothing selected makes
    // it return false and leaves the current program path as it was.
    programWindows.onFileDialog = [](FileDialog& d) { d.ok(); };
    EXPECT_FALSE(program->fileSelection.chooseProgram());
    EXPECT_EQ(currentProgramPath(program->run), (jobs / "bracket.nc").string());

    programWindows.onFileDialog = [&](FileDialog& d) {
        d.selectFile(indexOf(d.files(), "Arm.NCD"));
        d.ok();
    };
    // Choosing a file sets the current program and the title control. The tooltip holds the full
    // path and the caption holds only the file name.
    EXPECT_TRUE(program->fileSelection.chooseProgram());
    const ControlState& title = program->mainWindow[ctl::kProgramTitle];
    EXPECT_EQ(currentProgramPath(program->run), (jobs / "Arm.NCD").string());
    EXPECT_EQ(title.toolTip, (jobs / "Arm.NCD").string());
    EXPECT_EQ(title.caption, "Arm.NCD");
    // Cancel (or closing the window) changes nothing either.
    programWindows.onFileDialog = [&](FileDialog& d) {
        d.selectFile(indexOf(d.files(), "bracket.nc"));
        d.close();
    };
    EXPECT_FALSE(program->fileSelection.chooseProgram());
    EXPECT_EQ(currentProgramPath(program->run), (jobs / "Arm.NCD").string());
    EXPECT_EQ(title.caption, "Arm.NCD");
}

TEST_F(FileDialogTest, ProgramOnRemovableMediumIsCopiedToTheRememberedFolderAndChosen) {
    auto dialog = openDialog();
    std::vector<bool> noticeWhenPainted;
    // Records whether the copy notice is visible at each repaint. The expected true then false
    // means it is painted once shown and once hidden.
    dialog->repaint = [&] { noticeWhenPainted.push_back(dialog->copyNoticeVisible()); };
    dialog->setFind(true);
    dialog->chooseDrive(2);
    EXPECT_FALSE(dialog->findOn());  // choosing the medium turns Find off
    EXPECT_EQ(dialog->folder(), stick);
    dialog->selectFile(indexOf(dialog->files(), "gear.nc"));
    const double before = fakeCardClock.elapsed();
    // OK on a file from the removable drive returns the path of the copy in the remembered folder,
    // not the path on the medium.
    const std::optional<std::string> chosen = dialog->ok();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (jobs / "gear.nc").string());
    EXPECT_EQ(readText(jobs / "gear.nc"), "G1 X1 F10\n");
    EXPECT_EQ(noticeWhenPainted, (std::vector<bool>{true, false}));
    // The fake card clock must advance by at least kCopyNoticeSeconds. This shows the notice stays
    // up that long even when the copy is instant.
    EXPECT_GE(fakeCardClock.elapsed() - before, fileform::kCopyNoticeSeconds);
    // Nothing is left beside the copy.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(jobs))
        ++entries;
    // Six entries means the five files from SetUp plus the copy, with no temporary file left
    // behind.
    EXPECT_EQ(entries, 6);
}

TEST_F(FileDialogTest, AProgramFoundOnARemovableMediumIsCopiedToo) {
    auto dialog = openDialog();
    dialog->setFind(true);
    searchToEnd(*dialog);
    // gear starts at found().size() to mean not found. The ASSERT then fails if the search missed
    // the stick's program.
    std::size_t gear = dialog->found().size();
    for (std::size_t i = 0; i < dialog->found().size(); ++i)
        if (dialog->found()[i].path() == (stick / "gear.nc").string()) gear = i;
    ASSERT_LT(gear, dialog->found().size());
    dialog->selectFound(static_cast<int>(gear));
    EXPECT_EQ(dialog->ok(), (jobs / "gear.nc").string());
    EXPECT_EQ(readText(jobs / "gear.nc"), "G1 X1 F10\n");
}

TEST_F(FileDialogTest, CopyWithoutARememberedFolderTellsTheOperatorAndChoosesNothing) {
    // The dialog opens in the program folder because the remembered folder is gone. The stick's
    // program therefore has nowhere to be copied to, and the missing folder must not be created.
    remember(folder / "gone");
    auto dialog = openDialog();
    dialog->chooseDrive(2);
    dialog->selectFile(indexOf(dialog->files(), "gear.nc"));
    EXPECT_FALSE(dialog->ok());
    ASSERT_EQ(operatorMessages().size(), 1u);
    EXPECT_NE(operatorMessages()[0].find("cannot be copied"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "gone"));
}

TEST_F(FileDialogTest, RememberThisFolderStoresTheFolderButNeverARemovableOne) {
    auto dialog = openDialog();
    dialog->chooseFolder(home / "cnc");
    dialog->rememberFolder();
    // A separate ConfigStore rereads the file, which proves the folder was written to disk and not
    // only kept in memory.
    ConfigStore reread(folder.path(), op);
    reread.loadConfig();
    EXPECT_EQ(reread.config.lastProgramFolder.text(), (home / "cnc").string());

    // Remembering a removable folder is ignored, so the stored folder stays home/cnc.
    dialog->chooseDrive(2);
    dialog->rememberFolder();
    reread.loadConfig();
    EXPECT_EQ(reread.config.lastProgramFolder.text(), (home / "cnc").string());
}

TEST_F(FileDialogTest, AFolderNameTooLongToRememberIsRefusedWithAMessage) {
    std::filesystem::path deep = folder / "d";
    // The path grows by ten-character names until it is longer than 200 characters. The dialog
    // refuses a path of that length.
    while (deep.string().size() <= 200)
        deep /= "abcdefghij";
    std::filesystem::create_directories(deep);
    auto dialog = openDialog();
    dialog->chooseFolder(deep);
    dialog->rememberFolder();
    ConfigStore reread(folder.path(), op);
    reread.loadConfig();
    EXPECT_EQ(reread.config.lastProgramFolder.text(), jobs.string());
    ASSERT_EQ(operatorMessages().size(), 1u);
    EXPECT_NE(operatorMessages()[0].find("too long"), std::string::npos);
}

TEST_F(FileDialogTest, AFolderThatCannotBeOpenedAsksRetryOrCancel) {
    auto dialog = openDialog();
    // Two answers are queued. The first failure is answered with Retry, the folder is still
    // missing, and the second failure is answered with Cancel. That is why exactly two system
    // messages appear.
    op.answerSystemMessageBox(SystemAnswer::Retry);
    op.answerSystemMessageBox(SystemAnswer::Cancel);
    dialog->chooseFolder(folder / "missing");
    ASSERT_EQ(systemMessages().size(), 2u);
    EXPECT_EQ(op.shown()[0].systemMessage().buttons, SystemButtons::RetryCancel);
    EXPECT_EQ(op.shown()[0].systemMessage().icon, SystemIcon::Warning);
    EXPECT_NE(systemMessages()[0].find("missing"), std::string::npos);
    EXPECT_EQ(dialog->folder(), jobs);  // the tree stays where it was

    // Retry succeeds once the folder is there.
    op.answerSystemMessageBox(SystemAnswer::Retry);
    std::filesystem::create_directories(folder / "late");
    dialog->chooseFolder(folder / "late");
    EXPECT_EQ(dialog->folder(), folder / "late");
}

TEST_F(FileDialogTest, SearchFindsProgramsInHomeAndMediaSortedAndSelectingMovesTheTree) {
    // Adds a second home folder with a space and capitals in its name. It also adds an empty
    // program and a .nc1 backup, which the search must skip.
    std::filesystem::create_directories(home / "CNC JOBS");
    writeText(home / "CNC JOBS" / "a-first.nc", "G0 X1\n");
    writeText(home / "cnc" / "zero.nc", "");
    writeText(home / "cnc" / "old.nc1", "G0 X1\n");
    auto dialog = openDialog();
    dialog->setFind(true);
    searchToEnd(*dialog);
    EXPECT_FALSE(dialog->searching());
    std::vector<std::string> entries;
    for (const FoundProgram& f : dialog->found())
        entries.push_back(f.entryText());
    // Home and the medium only (not the jobs folder elsewhere on "/"), no empty or .nc1 files.
    EXPECT_EQ(entries,
              (std::vector<std::string>{"a-first.nc\t\t\t\t" + (home / "CNC JOBS").string() + "/",
                                        "gear.nc\t\t\t\t" + stick.string() + "/",
                                        "plate.nc\t\t\t\t" + (home / "cnc").string() + "/"}));
    dialog->selectFound(0);
    EXPECT_EQ(dialog->folder(), home / "CNC JOBS");  // as found, not "Cnc Jobs"
    EXPECT_EQ(dialog->ok(), (home / "CNC JOBS" / "a-first.nc").string());

    // Find off: back to the folder the file list showed when Find came on.
    auto again = openDialog();
    again->setFind(true);
    searchToEnd(*again);
    // Index 2 is plate.nc in home/cnc in the sorted results.
    again->selectFound(2);
    EXPECT_EQ(again->folder(), home / "cnc");
    // Turning Find off returns the tree to the folder shown when Find came on, not the folder of
    // the last found entry.
    again->setFind(false);
    EXPECT_EQ(again->folder(), jobs);
}

TEST_F(FileDialogTest, ClosingTheDialogStopsTheSearchAtOnce) {
    // With these 300 files, the search has 302 programs to find: 301 in home/cnc and gear.nc on
    // the stick. One short slice cannot find them all.
    for (int i = 0; i < 300; ++i)
        writeText(home / "cnc" / ("p" + std::to_string(i) + ".nc"), "G0 X1\n");
    auto dialog = openDialog();
    fakeCardClock.setQuantum(0.004);  // a slice is over after its first look at the clock
    dialog->startSearch();
    EXPECT_TRUE(dialog->continueSearch());
    EXPECT_TRUE(dialog->searching());
    // What a slice found waits until the window takes it into its list.
    EXPECT_TRUE(dialog->found().empty());
    EXPECT_TRUE(dialog->foundWaiting());
    // publishFound moves the waiting results into found() and returns true because there were
    // some. They arrive sorted by foundBefore.
    EXPECT_TRUE(dialog->publishFound());
    const std::size_t found = dialog->found().size();
    EXPECT_TRUE(std::is_sorted(dialog->found().begin(), dialog->found().end(), foundBefore));
    dialog->close();
    EXPECT_FALSE(dialog->searching());
    EXPECT_FALSE(dialog->continueSearch());
    EXPECT_EQ(dialog->found().size(), found);
    // Fewer than 301 results confirms that close stopped the search before it reached every
    // program.
    EXPECT_LT(found, 301u);
}

TEST_F(FileDialogTest, AMediumPluggedInShowsUpInTheDriveList) {
    auto dialog = openDialog();
    // refreshDrives returns false when the mount table has not changed and true once a new medium
    // appears. The new medium takes index 2, and the current folder stays the same.
    EXPECT_FALSE(dialog->refreshDrives());
    const auto second = folder / "media" / "CARD";
    std::filesystem::create_directories(second);
    fileSystems.mounts.push_back({second, "exfat", "/dev/sdc1", true});
    EXPECT_TRUE(dialog->refreshDrives());
    EXPECT_EQ(dialog->drives().size(), 4u);
    EXPECT_EQ(dialog->drives()[2].root, second);
    EXPECT_EQ(dialog->folder(), jobs);
}

TEST_F(FileDialogTest, PreviewShowsTheSelectedProgramInTheViewer) {
    auto dialog = openDialog();
    // With nothing selected, the runner starts no process.
    dialog->preview();  // nothing selected: nothing started
    EXPECT_TRUE(runner.started().empty());
    dialog->selectFile(indexOf(dialog->files(), "bracket.nc"));
    dialog->preview();
    ASSERT_EQ(runner.started().size(), 1u);
    // The viewer is started as the program folder's "preview" with the selected program's full
    // path as its only argument.
    EXPECT_EQ(runner.started()[0], (std::vector<std::string>{(folder / "preview").string(),
                                                             (jobs / "bracket.nc").string()}));
}

TEST_F(FileDialogTest, SizedWithTheMainWindow) {
    // The dialog's design size, 7560 by 4620, is scaled by the horizontal and vertical ratios
    // separately.
    const Rect size = FileDialog::sizeFor(1.5, 1.25);
    EXPECT_DOUBLE_EQ(size.width, 7560 * 1.5);
    EXPECT_DOUBLE_EQ(size.height, 4620 * 1.25);
    auto dialog = openDialog();
    dialog->layout().applyProportionalLayout(size.width, size.height);
    const ControlState& ok = dialog->layout()[fileform::kOk];
    // Each control's left follows the horizontal ratio and its top follows the vertical ratio.
    EXPECT_DOUBLE_EQ(ok.current.left, ok.design.left * 1.5);
    EXPECT_DOUBLE_EQ(ok.current.top, ok.design.top * 1.25);
}

// A scan of the jobs folder's plate: X 0..4, Y 0..3 at 1, the plate rising 0.01 per unit of X.
std::string plateScan() {
    std::string text;
    for (int y = 0; y <= 3; ++y)
        for (int x = 0; x <= 4; ++x)
            text += std::to_string(x) + "," + std::to_string(y) + "," +
                    std::to_string(0.1 + 0.01 * x) + "\r\n";
    return text;
}

// Sorting makes the before and after lists comparable whatever order the directory iterator
// returns.
std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Level: the scan picked, a new program beside the original follows the surface, the original
// stays as it was, the new program is selected and named to the operator, and the checks
// before a run know it as the levelled version of the original.
TEST_F(FileDialogTest, LevelWritesTheLevelledProgramBesideTheOriginalAndSelectsIt) {
    // The program feeds down to Z-0.01 at X1 Y1, then cuts to X3. Levelled Z is the programmed Z
    // plus the scan height at that point.
    const std::string plate = "G0 X1 Y1 Z1\nG1 Z-0.01 F10\nX3\nM30\n";
    writeText(jobs / "plate.nc", plate);
    writeText(jobs / "PLATE.TXT", plateScan());
    auto dialog = openDialog();
    dialog->selectFile(indexOf(dialog->files(), "plate.nc"));
    // Two answers are queued so that the second levelling further down, which sets no new answers,
    // also picks PLATE.TXT.
    scanWindows.openAnswers = {(jobs / "PLATE.TXT").string(), (jobs / "PLATE.TXT").string()};
    dialog->levelSelected();

    ASSERT_EQ(scanWindows.openRequests.size(), 1u);
    EXPECT_EQ(scanWindows.openRequests[0].folder, jobs.string());
    EXPECT_NE(scanWindows.openRequests[0].filter.find("*.txt"), std::string::npos);
    const std::filesystem::path levelled = jobs / "plate-levelled.nc";
    EXPECT_EQ(readText(jobs / "plate.nc"), plate);
    // The levelled program carries a header that names its original and identifies the scan it was
    // levelled with.
    EXPECT_EQ(levelledFrom(levelled), "plate.nc");
    ASSERT_TRUE(levelledWith(levelled));
    EXPECT_EQ(levelledWith(levelled)->name, "PLATE.TXT");
    // The cut along X at Y1 follows the plate up from 0.11 - 0.01 to 0.13 - 0.01.
    const std::string text = readText(levelled);
    // The cut from X1 to X3 is split at the scan column X2, and each piece ends at that point's
    // levelled Z.
    EXPECT_NE(text.find("G1 X1 Y1 Z0.1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("X2 Y1 Z0.11\n"), std::string::npos) << text;
    EXPECT_NE(text.find("X3 Y1 Z0.12\n"), std::string::npos) << text;
    ASSERT_EQ(op.shown().size(), 1u);
    EXPECT_NE(op.shown()[0].text.find("into plate-levelled.nc"), std::string::npos)
        << op.shown()[0].text;
    ASSERT_TRUE(dialog->selectedFile());
    EXPECT_EQ(dialog->files()[*dialog->selectedFile()], "plate-levelled.nc");
    EXPECT_EQ(dialog->ok(), levelled.string());

    // Start of the original now asks whether the unlevelled one is meant.
    op.answerMessageBox(MessageAnswer::No);
    // The operator answers No to the question about running the unlevelled original, so the check
    // returns false.
    EXPECT_FALSE(levellingAccepted((jobs / "plate.nc").string(), "plate.nc", program->dialogs));
    EXPECT_NE(op.shown().back().text.find("plate-levelled.nc was levelled from it"),
              std::string::npos);

    // Levelling again after a new scan replaces the earlier levelling.
    writeText(jobs / "PLATE.TXT", plateScan() + "\r\n");
    auto again = openDialog();
    again->selectFile(indexOf(again->files(), "plate.nc"));
    again->levelSelected();
    EXPECT_NE(op.shown().back().text.find("replaces the earlier levelling"), std::string::npos);
    EXPECT_EQ(levelledWith(levelled), scanIdentityOf(jobs / "PLATE.TXT"));
}

// Every refusal says why, leaves the folder as it was and writes nothing over the original.
TEST_F(FileDialogTest, LevelRefusesSayingWhyAndLeavesNothingBehind) {
    writeText(jobs / "PLATE.TXT", plateScan());
    // bad.txt has a line with only two fields. wide.nc reaches X9, beyond the scan's X range of 0
    // to 4. made.nc already carries a levelled header.
    writeText(jobs / "bad.txt", "1,2\r\n");
    writeText(jobs / "wide.nc", "G0 X1 Y1 Z1\nG1 Z-0.01 F10\nX3\nX9\n");
    writeText(jobs / "made.nc",
              "%\n" + levelledHeader({"PLATE.TXT", 1, 2}, "plate.nc") + "\nG0 X1\n");
    // This occupies the name that levelling bracket.nc would write, so levelling must refuse
    // instead of overwriting it.
    writeText(jobs / "bracket-levelled.nc", "G0 X5\n");  // the operator's own file
    struct Case {
        std::string program, scan;
        RunPhase phase;
        std::string says;  // empty: nothing to tell (the pick was cancelled)
    };
    const Case cases[] = {
        {"wide.nc", "PLATE.TXT", RunPhase::Idle, "line 4: X9.0000 Y1.0000 lies outside"},
        {"wide.nc", "bad.txt", RunPhase::Idle, "bad.txt: "},
        {"made.nc", "PLATE.TXT", RunPhase::Idle, "levelled already, with the scan PLATE.TXT"},
        {"bracket.nc", "PLATE.TXT", RunPhase::Idle, "bracket-levelled.nc stands in the folder"},
        {"wide.nc", "PLATE.TXT", RunPhase::Running, "while one runs or is paused"},
        {"wide.nc", "PLATE.TXT", RunPhase::Paused, "while one runs or is paused"},
        {"", "PLATE.TXT", RunPhase::Idle, "Select the program to level first"},
        {"wide.nc", "", RunPhase::Idle, ""},
    };
    for (const Case& c : cases) {
        // Names and contents are recorded before each case to prove the refusal created nothing
        // and overwrote nothing.
        const std::vector<std::string> before = namesIn(jobs);
        std::map<std::string, std::string> contents;
        for (const std::string& name : before)
            contents[name] = readText(jobs / name);
        auto dialog = openDialog();
        // The phase is set after opening, so the dialog opens normally and any refusal comes from
        // levelSelected.
        program->run.phase = c.phase;
        if (!c.program.empty()) dialog->selectFile(indexOf(dialog->files(), c.program));
        scanWindows.openRequests.clear();
        // An empty answer makes the scan picker report a cancel, and for a cancel no message is
        // expected.
        scanWindows.openAnswers = {c.scan.empty() ? std::string() : (jobs / c.scan).string()};
        const std::size_t told = op.shown().size();
        dialog->levelSelected();

        EXPECT_EQ(namesIn(jobs), before) << c.says;
        for (const std::string& name : before)
            EXPECT_EQ(readText(jobs / name), contents[name]) << name;
        if (c.says.empty()) {
            EXPECT_EQ(op.shown().size(), told);
        } else {
            ASSERT_EQ(op.shown().size(), told + 1) << c.says;
            EXPECT_NE(op.shown().back().text.find(c.says), std::string::npos)
                << op.shown().back().text;
        }
        // A run or no selection does not even ask for the scan.
        EXPECT_EQ(scanWindows.openRequests.size(),
                  c.phase == RunPhase::Idle && !c.program.empty() ? 1u : 0u)
            << c.says;
    }
}

}  // namespace
}  // namespace vantor
