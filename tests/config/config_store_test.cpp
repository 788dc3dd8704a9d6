/*
 * Tests ConfigStore, which keeps default.cfg as two consecutive 12426-byte records, the first in
 * the working units and the second converted to the other units. The fixture gives each test a
 * temporary folder, a virtual clock and a scripted operator that answers dialogs, and it reads the
 * file back raw. The tests cover when first-time setup runs, the unit conversion done on save and
 * by swapping, fix-ups applied only in memory on load, and preservation of reserved bytes. They
 * also check that a failed or killed save leaves the previous file whole.
 */
#include "config/config_store.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <gtest/gtest.h>

#include "config/config_record.h"
#include "platform/temporary_files.h"
#include "testing/scripted_operator.h"
#include "testing/virtual_clock.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

using test::TempFolder;
using Kind = ScriptedOperator::DialogKind;

// The store is declared after folder and op and is built from them, so member order guarantees
// both exist first.
class ConfigStoreTest : public ::testing::Test {
  protected:
    TempFolder folder;
    VirtualClock clock;
    ScriptedOperator op{clock};
    ConfigStore store{folder.path(), op};

    // Re-reads the file on every call, so each check sees what is on disk at that moment.
    std::vector<std::uint8_t> fileBytes() const { return test::readBytes(store.filePath()); }
    // Decodes the slice starting at index * 12426: index 1 covers bytes 12426..24851, so the file
    // must be at least two records long.
    MachineConfig record(std::size_t index) const {
        const auto bytes = fileBytes();
        return decodeConfigRecord(std::span<const std::uint8_t, kConfigRecordSize>(
            bytes.data() + index * kConfigRecordSize, kConfigRecordSize));
    }
    // The count only grows, so tests compare it before and after a load.
    int setupsShown() const { return static_cast<int>(op.textsOf(Kind::FirstTimeSetup).size()); }
};

TEST_F(ConfigStoreTest, MissingFileRunsFirstTimeSetupAndWritesBothRecords) {
    op.answerMachinePreset(2);  // "KR Series"
    store.loadConfig();

    EXPECT_EQ(setupsShown(), 1);
    // Two full records: 2 * 12426 = 24852 bytes.
    ASSERT_EQ(fileBytes().size(), 24852u);
    const MachineConfig inches = record(0);
    const MachineConfig millimetres = record(1);
    EXPECT_FALSE(inches.metricUnits);
    EXPECT_TRUE(millimetres.metricUnits);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The second record divides scales by 25.4: -20320 / 25.4 = -800.
        EXPECT_EQ(inches.axisScale[axis], -20320.0f);
        EXPECT_EQ(millimetres.axisScale[axis], -800.0f);
    }
    EXPECT_EQ(store.config.axisScale[0], -20320.0f);
    // The preset sets swapXY, so the first two letters come out exchanged.
    EXPECT_EQ(std::string(store.axes.axisLetters.begin(), store.axes.axisLetters.begin() + 4),
              "YXZA");
    EXPECT_EQ(store.config.probeReleaseTimeout, 60.0f);  // zero at a first start, fixed up
}

TEST_F(ConfigStoreTest, FileSizeDecidesWhetherFirstTimeSetupRuns) {
    struct Case {
        std::size_t size;
        bool setup;
    };
    // Writes a complete two-record file, which each case then truncates to its size.
    store.applyMachinePreset(2);
    const std::vector<std::uint8_t> complete = fileBytes();
    // The boundary lies between 23999 and 24000 bytes. An exact single record of 12426 bytes still
    // leads to setup, while a file cut anywhere from 24000 up loads without it.
    for (const Case c : {Case{0, true}, Case{12426, true}, Case{23999, true}, Case{24000, false},
                         Case{24852, false}}) {
        // A usable record 1, cut off or partly followed by record 2.
        std::vector<std::uint8_t> bytes(complete.begin(),
                                        complete.begin() + static_cast<long>(c.size));
        test::writeBytes(store.filePath(), bytes);
        // A short file is refused and kept; the operator chooses first-time setup.
        if (c.setup) op.answerSystemMessageBox(SystemAnswer::Yes);
        const int before = setupsShown();
        store.loadConfig();
        EXPECT_EQ(setupsShown() - before, c.setup ? 1 : 0) << c.size;
        std::error_code ignored;
        // remove returns true only if a refused file was moved aside to default.cfg.bad. Removing
        // it also clears the folder for the next case.
        EXPECT_EQ(std::filesystem::remove(folder / "default.cfg.bad", ignored), c.setup) << c.size;
    }
}

TEST_F(ConfigStoreTest, SaveConvertsRecordTwoFromRecordOne) {
    store.applyMachinePreset(2);
    store.config.jogSpeed = 2;
    store.config.axisScale[0] = 20320;
    store.config.tools[0].lengthOffset = 1;  // tool 0 is never converted
    store.config.tools[5].lengthOffset = 1;
    store.config.workOffsets[0].position[0] = 1;  // nor work offset 0
    store.config.workOffsets[7].position[3] = 2;
    store.config.softLimit[0] = 10;  // soft limits keep their numbers
    store.config.backlashM1 = 12;
    store.saveConfig();

    const MachineConfig other = record(1);
    EXPECT_TRUE(other.metricUnits);
    // Lengths and speeds are multiplied: 2 * 25.4 = 50.8.
    EXPECT_FLOAT_EQ(other.jogSpeed, 50.8f);
    // Scales go the other way, 20320 / 25.4 = 800, because they count per unit of length.
    EXPECT_FLOAT_EQ(other.axisScale[0], 800.0f);
    EXPECT_FLOAT_EQ(other.tools[0].lengthOffset, 1.0f);
    EXPECT_FLOAT_EQ(other.tools[5].lengthOffset, 25.4f);
    EXPECT_FLOAT_EQ(other.workOffsets[0].position[0], 1.0f);
    EXPECT_FLOAT_EQ(other.workOffsets[7].position[3], 50.8f);
    EXPECT_FLOAT_EQ(other.softLimit[0], 10.0f);
    EXPECT_FLOAT_EQ(other.backlashM1, 12.0f);
    // Not set in this test: the preset's 0.375 inch becomes 9.525 mm.
    EXPECT_FLOAT_EQ(other.touchPadThickness, 0.375f * 25.4f);

    // Metric in record 1: record 2 goes back to inches.
    store.config.metricUnits = true;
    store.config.jogSpeed = 50.8f;
    store.saveConfig();
    // Record 2 is recomputed from the new record 1 on every save: 50.8 / 25.4 = 2 inches.
    EXPECT_FALSE(record(1).metricUnits);
    EXPECT_FLOAT_EQ(record(1).jogSpeed, 2.0f);
}

TEST_F(ConfigStoreTest, SwitchingUnitsTwiceRestoresRecordOneByteForByte) {
    store.applyMachinePreset(4);
    store.config.tools[9].name.assign("BALL 1/8");
    store.config.workOffsets[2].position[1] = 3.3f;
    store.saveConfig();
    const auto original = fileBytes();

    // After a swap the metric record is both the first record on disk and the one in memory.
    store.swapUnitRecords();
    EXPECT_TRUE(store.config.metricUnits);
    EXPECT_TRUE(record(0).metricUnits);
    EXPECT_FALSE(record(1).metricUnits);
    EXPECT_FLOAT_EQ(store.config.axisScale[0], 800.0f);

    store.swapUnitRecords();
    // Two swaps must give back the saved file exactly, including the unaligned 3.3f offset and the
    // tool name.
    EXPECT_EQ(fileBytes(), original);
    EXPECT_FALSE(store.config.metricUnits);
}

TEST_F(ConfigStoreTest, LoadFixUpsRepairTheRecordInMemoryOnly) {
    struct Case {
        const char* what;
        void (*set)(MachineConfig&);
        void (*check)(const MachineConfig&);
    };
    // Each case changes one or a few fields before saving. A probe timeout of 0 becomes 60 and one
    // above 200 is cut to 200, -600 is replaced by 0.375 while 500 is kept, a zero rpm takes
    // minRpm, and tool 0's offsets are zeroed while kernelPriorityForJog is forced true.
    const Case cases[] = {
        {"timeout 0 -> 60", [](MachineConfig& c) { c.probeReleaseTimeout = 0; },
         [](const MachineConfig& c) { EXPECT_EQ(c.probeReleaseTimeout, 60.0f); }},
        {"timeout 250 -> 200", [](MachineConfig& c) { c.probeReleaseTimeout = 250; },
         [](const MachineConfig& c) { EXPECT_EQ(c.probeReleaseTimeout, 200.0f); }},
        {"timeout 1 kept", [](MachineConfig& c) { c.probeReleaseTimeout = 1; },
         [](const MachineConfig& c) { EXPECT_EQ(c.probeReleaseTimeout, 1.0f); }},
        {"touch pad 600 -> 0.375", [](MachineConfig& c) { c.touchPadThickness = -600; },
         [](const MachineConfig& c) { EXPECT_EQ(c.touchPadThickness, 0.375f); }},
        {"touch pad 500 kept", [](MachineConfig& c) { c.touchPadThickness = 500; },
         [](const MachineConfig& c) { EXPECT_EQ(c.touchPadThickness, 500.0f); }},
        {"rpm 0 -> minRpm",
         [](MachineConfig& c) {
             c.spindle.rpm = 0;
             c.spindle.minRpm = 7000;
         },
         [](const MachineConfig& c) { EXPECT_EQ(c.spindle.rpm, 7000.0f); }},
        {"tool 0 never offsets",
         [](MachineConfig& c) {
             c.tools[0].lengthOffset = 2;
             c.toolXYOffsets[0] = {1, 1};
             c.kernelPriorityForJog = false;
         },
         [](const MachineConfig& c) {
             EXPECT_EQ(c.tools[0].lengthOffset, 0.0f);
             EXPECT_EQ(c.toolXYOffsets[0], (ToolXYOffset{0, 0}));
             EXPECT_TRUE(c.kernelPriorityForJog);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh preset, so a change from an earlier case cannot leak into
        // the next.
        store.applyMachinePreset(2);
        c.set(store.config);
        store.saveConfig();
        const auto onDisk = fileBytes();
        store.loadConfig();
        c.check(store.config);
        EXPECT_EQ(fileBytes(), onDisk);  // nothing written by loading
    }
}

TEST_F(ConfigStoreTest, ReservedAreasSurviveLoadAndSave) {
    store.applyMachinePreset(2);
    auto bytes = fileBytes();
    // Pairs such as 5082/5085 and 11132/11179 are the first and last bytes of a reserved area, and
    // 12425 is the last byte of record 1.
    for (std::size_t at : {5082u, 5085u, 11132u, 11179u, 11224u, 11600u, 12038u, 12146u, 12425u})
        bytes[at] = static_cast<std::uint8_t>(at * 13 + 1);
    bytes.push_back(0xAB);  // and whatever follows the two records
    test::writeBytes(store.filePath(), bytes);

    store.loadConfig();
    store.saveConfig();
    const auto after = fileBytes();
    ASSERT_EQ(after.size(), bytes.size());
    for (std::size_t at : {5082u, 5085u, 11132u, 11179u, 11224u, 11600u, 12038u, 12146u, 12425u})
        EXPECT_EQ(after[at], bytes[at]) << at;
    EXPECT_EQ(after.back(), 0xAB);
}

TEST_F(ConfigStoreTest, SaveInterruptedByAFailingWriteLeavesThePreviousFileIntact) {
    store.applyMachinePreset(2);
    const auto before = fileBytes();

    store.config.jogSpeed = 123;
    {
        test::FileSizeLimit limit(15000);  // record 1 fits, record 2 does not
        EXPECT_THROW(store.saveConfig(), ConfigFileError);
    }
    // The file still holds the earlier bytes, and the single directory entry shows no temporary
    // was left behind.
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// A save killed half way leaves the file whole and its temporary beside it; the next start
// removes that temporary (and leaves one that a running writer is filling).
TEST_F(ConfigStoreTest, TheNextStartRemovesWhatAKilledSaveLeft) {
    store.applyMachinePreset(2);
    const auto before = fileBytes();
    // The child is killed with SIGKILL, so nothing in it runs afterwards and its partly written
    // temporary stays on disk.
    const pid_t child = ::fork();
    if (child == 0) {  // a save that is killed after writing half the file
        std::filesystem::path temporary;
        const int fd = createTemporaryBeside(store.filePath(), temporary);
        [[maybe_unused]] const ssize_t written = ::write(fd, before.data(), before.size() / 2);
        ::raise(SIGKILL);
    }
    ::waitpid(child, nullptr, 0);
    // This temporary belongs to the test process itself, which is still alive when loadConfig
    // runs.
    std::filesystem::path running;
    ::close(createTemporaryBeside(store.filePath(), running));
    // Three entries: the config file, the dead child's temporary and this process's temporary.
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              3);

    store.loadConfig();
    EXPECT_EQ(fileBytes(), before);
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        left.push_back(entry.path());
    // Directory iteration order is unspecified, so both lists are compared in sorted order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::filesystem::path>{store.filePath(), running}));
}

TEST_F(ConfigStoreTest, UnreadableFileIsAnErrorNotACrash) {
    // Opening a directory as the file fails, and the store must report that as ConfigFileError.
    std::filesystem::create_directory(store.filePath());  // a folder where the file should be
    EXPECT_THROW(store.loadConfig(), ConfigFileError);
}

}  // namespace
}  // namespace vantor
