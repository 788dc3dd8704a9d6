// The file dialog and the notes dialog on Qt's offscreen platform, grabbed for a person to look
// at.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

#include "execution/current_program.h"
#include "tests/support/program_fixture.h"
#include "ui/fileform.h"
#include "ui/notes.h"

namespace vantor {
namespace {

using test::readText;
using test::writeText;

// Lets the windows take their events, pass after pass, until `done` holds: the search's slices
// run from a timer of no interval, so each pass may run one. No wall-clock time is waited for;
// the number of passes is only a bound.
template <typename Done>
bool handleEventsUntil(Done done, int passes = 100000) {
    for (int pass = 0; pass < passes && !done(); ++pass)
        QCoreApplication::processEvents();
    return done();
}

void grab(QWidget& w, const QString& name) {
    QDir().mkpath(VANTOR_SCREENSHOT_DIR);
    ASSERT_TRUE(w.grab().save(QString(VANTOR_SCREENSHOT_DIR) + "/" + name));
}

class FileFormTest : public test::ProgramFixture {
  protected:
    std::filesystem::path jobs, home;

    void SetUp() override {
        useFakeCard = true;
        jobs = folder / "jobs";
        home = folder / "home";
        std::filesystem::create_directories(jobs / "fixtures");
        writeText(jobs / "bracket.nc", "G0 X1\n");
        writeText(jobs / "Arm.NCD", "G0 X1\n");
        writeText(jobs / "lid.nc", "G0 X1\n");
        for (const char* shop : {"Shop A", "Shop B", "Prototypes"}) {
            for (int part = 0; part < 400; ++part) {
                const auto dir = home / shop / ("job" + std::to_string(part / 40));
                std::filesystem::create_directories(dir);
                writeText(dir / ("part" + std::to_string(part) + ".nc"), "G0 X1\n");
            }
        }
        fileSystems.home = home;
        writeConfig([&](MachineConfig& c) { c.lastProgramFolder.assign(jobs.string()); });
        make();
        program->configStore.loadConfig();
    }

    std::unique_ptr<FileDialog> dialog() {
        auto d = std::make_unique<FileDialog>(
            FileDialogEnvironment{program->configStore, program->dialogs, op, clock(), fileSystems,
                                  program->viewer, folder.path(), program->run, &scanWindows});
        d->open();
        return d;
    }
};

TEST_F(FileFormTest, SearchRunsWhileTheDialogTakesEventsAndStopsWhenItCloses) {
    auto logic = dialog();
    fakeCardClock.setQuantum(0.004);  // short slices: the search takes many of them
    ui::FileForm form(*logic, QSizeF(1.3, 1.3), nullptr);
    form.show();
    EXPECT_EQ(form.width(), static_cast<int>(std::lround(7560 * 1.3 / 15)));
    EXPECT_EQ(form.findChild<QListWidget*>("File1")->count(), 3);
    ASSERT_TRUE(handleEventsUntil([&] { return form.searchRunning(); }));
    QTest::mouseClick(form.findChild<QAbstractButton*>("Check1"), Qt::LeftButton);
    EXPECT_TRUE(logic->findOn());
    // Let some slices run and the found list catch up, then look at it mid-search.
    ASSERT_TRUE(handleEventsUntil(
        [&] { return form.findChild<QTreeView*>("LISTTEXT")->model()->rowCount() > 0; }));
    EXPECT_TRUE(logic->searching());
    grab(form, "fileform-searching.png");
    form.reject();
    EXPECT_FALSE(logic->searching());
    const long walked = logic->entriesSearched();
    EXPECT_FALSE(handleEventsUntil([&] { return logic->entriesSearched() != walked; }, 100));
    EXPECT_LT(logic->found().size(), 1200u);
}

TEST_F(FileFormTest, ChoosingAFoundProgramAndPressingOk) {
    auto logic = dialog();
    ui::FileForm form(*logic, QSizeF(1, 1), nullptr);
    form.show();
    QTest::mouseClick(form.findChild<QAbstractButton*>("Check1"), Qt::LeftButton);
    ASSERT_TRUE(handleEventsUntil([&] { return logic->searchEnded() && !form.searchRunning(); }));
    auto* found = form.findChild<QTreeView*>("LISTTEXT");
    ASSERT_EQ(found->model()->rowCount(), 1200);
    EXPECT_TRUE(found->model()->headerData(0, Qt::Horizontal).toString().contains("(1200)"));
    EXPECT_EQ(found->indexAt(QPoint(0, 0)).row(), 0);  // the list shows its beginning
    const QModelIndex first = found->model()->index(0, 0);
    found->scrollTo(first);
    QTest::mouseClick(found->viewport(), Qt::LeftButton, {}, found->visualRect(first).center());
    // The folder tree moves to the entry's folder ("./job0/" names the folder "./job0").
    EXPECT_EQ(logic->folder(), std::filesystem::path(logic->found()[0].folder).parent_path());
    grab(form, "fileform-found.png");
    QTest::mouseClick(form.findChild<QAbstractButton*>("Command1"), Qt::LeftButton);
    ASSERT_TRUE(logic->chosen());
    EXPECT_EQ(*logic->chosen(), logic->found()[0].path());
    EXPECT_FALSE(form.isVisible());
}

// Level...: the selected program is levelled with the scan the operator picks, and the file list
// shows the new program selected.
TEST_F(FileFormTest, LevelShowsTheLevelledProgramSelected) {
    writeText(jobs / "plate.nc", "G0 X1 Y1 Z1\nG1 Z-0.01 F10\nX3\n");
    std::string scan;
    for (int y = 0; y <= 3; ++y)
        for (int x = 0; x <= 4; ++x)
            scan += std::to_string(x) + "," + std::to_string(y) + ",0.1\r\n";
    writeText(jobs / "PLATE.TXT", scan);
    scanWindows.openAnswers = {(jobs / "PLATE.TXT").string()};
    auto logic = dialog();
    ui::FileForm form(*logic, QSizeF(1, 1), nullptr);
    form.show();
    auto* files = form.findChild<QListWidget*>("File1");
    files->setCurrentItem(files->findItems("plate.nc", Qt::MatchExactly).front());
    QTest::mouseClick(form.findChild<QAbstractButton*>("Command6"), Qt::LeftButton);
    ASSERT_EQ(scanWindows.openRequests.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(jobs / "plate-levelled.nc"));
    ASSERT_NE(files->currentItem(), nullptr);
    EXPECT_EQ(files->currentItem()->text(), "plate-levelled.nc");
    grab(form, "fileform-levelled.png");
}

TEST(NotesDialog, RowsAreSizedAsTheTemplateSaysAndSavingKeepsWhatWasTyped) {
    test::TempFolder folder;
    VirtualClock clock;
    ScriptedOperator op(clock);
    EventLog log(folder.path(), clock, [] { return false; });
    RunState run;
    MainWindowModel window;
    AppIdentity identity;
    OperatorDialogs dialogs(op, log, run, window, identity);
    NotesSession session(folder / "bracket.opn", "bracket.nc",
                         parseNotes("[Fixture]2\r\nvice, jaws open 40 mm\r\nstop at X0\r\n"
                                    "[Tools]1\r\n[Material]3\r\n6061 plate 12 mm\r\n["),
                         dialogs);
    ui::Notes notes(session, nullptr);
    notes.show();
    EXPECT_EQ(notes.windowTitle(), "Operator's NOTES - bracket.nc");
    auto* grid = notes.findChild<QTableWidget*>("Grid1");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->rowHeight(0), 660 / 15);
    EXPECT_EQ(grid->rowHeight(1), 360 / 15);
    EXPECT_EQ(grid->rowHeight(2), 960 / 15);
    EXPECT_EQ(grid->columnWidth(0), std::lround(2500 / 15.0));
    EXPECT_EQ(grid->columnWidth(1), 500);
    // The table is 205 twips narrower and 820 twips shorter than the inside of the dialog.
    EXPECT_EQ(notes.width() - grid->width(), std::lround(205 / 15.0));
    EXPECT_EQ(notes.height() - grid->height(), std::lround(820 / 15.0));
    // Typing into the Tools cell; the box over the cell is still open when SAVE is pressed.
    grid->setCurrentCell(1, 1);
    QCoreApplication::processEvents();
    auto* editor = grid->findChild<QPlainTextEdit*>("Text1");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->geometry().left(), grid->visualRect(grid->model()->index(1, 1)).left() + 1);
    QTest::keyClicks(editor, "T1 6 mm end mill");
    grab(notes, "notes.png");
    QTest::mouseClick(notes.findChild<QAbstractButton*>("Command1"), Qt::LeftButton);
    EXPECT_TRUE(session.saved());
    EXPECT_EQ(readText(folder / "bracket.opn"),
              "[Fixture]2\r\nvice, jaws open 40 mm\r\nstop at X0\r\n[Tools]1\r\nT1 6 mm end "
              "mill\r\n[Material]3\r\n6061 plate 12 mm\r\n[");
}

}  // namespace
}  // namespace vantor
