// A preprocess that fails says why, with the line, and leaves no op, motion or event file for
// the program: neither a half-written one nor an older one that no longer matches it.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <set>

#include <gtest/gtest.h>

#include "tests/support/file_size_limit.h"

#include "program_files/ziridiv_config.h"
#include "tests/preprocessor/motion_checks.h"

namespace vantor::test {
namespace {

// Names are sorted so a whole folder can be compared with one expected vector, whatever order the
// directory iterator yields.
std::vector<std::string> folderContents(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every case reuses the one bench folder with the inch machine's settings; each call to
// failAfterSuccess rewrites both inputs first, so cases do not depend on what the previous one
// left.
class PreprocessFailure : public ::testing::Test {
  protected:
    PreprocessBench bench{inchMachine()};

    // Preprocesses a good program first, so that there are older files to be removed, then
    // the program (and settings) given.
    PreprocessOutcome failAfterSuccess(const std::string& program,
                                       const std::string& settings = "") {
        // The settings generated from the bench's own config serve the good run and are the
        // default settings for the failing one.
        const std::string good = ziridivConfigText(bench.config);
        writeText(bench.folder / "ziridiv.cfg", good);
        // A feed move and an M62 make the good run write its full set of output files; the
        // part.BRK check confirms there is older output for the failure to remove.
        bench.run("G0 X1\nG1 X2 F10\nM62 P1\nG1 X3\n");
        EXPECT_TRUE(std::filesystem::exists(bench.folder / "part.BRK"));
        // The inputs are overwritten and preprocessProgram is called directly with no progress
        // callback, so the failing outcome comes back unchecked for the caller to inspect.
        writeText(bench.folder / "part.nc", program);
        writeText(bench.folder / "ziridiv.cfg", settings.empty() ? good : settings);
        return preprocessProgram(bench.programPath(), bench.folder.path(), {});
    }

    // Only the two inputs may remain: any output, whether half-written by the failure or left from
    // the good run before it, makes this fail.
    void expectOnlyProgramAndSettingsLeft() {
        EXPECT_EQ(folderContents(bench.folder.path()),
                  (std::vector<std::string>{"part.nc", "ziridiv.cfg"}));
    }
};

TEST_F(PreprocessFailure, BadProgramsNameTheLineAndLeaveNoFiles) {
    struct Case {
        std::string program;
        const char* message;
    };
    const Case cases[] = {
        {"G0 X0\nG1 X1 F10\nG1 X2 W3\n", "line 3: unsupported word \"W3\""},
        {"G20\nG0 X0 Y0\nG3 X2 Y0 I0.5 J0 F10\n",
         "line 3: the arc's end point is not on its circle"},
        {"G0 X0\nG1 X1\n", "line 2: G1 needs a feed rate"},
        {"G0 X0\nG1 X1 F0.001\nG1 X10\nG1 X1000\n", "line 4: the continuous motion up to here"},
        {"G1 X1 F10\nG1 X2\nG1 X3\n(many good lines)\nG17\nG1 X4 B7\n", "line 6: unsupported word"},
        // Errors late in a long program are found before anything is written.
        {std::string(20000, '\n') + "G1 X1 F10\nG5\n", "line 20002: unsupported G-code G5"},
    };
    for (const Case& c : cases) {
        // Since a good run precedes each case, the folder check proves the earlier output was
        // removed, not merely that nothing new was written.
        const PreprocessOutcome outcome = failAfterSuccess(c.program);
        EXPECT_EQ(outcome.exitCode, kPreprocessProgramError) << c.program;
        EXPECT_NE(outcome.message.find(c.message), std::string::npos) << outcome.message;
        expectOnlyProgramAndSettingsLeft();
    }
}

TEST_F(PreprocessFailure, ALineTooLongForGCode) {
    const PreprocessOutcome outcome =
        failAfterSuccess("G0 X1\n(" + std::string(70000, 'x') + ")\n");
    EXPECT_EQ(outcome.exitCode, kPreprocessProgramError);
    EXPECT_NE(outcome.message.find("line 2: the line is longer"), std::string::npos)
        << outcome.message;
    expectOnlyProgramAndSettingsLeft();
}

TEST_F(PreprocessFailure, SettingsThatAreMissingOrMalformed) {
    // Lines are counted from 1; number 0 replaces nothing, so withLine(good, 0, "", 100) is just
    // the first 100 lines, short of the 166 the reader demands.
    const std::string good = ziridivConfigText(inchMachine());
    // The settings with line `number` replaced (0 replaces none), cut after `lines` lines.
    auto withLine = [](const std::string& base, int number, const std::string& value,
                       int lines = 1000) {
        std::string text;
        std::size_t at = 0;
        for (int line = 1; at < base.size() && line <= lines; ++line) {
            // Each kept line is copied with its CRLF, and a replacement gets one appended, so the
            // result keeps the settings' line ends.
            const std::size_t end = base.find("\r\n", at) + 2;
            text += line == number ? value + "\r\n" : base.substr(at, end - at);
            at = end;
        }
        return text;
    };
    const std::string noAxes =
        withLine(withLine(withLine(good, 3, "\xfe 0 "), 4, "\xfe 0 "), 5, "\xfe 0 ");
    struct Case {
        std::string settings;
        const char* message;
    };
    const Case cases[] = {
        {withLine(good, 0, "", 100), "it needs 166 lines"},
        {withLine(good, 9, "\xfe abc "), "ziridiv.cfg line 9: \"abc\" is not a number"},
        {withLine(good, 9, " 100 "), "ziridiv.cfg line 9: does not start with the marker"},
        {withLine(good, 11, "\xfe 0 "),
         "ziridiv.cfg line 11: the cut acceleration must be above 0"},
        {withLine(good, 7, "\xfe-200 "), "ziridiv.cfg line 7: the rapid speed must be above 0"},
        {withLine(good, 19,
                  "\xfe"
                  "1.5"),
         "ziridiv.cfg line 19: expected a whole number"},
        {noAxes, "ziridiv.cfg line 3: no X, Y or Z axis has a scale"},
        {withLine(good, 5, "\xfe-2" + std::string(60, '3') + " "),
         "ziridiv.cfg line 5: the scale -2.3333333333333333e+60 is beyond any encoder (1 to "
         "10000000 counts per unit, or 0 for no axis)"},
        // Values no machine has, which would otherwise make the preprocessor write for hours
        // (and blame the G-code) or leave an axis that never moves.
        {withLine(good, 11, "\xfe 1e-300 "),
         "ziridiv.cfg line 11: the cut acceleration 1e-300 is beyond any machine (0.01 to 1000000 "
         "units per second squared)"},
        {withLine(good, 3, "\xfe 1e-30 "), "ziridiv.cfg line 3: the scale 1e-30 is beyond any"},
        {withLine(good, 6, "\xfe 0.5 "), "ziridiv.cfg line 6: the scale 0.5 is beyond any"},
        {withLine(good, 9, "\xfe 1e9 "), "ziridiv.cfg line 9: the cut speed 1000000000 is beyond"},
        {withLine(good, 10, "\xfe 0.001 "), "ziridiv.cfg line 10: the plunge speed 0.001 is"},
        {withLine(good, 8, "\xfe-5 "), "ziridiv.cfg line 8: the Z rapid speed -5 is beyond"},
        {withLine(good, 166, "\xfe 1e300 "),
         "ziridiv.cfg line 166: the rapid acceleration 1e+300 is beyond"},
    };
    for (const Case& c : cases) {
        // The program is a single rapid, so the failure can only come from the settings, and the
        // exit code must say so.
        const PreprocessOutcome outcome = failAfterSuccess("G0 X1\n", c.settings);
        EXPECT_EQ(outcome.exitCode, kPreprocessSettingsError) << c.message;
        EXPECT_NE(outcome.message.find(c.message), std::string::npos) << outcome.message;
        expectOnlyProgramAndSettingsLeft();
    }
    // A file that cannot be read says why; one that is no file is not read at all.
    const std::string path = (bench.folder / "ziridiv.cfg").string();
    std::filesystem::remove(path);
    PreprocessOutcome unread = preprocessProgram(bench.programPath(), bench.folder.path(), {});
    EXPECT_EQ(unread.exitCode, kPreprocessSettingsError);
    EXPECT_EQ(unread.message, "Cannot read " + path + ": No such file or directory");
    // /dev/zero is a character device, so the link resolves to something that is not a regular
    // file.
    std::filesystem::create_symlink("/dev/zero", path);
    unread = preprocessProgram(bench.programPath(), bench.folder.path(), {});
    EXPECT_EQ(unread.exitCode, kPreprocessSettingsError);
    EXPECT_EQ(unread.message, "Cannot read " + path + ": not a regular file");
    std::filesystem::remove(path);
    // One hundred thousand extra newlines take the file past 65536 bytes whatever the size of the
    // good text, and the size is what the message must name.
    writeText(path, good + std::string(100000, '\n'));
    unread = preprocessProgram(bench.programPath(), bench.folder.path(), {});
    EXPECT_EQ(unread.message, "Cannot read " + path + ": larger than 65536 bytes");
}

TEST_F(PreprocessFailure, ProgramsThatCannotBeRead) {
    PreprocessOutcome outcome =
        preprocessProgram((bench.folder / "absent.nc").string(), bench.folder.path(), {});
    EXPECT_EQ(outcome.exitCode, kPreprocessFileError);
    EXPECT_NE(outcome.message.find("absent.nc"), std::string::npos);

    // A directory with the program's ending is a file error too, like a path that does not exist.
    std::filesystem::create_directory(bench.folder / "folder.nc");
    outcome = preprocessProgram((bench.folder / "folder.nc").string(), bench.folder.path(), {});
    EXPECT_EQ(outcome.exitCode, kPreprocessFileError);

    writeText(bench.folder / "notes.txt", "G0 X1\n");
    // A program named notes.txt is refused as a bad argument, and no notes.BRK appears beside it.
    outcome = preprocessProgram((bench.folder / "notes.txt").string(), bench.folder.path(), {});
    EXPECT_EQ(outcome.exitCode, kPreprocessBadArguments);
    EXPECT_FALSE(std::filesystem::exists(bench.folder / "notes.BRK"));
}

TEST_F(PreprocessFailure, AnOlderThreeFilesSetIsReplacedWhole) {
    // The second run, a lone rapid, must replace all of the first run's three outputs: two ops and
    // no motion or event lines, so nothing of the first program's feed moves or M62 survives.
    bench.run("G0 X1\nG1 X2 F10\nM62 P1\nG1 X3\n");
    const auto files = bench.run("G0 X5\n");
    EXPECT_EQ(files.ops.size(), 2u);
    EXPECT_TRUE(files.motion.empty());
    EXPECT_TRUE(files.eventLines.empty());
    EXPECT_EQ(
        folderContents(bench.folder.path()),
        (std::vector<std::string>{"part.BRK", "part.CM", "part.EV", "part.nc", "ziridiv.cfg"}));
}

TEST_F(PreprocessFailure, AWriteThatFailsHalfWayLeavesNothingBehind) {
    // The 200 feed moves zigzag between X0 and X1 while Y climbs by 1 each line.
    std::string program = "G0 X0 Y0 Z0\nF60\n";
    for (int i = 1; i <= 200; ++i)
        program += "G1 X" + std::to_string(i % 2) + " Y" + std::to_string(i) + "\n";
    const std::string settings = ziridivConfigText(bench.config);
    bench.run("G0 X1\nG1 X2 F10\n");
    writeText(bench.folder / "part.nc", program);
    PreprocessOutcome outcome;
    {
        // The limit lasts only for this block, so the checks after it and any cleanup run without
        // it; the error must name part.CM, the file whose write ran over.
        test::FileSizeLimit limit(300000);  // the motion data of this program is larger
        outcome = preprocessProgram(bench.programPath(), bench.folder.path(), {});
    }
    EXPECT_EQ(outcome.exitCode, kPreprocessFileError);
    EXPECT_NE(outcome.message.find("part.CM"), std::string::npos) << outcome.message;
    expectOnlyProgramAndSettingsLeft();
}

TEST(PreprocessProgress, PhasesRunInOrderFromSettingsToTheEnd) {
    PreprocessBench bench(inchMachine());
    std::string program = "G0 X0 Y0 Z0\nF60\n";
    // 3000 short zigzag lines make the program long enough for the ten or more progress calls
    // asserted below.
    for (int i = 0; i < 3000; ++i)
        program += "G1 X" + gcodeNumber((i % 2) * 0.5) + " Y" + gcodeNumber(i * 0.001) + "\n";
    writeText(bench.folder / "part.nc", program);
    std::vector<std::pair<int, int>> calls;
    const PreprocessOutcome outcome =
        preprocessProgram(bench.programPath(), bench.folder.path(),
                          [&](int phase, int amount) { calls.emplace_back(phase, amount); });
    ASSERT_EQ(outcome.exitCode, kPreprocessOk);
    ASSERT_GE(calls.size(), 10u);
    EXPECT_EQ(calls.front(), std::make_pair(0, 0));
    EXPECT_EQ(calls.back(), std::make_pair(5, 100));
    std::set<int> phases;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        phases.insert(calls[i].first);
        EXPECT_GE(calls[i].second, 0);
        EXPECT_LE(calls[i].second, 100);
        if (i > 0) {
            // Pairs compare by phase first and then by amount, so this forbids a return to an
            // earlier phase as well as a repeated or falling amount within one phase.
            EXPECT_LT(calls[i - 1], calls[i]) << "progress goes back at call " << i;
        }
    }
    // All six phases, 0 to 5, must report at least once.
    EXPECT_EQ(phases, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace vantor::test
