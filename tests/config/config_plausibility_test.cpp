/*
 * Tests that the plausibility check passes every machine preset, in inches and converted to
 * millimetres, and that it names the first field and value that no machine can have. The second
 * half writes damaged configuration files and loads them through ConfigStore with a scripted
 * operator. Without consent the load throws ConfigFileError naming the problem, leaves both the
 * in-memory record and the file unchanged, and shows exactly one system message box. With consent,
 * first-time setup writes a fresh file and keeps the damaged bytes as default.cfg.bad, or under a
 * dated name when that one is already taken.
 */
#include "config/config_plausibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "config/config_record.h"
#include "config/config_store.h"
#include "config/machine_presets.h"
#include "config/unit_conversion.h"
#include "testing/scripted_operator.h"
#include "testing/virtual_clock.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

// Fills the numbered preset and then runs applyLoadFixups on it, so the checks see the record
// after its load fixups.
MachineConfig preset(int number) {
    MachineConfig c;
    fillMachinePreset(c, number, "/machines");
    applyLoadFixups(c);
    return c;
}

// Joins each finding's description, one per line, so a failed expectation lists every field that
// was refused.
std::string fieldsOf(const std::vector<ImplausibleValue>& found) {
    std::string text;
    for (const ImplausibleValue& v : found)
        text += v.describe() + "\n";
    return text;
}

TEST(ConfigPlausibility, EveryMachinePresetPassesInBothUnitSystems) {
    // The preset range is inclusive at both ends, so the last preset is checked too.
    for (int number = kFirstMachinePreset; number <= kLastMachinePreset; ++number) {
        const MachineConfig inches = preset(number);
        EXPECT_TRUE(findImplausibleValues(inches).empty())
            << number << "\n"
            << fieldsOf(findImplausibleValues(inches));
        // The millimetre copy is a round trip through the encoded record, then converted with
        // convertRecordUnits(false); metricUnits is set by the test, since the check reads it to
        // judge the values.
        MachineConfig millimetres = decodeConfigRecord(encodeConfigRecord(inches));
        convertRecordUnits(millimetres, false);
        millimetres.metricUnits = true;
        EXPECT_TRUE(findImplausibleValues(millimetres).empty())
            << number << " mm\n"
            << fieldsOf(findImplausibleValues(millimetres));
    }
}

TEST(ConfigPlausibility, NamesTheFieldAndTheValueNoMachineCanHave) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The damage functions take NaN and infinity as arguments because the lambdas below capture
    // nothing and so convert to plain function pointers.
    struct Case {
        const char* what;
        void (*damage)(MachineConfig&, float nan, float inf);
        const char* expected;  // the first finding, as described
    };
    // Only the first finding is compared, so each case relies on preset 2 having no finding of its
    // own, which the test above checks.
    const Case cases[] = {
        {"NaN release timeout", [](MachineConfig& c, float n, float) { c.probeReleaseTimeout = n; },
         "probeReleaseTimeout = nan (must be a finite number)"},
        {"NaN touch pad", [](MachineConfig& c, float n, float) { c.touchPadThickness = n; },
         "touchPadThickness = nan (must be a finite number)"},
        {"infinite tool offset",
         [](MachineConfig& c, float, float i) { c.tools[7].standPosition[2] = -i; },
         "tools[7].standPosition[2] = -inf (must be a finite number)"},
        {"NaN gain", [](MachineConfig& c, float n, float) { c.servoGains[5].kd = n; },
         "servoGains[5].kd = nan (must be a finite number)"},
        {"negative cut speed", [](MachineConfig& c, float, float) { c.cutSpeed[1] = -88442.5f; },
         "cutSpeed[1] = -88442.5 (must be above 0 on a present axis)"},
        {"zero rapid acceleration", [](MachineConfig& c, float, float) { c.rapidAccel[2] = 0; },
         "rapidAccel[2] = 0 (must be above 0 on a present axis)"},
        {"zero X scale", [](MachineConfig& c, float, float) { c.axisScale[0] = 0; },
         "axisScale[0] = 0 (must be not 0: every machine has an X, a Y and a Z axis)"},
        {"speed beyond the chip", [](MachineConfig& c, float, float) { c.rapidSpeed[0] = 3e6f; },
         "rapidSpeed[0] = 3e+06 (must be within the velocity range of the axis' motion chip)"},
        {"gain beyond the chip", [](MachineConfig& c, float, float) { c.servoGains[1].kp = 40000; },
         "servoGains[1].kp = 40000 (must be 0 to 32767 on a present axis)"},
        {"absurd COM port",
         [](MachineConfig& c, float, float) {
             // The port is checked only with the serial toolchanger on; the next test shows port 0
             // passing with it off.
             c.serialToolchanger = true;
             c.toolchangerComPort = 4.773e22f;
         },
         "toolchangerComPort = 4.773e+22 (must be a COM port number from 1 to 255)"},
        {"negative jog step", [](MachineConfig& c, float, float) { c.defaultJogStep = -3275561; },
         "defaultJogStep = -3275561 (must be above 0 and at most 1000)"},
        {"remote box mode 7", [](MachineConfig& c, float, float) { c.remoteBoxMode = 7; },
         "remoteBoxMode = 7 (must be 0, 1, 2, 3 or 4)"},
        {"spindle mode 9", [](MachineConfig& c, float, float) { c.spindle.mode = 9; },
         "spindle.mode = 9 (must be 0, 1 or 2)"},
    };
    // Each case starts from a fresh preset, so no earlier damage can produce or hide a finding.
    for (const Case& c : cases) {
        MachineConfig config = preset(2);
        c.damage(config, nan, inf);
        const auto found = findImplausibleValues(config);
        ASSERT_FALSE(found.empty()) << c.what;
        EXPECT_EQ(found.front().describe(), c.expected) << c.what;
    }
}

TEST(ConfigPlausibility, SettingsAMachineMayHaveAreNotRefused) {
    // Each change below must pass; any finding fails and lists them all.
    MachineConfig c = preset(2);
    c.axisScale[3] = 0;  // no A axis: its zero speeds mean nothing
    c.rapidSpeed[3] = 0;
    c.cutSpeed[4] = -1;  // entries 4..7 are carried, not used
    c.serialToolchanger = false;
    c.toolchangerComPort = 0;  // a port nobody uses
    c.spindle.minRpm = c.spindle.maxRpm = 0;
    c.servoGains[0] = {};
    c.axisScale[1] = 800;  // millimetres, encoder counting up
    EXPECT_TRUE(findImplausibleValues(c).empty()) << fieldsOf(findImplausibleValues(c));
}

// ---- the file: refused, named, kept

class DamagedConfiguration : public ::testing::Test {
  protected:
    test::TempFolder folder;
    // Members are built in declaration order: op needs the clock, and store needs the folder's
    // path and op, so this order must stay.
    VirtualClock clock;
    ScriptedOperator op{clock};
    ConfigStore store{folder.path(), op};

    // The name under which first-time setup keeps a damaged file.
    std::filesystem::path bad() const { return folder / "default.cfg.bad"; }
    // The system message box texts in the order they were shown.
    std::vector<std::string> systemTexts() const {
        return op.textsOf(ScriptedOperator::DialogKind::SystemMessageBox);
    }
};

// Seeded, so each case gets the same bytes on every run; each generator value is cut to its low
// byte.
std::vector<std::uint8_t> randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Writes the damaged record twice, at offset 0 and at kConfigRecordSize, in a zero-filled buffer
// of kConfigFileSize bytes.
std::vector<std::uint8_t> presetFileWith(void (*damage)(MachineConfig&)) {
    MachineConfig c = preset(2);
    damage(c);
    const ConfigRecordBytes record = encodeConfigRecord(c);
    std::vector<std::uint8_t> bytes(kConfigFileSize);
    std::copy(record.begin(), record.end(), bytes.begin());
    std::copy(record.begin(), record.end(), bytes.begin() + kConfigRecordSize);
    return bytes;
}

struct DamageCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // Must occur both in the exception text and in the system message box.
    const char* named;  // what the refusal names
};

// RandomBytes has the size a fresh file has after setup (24852), so it can only fail on content
// and is matched by the generic "(must be " text; ShortFile, at 12426 bytes, is refused for its
// length.
std::vector<DamageCase> damageCases() {
    return {
        {"RandomBytes", randomBytes(24852, 7), "(must be "},
        {"NaNTimeout",
         presetFileWith([](MachineConfig& c) { c.probeReleaseTimeout = std::nanf(""); }),
         "probeReleaseTimeout = nan"},
        {"NaNTouchPad",
         presetFileWith([](MachineConfig& c) { c.touchPadThickness = std::nanf(""); }),
         "touchPadThickness = nan"},
        {"ZeroScale", presetFileWith([](MachineConfig& c) { c.axisScale[2] = 0; }),
         "axisScale[2] = 0"},
        {"AbsurdPort", presetFileWith([](MachineConfig& c) {
             // The I/O controller port is checked only when that controller is serial; 300 is
             // above the 1 to 255 range.
             c.serialIoController = true;
             c.ioControllerComPort = 300;
         }),
         "ioControllerComPort = 300"},
        {"ShortFile", randomBytes(12426, 3), "too short to hold a configuration (12426 bytes"},
    };
}

class EachDamage : public DamagedConfiguration, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(EachDamage, IsRefusedWithTheReasonAndTheFileIsKeptUntouched) {
    test::writeBytes(store.filePath(), GetParam().bytes);
    // A copy of the record before the load, to show the failed load assigned none of it.
    const MachineConfig before = store.config;
    // The load must throw; reaching FAIL means the damaged file was accepted.
    try {
        store.loadConfig();  // the operator answers No: no first-time setup
        FAIL() << "loaded";
    } catch (const ConfigFileError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().named), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(store.config, before) << "nothing of the damaged record is used";
    EXPECT_EQ(test::readBytes(store.filePath()), GetParam().bytes);
    // Exactly one box: the refusal, with no first-time setup dialog after it.
    ASSERT_EQ(systemTexts().size(), 1u);
    EXPECT_NE(systemTexts()[0].find(GetParam().named), std::string::npos) << systemTexts()[0];
    EXPECT_TRUE(op.textsOf(ScriptedOperator::DialogKind::FirstTimeSetup).empty());
}

// Answering Yes and picking preset 2 runs first-time setup: the damaged bytes move to
// default.cfg.bad unchanged, a fresh 24852-byte file replaces them, and X takes preset 2's scale
// of -20320.
TEST_P(EachDamage, FirstTimeSetupKeepsTheFileAsBadAndSaysSo) {
    test::writeBytes(store.filePath(), GetParam().bytes);
    op.answerSystemMessageBox(SystemAnswer::Yes);
    op.answerMachinePreset(2);
    store.loadConfig();
    EXPECT_EQ(test::readBytes(bad()), GetParam().bytes);
    EXPECT_EQ(std::filesystem::file_size(store.filePath()), 24852u);
    EXPECT_EQ(store.config.axisScale[0], -20320.0f);
    // The first box is the refusal, the second names where the damaged file was kept.
    ASSERT_EQ(systemTexts().size(), 2u);
    EXPECT_EQ(systemTexts()[1],
              "The unusable configuration file was kept as " + bad().string() + ".");
}

// gtest needs each case name to be a unique identifier; the names in damageCases are.
INSTANTIATE_TEST_SUITE_P(Files, EachDamage, ::testing::ValuesIn(damageCases()),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A kept file from an earlier failure must survive; the new damaged 100-byte file goes under a
// dated name instead.
TEST_F(DamagedConfiguration, AnEarlierKeptFileIsNeverReplaced) {
    const auto first = randomBytes(24852, 1);
    const auto second = randomBytes(100, 2);
    test::writeBytes(bad(), first);
    test::writeBytes(store.filePath(), second);
    op.answerSystemMessageBox(SystemAnswer::Yes);
    store.loadConfig();
    EXPECT_EQ(test::readBytes(bad()), first);
    // Collects every dated copy in the folder; exactly one must have been written.
    std::vector<std::filesystem::path> dated;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().filename().string().starts_with("default.cfg.bad-"))
            dated.push_back(entry.path());
    ASSERT_EQ(dated.size(), 1u);
    EXPECT_EQ(test::readBytes(dated[0]), second);
    // "default.cfg.bad-YYYYMMDD-hhmmss", the date of the damaged file.
    EXPECT_EQ(dated[0].filename().string().size(), std::string("default.cfg.bad-").size() + 15);
    // The last box names the dated path, not default.cfg.bad.
    EXPECT_NE(systemTexts().back().find(dated[0].string()), std::string::npos);
}

}  // namespace
}  // namespace vantor
