/*
 * Tests for ProgramSearch, which walks folder roots for program files in time slices: step(clock,
 * budget) does a slice and reports whether the walk goes on, and takeFound() hands over what that
 * slice found. The tests also check the list order foundBefore and the file-name test
 * isProgramFileName.
 */
#include "execution/program_search.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/virtual_clock.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

using test::TempFolder;
using test::writeText;

// Takes each slice's batch, then takes once more after step reports the end, so programs found in
// that final slice are kept too.
std::vector<FoundProgram> searchAll(ProgramSearch& search, Clock& clock) {
    std::vector<FoundProgram> found;
    while (search.step(clock, 0.01)) {
        auto batch = search.takeFound();
        found.insert(found.end(), batch.begin(), batch.end());
    }
    auto batch = search.takeFound();
    found.insert(found.end(), batch.begin(), batch.end());
    return found;
}

std::vector<std::string> pathsOf(const std::vector<FoundProgram>& found) {
    std::vector<std::string> paths;
    for (const FoundProgram& f : found)
        paths.push_back(f.path());
    return paths;
}

TEST(ProgramSearch, ListsProgramsWithContentOnlyFolderBeforeSubfolders) {
    TempFolder tree;
    const auto root = tree.path();
    std::filesystem::create_directories(root / "a" / "deep");
    std::filesystem::create_directories(root / "CNC JOBS");
    std::filesystem::create_directories(root / ".cache");
    writeText(root / "top.nc", "G0 X1\n");
    writeText(root / "a" / "deep" / "bracket.NCD", "G0 X1\n");
    writeText(root / "CNC JOBS" / "Plate.nc", "G0 X1\n");
    writeText(root / "empty.nc", "");        // 0 bytes: not listed
    writeText(root / "old.nc1", "G0 X1\n");  // matches "*.nc*" but is no program
    writeText(root / "notes.txt", "G0 X1\n");
    writeText(root / ".cache" / "hidden.nc", "G0 X1\n");
    writeText(root / "a" / "real.nc", "G0 X1\n");
    // The link to a file is listed under its own path, next to the file it points to.
    std::filesystem::create_symlink(root / "a" / "real.nc", root / "a" / "link.nc");
    // A link back up the tree and a link to the skipped folder: neither is followed.
    std::filesystem::create_directory_symlink(root, root / "a" / "loop");
    std::filesystem::create_directories(root / "proc");
    writeText(root / "proc" / "never.nc", "G0 X1\n");

    VirtualClock clock;
    // The second list names folders the walk skips, so proc/never.nc must not appear.
    ProgramSearch search({root}, {root / "proc"});
    const std::vector<FoundProgram> found = searchAll(search, clock);
    const std::string r = root.string();
    std::vector<std::string> paths = pathsOf(found);
    // Only the root's own program has a fixed place, so the full set is compared sorted.
    std::vector<std::string> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted,
              (std::vector<std::string>{r + "/CNC JOBS/Plate.nc", r + "/a/deep/bracket.NCD",
                                        r + "/a/link.nc", r + "/a/real.nc", r + "/top.nc"}));
    // The root's own program comes before anything in its subfolders.
    EXPECT_EQ(paths.front(), r + "/top.nc");
    // The folder is kept as found: on a case-sensitive disk "Cnc Jobs" would name nothing.
    const auto plate = std::find_if(found.begin(), found.end(),
                                    [](const FoundProgram& f) { return f.name == "Plate.nc"; });
    ASSERT_NE(plate, found.end());
    EXPECT_EQ(plate->folder, r + "/CNC JOBS/");
    // The entry text is the name, four tabs, then the folder with its trailing slash.
    EXPECT_EQ(plate->entryText(), "Plate.nc\t\t\t\t" + r + "/CNC JOBS/");
    EXPECT_FALSE(search.running());
}

TEST(ProgramSearch, WalksInSlicesAndStopsAtOnce) {
    TempFolder tree;
    for (int folder = 0; folder < 20; ++folder) {
        const auto dir = tree / ("f" + std::to_string(folder));
        std::filesystem::create_directories(dir);
        for (int file = 0; file < 50; ++file)
            writeText(dir / ("p" + std::to_string(file) + ".nc"), "G0 X1\n");
    }
    // Every clock read moves virtual time on, so a slice of a few reads ends long before the
    // 1000 programs are walked.
    VirtualClock clock(CalendarTime{}, 0.001);
    ProgramSearch search({tree.path()}, {});
    // With 0.001 s added per clock read, a 0.002 s budget lasts only a few reads, so the first
    // slice returns with the walk still running.
    EXPECT_TRUE(search.step(clock, 0.002));
    const std::size_t firstSlice = search.takeFound().size();
    EXPECT_GT(firstSlice, 0u);
    EXPECT_LT(firstSlice, 1000u);
    search.stop();
    EXPECT_FALSE(search.running());
    // After stop, even a 10 s budget does no work and finds nothing more.
    EXPECT_FALSE(search.step(clock, 10));
    EXPECT_TRUE(search.takeFound().empty());
}

TEST(ProgramSearch, ListOrderIsByNameWithoutCaseThenFolder) {
    std::vector<FoundProgram> list{
        {"b.nc", "/x/"}, {"A.nc", "/y/"}, {"a.nc", "/z/"}, {"a.nc", "/a/"}, {"C.ncd", "/a/"}};
    // C.ncd after b.nc shows that case is ignored in names. Among the three names equal without
    // case, A.nc comes first and the two a.nc follow by folder.
    std::sort(list.begin(), list.end(), foundBefore);
    EXPECT_EQ(pathsOf(list),
              (std::vector<std::string>{"/y/A.nc", "/a/a.nc", "/z/a.nc", "/x/b.nc", "/a/C.ncd"}));
    EXPECT_TRUE(isProgramFileName("x.NC"));
    EXPECT_TRUE(isProgramFileName("x.Ncd"));
    // Only .nc and .ncd count, in any case: a digit after the extension or another extension
    // fails.
    EXPECT_FALSE(isProgramFileName("x.nc1"));
    EXPECT_FALSE(isProgramFileName("x.txt"));
}

}  // namespace
}  // namespace vantor
