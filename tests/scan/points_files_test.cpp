// The points files: the text of their records, the work files that stay complete whatever ends a
// run, and saving them under a name whose ending picks the format.
#include <gtest/gtest.h>

#include "scan/points_records.h"
#include "scan/points_save.h"
#include "scan/work_files.h"
#include "testing/scripted_operator.h"
#include "testing/virtual_clock.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

using test::readText;
using test::writeText;

TEST(PointsRecords, NumbersHaveOneToFourDecimalsAndNeverANegativeZero) {
    // Numbers keep one to four decimals. 2 gains ".0" and 1.23456 rounds to 1.2346. -0.00004
    // rounds to zero and drops its sign. 0.1+0.2 is slightly above 0.3 as a double, yet prints
    // "0.3".
    const std::pair<double, const char*> cases[] = {
        {2, "2.0"},        {0.5, "0.5"},        {-0.5, "-0.5"}, {1.23456, "1.2346"},
        {-0.00004, "0.0"}, {0.00005, "0.0001"}, {12.3, "12.3"}, {-1234.5, "-1234.5"},
        {0, "0.0"},        {0.1 + 0.2, "0.3"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(pointsNumber(value), text) << value;
}

TEST(PointsRecords, SurfaceAndTraceRecordsReadAsTheFilesWriteThem) {
    const SurfaceLetters letters{"X", "Y", "Z"};
    // A row start moves the second letter's axis first, then the first letter's: Y to 2.0, then X
    // to -1.25.
    EXPECT_EQ(surfaceRowStart(letters, 2, -1.25), "G0Y2.0\r\nG0X-1.25\r\n");
    // One surface point yields the NC, text and DXF records, with values rounded as pointsNumber
    // does. Its STL record is empty.
    const PointRecords point = surfacePoint(letters, 1, -0.5, 0.12345);
    EXPECT_EQ(point.nc, "G1X1.0Y-0.5Z0.1235\r\n");
    EXPECT_EQ(point.txt, "1.0,-0.5,0.1235\r\n");
    EXPECT_EQ(point.dxf, "0\r\nPOINT\r\n10\r\n1.0\r\n20\r\n-0.5\r\n30\r\n0.1235\r\n");
    EXPECT_TRUE(point.stl.empty());
    // The row end moves only the third letter's axis, here A, to the given height.
    EXPECT_EQ(surfaceRowEnd({"Y", "X", "A"}, 0.5), "G0A0.5\r\n");
    // Four corners give two triangles that share the first and third corners, each with a zero
    // normal.
    EXPECT_EQ(surfaceFacets({1, 1, 0.5}, {1, 0, 0.25}, {0, 0, 0}, {0, 1, 0.125}),
              "facet normal 0.0 0.0 0.0\r\n outer loop\r\n  vertex 1.0 1.0 0.5\r\n"
              "  vertex 1.0 0.0 0.25\r\n  vertex 0.0 0.0 0.0\r\n endloop\r\nendfacet\r\n"
              "facet normal 0.0 0.0 0.0\r\n outer loop\r\n  vertex 1.0 1.0 0.5\r\n"
              "  vertex 0.0 0.0 0.0\r\n  vertex 0.0 1.0 0.125\r\n endloop\r\nendfacet\r\n");

    // A trace point carries two coordinates. Its text record separates them with a comma and a
    // space, and its DXF Z is a bare 0.
    const PointRecords contact = tracePoint(3, -0.25);
    EXPECT_EQ(contact.nc, "G1X3.0Y-0.25\r\n");
    EXPECT_EQ(contact.txt, "3.0, -0.25\r\n");
    EXPECT_EQ(contact.dxf, "0\r\nPOINT\r\n10\r\n3.0\r\n20\r\n-0.25\r\n30\r\n0\r\n");
}

TEST(WorkFiles, TheDrawingsCarryTheirTrailerFromTheStartAndRecordsGoBeforeIt) {
    test::TempFolder folder;
    ScanWorkFiles files(folder.path());
    writeText(files.path(WorkFile::Txt), "an earlier scan\r\n");
    // begin(true) empties the text and NC files, discarding the earlier scan. It starts each
    // drawing as its header followed at once by its trailer, so the file is whole before any
    // record arrives.
    ASSERT_TRUE(files.begin(true).succeeded());
    EXPECT_EQ(readText(files.path(WorkFile::Txt)), "");
    EXPECT_EQ(readText(files.path(WorkFile::Nc)), "");
    EXPECT_EQ(readText(files.path(WorkFile::Dxf)),
              std::string(kDxfHeader) + std::string(kDxfTrailer));
    EXPECT_EQ(readText(files.path(WorkFile::Stl)),
              std::string(kStlHeader) + std::string(kStlTrailer));

    PointRecords records = surfacePoint({"X", "Y", "Z"}, 1, 2, 3);
    records.stl = "facet\r\n";
    // Each append writes its records before the trailer. Two appends leave header, record, record,
    // trailer.
    ASSERT_TRUE(files.append(records).succeeded());
    ASSERT_TRUE(files.append(records).succeeded());
    EXPECT_EQ(readText(files.path(WorkFile::Txt)), records.txt + records.txt);
    EXPECT_EQ(readText(files.path(WorkFile::Dxf)),
              std::string(kDxfHeader) + records.dxf + records.dxf + std::string(kDxfTrailer));
    EXPECT_EQ(readText(files.path(WorkFile::Stl)),
              std::string(kStlHeader) + "facet\r\nfacet\r\n" + std::string(kStlTrailer));

    // A trace keeps the surface of the scan before it.
    const std::string surface = readText(files.path(WorkFile::Stl));
    // begin(false) starts a trace. The STL file keeps the earlier surface, and even an append
    // carrying STL text leaves it unchanged.
    ASSERT_TRUE(files.begin(false).succeeded());
    ASSERT_TRUE(files.append(records).succeeded());
    EXPECT_EQ(readText(files.path(WorkFile::Stl)), surface);
}

TEST(WorkFiles, AFullDiskIsReportedAndLeavesEveryFileWholeWithItsTrailer) {
    test::TempFolder folder;
    ScanWorkFiles files(folder.path());
    ASSERT_TRUE(files.begin(true).succeeded());
    PointRecords records = surfacePoint({"X", "Y", "Z"}, 1, 2, 3);
    records.stl = std::string(300, 'f') + "\r\n";
    ASSERT_TRUE(files.append(records).succeeded());
    const std::string dxf = readText(files.path(WorkFile::Dxf));
    const std::string stl = readText(files.path(WorkFile::Stl));
    {
        // Room for the text records, not for the drawings' next ones.
        test::FileSizeLimit limit(dxf.size() + 20);
        const Outcome written = files.append(records);
        ASSERT_TRUE(written.failed());
        EXPECT_NE(written.reason().find("!data.dxf"), std::string::npos) << written.reason();
    }
    // After the failed append, the DXF and STL files hold exactly what they held before, trailers
    // included.
    EXPECT_EQ(readText(files.path(WorkFile::Dxf)), dxf);
    EXPECT_EQ(readText(files.path(WorkFile::Stl)), stl);
}

struct SaveCase {
    const char* name;    // as typed in the dialog
    const char* copied;  // the work file it copies, or nullptr
};

TEST(PointsSave, TheEndingOfTheNameAloneChoosesTheFormat) {
    // Only a final ending of .txt, .nc, .dxf or .stl, in any letter case, picks a work file.
    // "part.txt.bak", a bare "txt" and a name with no ending pick none.
    const SaveCase cases[] = {
        {"part.txt", "!data.txt"}, {"PART.TXT", "!data.txt"}, {"part.Nc", "!data.nc"},
        {"part.dxf", "!data.dxf"}, {"part.stl", "!data.stl"}, {"part", nullptr},
        {"part.txt.bak", nullptr}, {"txt", nullptr},
    };
    for (const SaveCase& c : cases) {
        test::TempFolder folder;
        ScanWorkFiles files(folder.path());
        // Each work file holds its own name as text, so the saved copy shows which one was copied.
        for (WorkFile f : {WorkFile::Txt, WorkFile::Nc, WorkFile::Dxf, WorkFile::Stl})
            writeText(files.path(f), std::string(kWorkFileNames[static_cast<std::size_t>(f)]));
        VirtualClock clock;
        ScriptedOperator op(clock);
        ScanState state;
        state.scanUnsaved = true;
        // Keeps the request the save dialog received and answers it with the prepared path.
        struct Windows final : ScanWindows {
            std::string answer;
            SaveFileRequest asked;
            std::string chooseSaveFile(const SaveFileRequest& r) override {
                asked = r;
                return answer;
            }
            std::string chooseOpenFile(const SaveFileRequest&) override { return {}; }
        } windows;
        const std::filesystem::path target = folder / "saved" / c.name;
        std::filesystem::create_directories(target.parent_path());
        windows.answer = target.string();
        PointsSave save(state, files, op, folder.path().string(), "Vantor Zephrinax");
        save.save(windows);
        // The folder given to PointsSave comes back as the dialog's starting folder, with the
        // class's own filter.
        EXPECT_EQ(windows.asked.folder, folder.path().string());
        EXPECT_EQ(windows.asked.filter, PointsSave::kFilter);
        if (c.copied != nullptr) {
            // A copy clears the unsaved flag and shows the operator nothing.
            EXPECT_EQ(readText(target), c.copied) << c.name;
            EXPECT_FALSE(state.scanUnsaved) << c.name;
            EXPECT_TRUE(op.shown().empty()) << c.name;
        } else {
            // Nothing copied is nothing saved: the operator is told, the points stay unsaved.
            EXPECT_FALSE(std::filesystem::exists(target)) << c.name;
            EXPECT_TRUE(state.scanUnsaved) << c.name;
            EXPECT_EQ(op.textsOf(ScriptedOperator::DialogKind::SystemMessageBox),
                      std::vector<std::string>{PointsSave::kUnknownEnding})
                << c.name;
        }
    }
}

TEST(PointsSave, CancelDoesNothingAndAFailedCopyIsToldAndKeepsTheOldFile) {
    test::TempFolder folder;
    ScanWorkFiles files(folder.path());
    writeText(files.path(WorkFile::Txt), std::string(4000, '1'));
    VirtualClock clock;
    ScriptedOperator op(clock);
    ScanState state;
    state.scanUnsaved = true;
    struct Windows final : ScanWindows {
        std::string answer;
        std::string chooseSaveFile(const SaveFileRequest&) override { return answer; }
        std::string chooseOpenFile(const SaveFileRequest&) override { return {}; }
    } windows;
    PointsSave save(state, files, op, folder.path().string(), "Vantor Zephrinax");
    // An empty answer stands for Cancel: the flag stays set and no message is shown.
    save.save(windows);  // Cancel
    EXPECT_TRUE(state.scanUnsaved);
    EXPECT_TRUE(op.shown().empty());

    const std::filesystem::path target = folder / "part.txt";
    writeText(target, "the old points");
    windows.answer = target.string();
    {
        // Files are capped at 1000 bytes, so the 4000-byte text work file cannot be copied.
        test::FileSizeLimit limit(1000);
        save.save(windows);
    }
    // The existing target keeps its old content. The flag stays set, and exactly one message
    // starting with kNotSaved is shown.
    EXPECT_EQ(readText(target), "the old points");
    EXPECT_TRUE(state.scanUnsaved);
    const auto told = op.textsOf(ScriptedOperator::DialogKind::SystemMessageBox);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind(PointsSave::kNotSaved, 0), 0u) << told[0];
    // A work file that is not there (no 3D scan yet) cannot be saved either.
    windows.answer = (folder / "part.stl").string();
    // No STL work file exists in this folder, so saving part.stl fails and adds a second message.
    save.save(windows);
    EXPECT_TRUE(state.scanUnsaved);
    EXPECT_EQ(op.textsOf(ScriptedOperator::DialogKind::SystemMessageBox).size(), 2u);
}

}  // namespace
}  // namespace vantor
