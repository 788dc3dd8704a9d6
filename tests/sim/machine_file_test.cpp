// The virtual machine file: the shipped default, and strict reading with clear messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "sim/driver_session.h"
#include "sim_test_support.h"
#include "tests/support/temp_folder.h"

namespace vantor::sim {
namespace {

// Prefers the VANTOR_SOURCE_DIR environment variable and falls back to the
// VANTOR_SOURCE_DIR_FALLBACK macro, so the shipped machine file is found whether or not the
// variable is set.
std::filesystem::path sourceFolder() {
    const char* root = std::getenv("VANTOR_SOURCE_DIR");
    return root != nullptr ? std::filesystem::path(root)
                           : std::filesystem::path(VANTOR_SOURCE_DIR_FALLBACK);
}

// Reads the machine file shipped in the sim folder and pins every setting a first-time setup
// depends on, so any change to that file has to be made here as well.
TEST(DefaultMachineFile, MatchesAFirstTimeSetupWithKrSeries) {
    const MachineDescription m = readMachineFile(sourceFolder() / "sim" / kMachineFileName);
    EXPECT_FALSE(m.metric);
    EXPECT_EQ(m.time, TimeMode::Real);
    // The ASSERT ends the whole test on the first missing axis, because the EXPECT that follows
    // dereferences the optional.
    for (int chip = 0; chip < 3; ++chip) {
        ASSERT_TRUE(m.axes[static_cast<std::size_t>(chip)]) << chip;
        // The sign is part of the value: a default that loses the minus fails here as well.
        EXPECT_EQ(m.axes[static_cast<std::size_t>(chip)]->countsPerUnit, -20320) << chip;
    }
    EXPECT_FALSE(m.axes[3]) << "the preset leaves the fourth axis out";
    // The presets search X and Y towards low positions and Z towards high ones.
    EXPECT_EQ(m.axes[0]->homeSwitch.side, SwitchPlacement::Side::Below);
    EXPECT_EQ(m.axes[1]->homeSwitch.side, SwitchPlacement::Side::Below);
    EXPECT_EQ(m.axes[2]->homeSwitch.side, SwitchPlacement::Side::Above);
    EXPECT_EQ(m.spindle.minRpm, 6000);
    EXPECT_EQ(m.spindle.maxRpm, 18000);
    EXPECT_EQ(m.touchpadWiring, TouchpadWiring::Encoder4) << "no A axis: the pad is on Home 4";
    EXPECT_EQ(m.remoteBoxMode, 0);
    // The shipped file carries at least one solid for the probe and the tool to meet.
    EXPECT_FALSE(m.solids.empty());
}

// One malformed file: name becomes the test's suffix, text is the whole file, and expected must
// appear somewhere in the error message.
struct BadFile {
    const char* name;
    std::string text;
    const char* expected;  // part of the message, which starts with "test.ini:<line>: "
};

const std::string kHeader = "[machine]\nunits = inch\n";

class BadMachineFile : public ::testing::TestWithParam<BadFile> {};

// Passes only when parseText throws SimFileError; returning normally hits FAIL, and any other
// exception type escapes and gtest reports it as an error.
TEST_P(BadMachineFile, IsRefusedWithFileLineAndReason) {
    try {
        test::parseText(GetParam().text);
        FAIL() << "accepted";
    } catch (const SimFileError& e) {
        // A substring match, so a case may give just the reason when the line number is not the
        // point (HugeScale, TravelOneNumber, TwoAxesOneDirection).
        EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
        // rfind with position 0 is a starts-with test: every refusal must lead with the file name
        // and a colon, whatever line follows.
        EXPECT_EQ(std::string(e.what()).rfind("test.ini:", 0), 0u) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadMachineFile,
    ::testing::Values(
        BadFile{"NoMachineSection", "[door]\n", "no [machine] section"},
        BadFile{"UnknownKey", kHeader + "colour = red\n",
                "test.ini:3: unknown key 'colour' in [machine]"},
        BadFile{"UnknownSection", kHeader + "[laser]\n", "test.ini:3: unknown section [laser]"},
        BadFile{"RepeatedKey", kHeader + "units = mm\n",
                "test.ini:3: 'units' given twice (also on line 2)"},
        BadFile{"RepeatedSection", kHeader + "[door]\n[door]\n", "test.ini:4: [door] given twice"},
        BadFile{"BadUnit", "[machine]\nunits = furlong\n",
                "test.ini:2: 'units' takes one of inch, mm"},
        BadFile{"NotKeyValue", kHeader + "just words\n", "test.ini:3: expected 'key = value'"},
        BadFile{"KeyBeforeSection", "units = inch\n",
                "test.ini:1: a key before the first [section]"},
        BadFile{"EmptyValue", kHeader + "time =\n", "test.ini:3: 'time' has no value"},
        BadFile{"NotANumber",
                kHeader + "[axis 0]\ncounts_per_unit = lots\nmoves = +x\ntravel = 0 1\n",
                "test.ini:4: 'counts_per_unit' takes numbers, found 'lots'"},
        BadFile{"ZeroScale", kHeader + "[axis 0]\ncounts_per_unit = 0\nmoves = +x\ntravel = 0 1\n",
                "test.ini:4: 'counts_per_unit' cannot be 0"},
        BadFile{"HugeScale",
                kHeader + "[axis 0]\ncounts_per_unit = 1e300\nmoves = +x\ntravel = 0 1\n",
                "'counts_per_unit' must lie between"},
        BadFile{"TravelBackwards",
                kHeader + "[axis 1]\ncounts_per_unit = 100\nmoves = +x\ntravel = 5 2\n",
                "test.ini:6: 'travel' gives the low end first"},
        BadFile{"TravelOneNumber",
                kHeader + "[axis 1]\ncounts_per_unit = 100\nmoves = +x\ntravel = 5\n",
                "'travel' takes 2 numbers"},
        BadFile{"LinearAxisWithoutTravel",
                kHeader + "[axis 1]\ncounts_per_unit = 100\nmoves = +x\n",
                "test.ini:3: [axis 1] needs 'travel'"},
        BadFile{"StartOutsideTravel",
                kHeader + "[axis 1]\ncounts_per_unit = 100\nmoves = +x\ntravel = 0 5\nstart = 7\n",
                "test.ini:7: 'start' lies outside the travel"},
        BadFile{"NoSuchChip", kHeader + "[axis 4]\n",
                "test.ini:3: an axis section is [axis 0] to [axis 3]"},
        BadFile{
            "BadSwitch",
            kHeader +
                "[axis 0]\ncounts_per_unit = 100\nmoves = +x\ntravel = 0 5\nhome_switch = near 1\n",
            "test.ini:7: 'home_switch' takes 'below <position>'"},
        BadFile{"TwoAxesOneDirection",
                kHeader + "[axis 0]\ncounts_per_unit = 1\nmoves = +x\ntravel = 0 5\n"
                          "[axis 1]\ncounts_per_unit = 1\nmoves = -x\ntravel = 0 5\n",
                "[axis 0] and [axis 1] both move the same world direction"},
        BadFile{"TouchpadOnTakenInput",
                kHeader + "[axis 3]\ncounts_per_unit = 100\nmoves = rotary\nhome_switch = below 1\n"
                          "[inputs]\ntouchpad = encoder4\n",
                "test.ini:7: the touchpad on encoder 4 needs the 'Home 4' input"},
        BadFile{"RemoteBoxOutOfRange", kHeader + "[inputs]\nremote_box = 5\n",
                "test.ini:4: 'remote_box' must lie between 0 and 4"},
        BadFile{"RiserWithCardChuck",
                kHeader + "[spindle]\nspeed_control = riser\n[toolchanger]\ndrive = card\n",
                "test.ini:5: the riser card's speed lines are the tool outputs"},
        BadFile{"ToolInChuckUnknown", kHeader + "[toolchanger]\ntool_in_chuck = 7\n",
                "test.ini:3: 'tool_in_chuck' names tool 7, which has no [tool] section"},
        BadFile{"ToolNumber", kHeader + "[tool 0]\nlength = 1\n",
                "test.ini:3: a tool section is [tool 1] to [tool 100]"},
        BadFile{"MinAboveMax", kHeader + "[spindle]\nmin_rpm = 9000\nmax_rpm = 100\n",
                "test.ini:5: 'max_rpm' must be above 'min_rpm'"},
        BadFile{"BoxInsideOut", kHeader + "[box]\nmin = 1 1 1\nmax = 0 2 2\n",
                "test.ini:5: every coordinate of 'max' must be at least that of 'min'"},
        BadFile{"ZeroNormal", kHeader + "[plane]\npoint = 0 0 0\nnormal = 0 0 0\n",
                "test.ini:5: 'normal' must not be zero"},
        BadFile{"NamedSolid", kHeader + "[sphere big]\n", "test.ini:3: [sphere] takes no name"},
        BadFile{"InfiniteNumber", kHeader + "[sphere]\ncentre = 0 0 inf\nradius = 1\n",
                "test.ini:4: 'centre' takes numbers, found 'inf'"},
        BadFile{"MeshFileFails", kHeader + "[mesh]\nfile = part.stl\n",
                "test.ini:4: part.stl: no files in this test"},
        BadFile{"ComPortOfACardChuck", kHeader + "[toolchanger]\ndrive = card\ncom_port = 2\n",
                "test.ini:5: 'com_port' is for a toolchanger with drive = serial"},
        BadFile{"ComPortOutOfRange", kHeader + "[toolchanger]\ndrive = serial\ncom_port = 0\n",
                "test.ini:5: 'com_port' must lie between 1 and 255"},
        BadFile{"CarouselWithoutSerialToolchanger",
                kHeader + "[carousel]\npockets = 8\nsteps_per_turn = 800\n",
                "test.ini:3: the carousel is turned by the serial toolchanger controller"},
        BadFile{"CarouselWithoutPockets",
                kHeader + "[toolchanger]\ndrive = serial\n[carousel]\nsteps_per_turn = 800\n",
                "test.ini:5: [carousel] needs 'pockets'"},
        BadFile{"MorePocketsThanSteps",
                kHeader + "[toolchanger]\ndrive = serial\n[carousel]\npockets = 20\n"
                          "steps_per_turn = 10\n",
                "test.ini:6: 'pockets' cannot be more than 'steps_per_turn'"},
        BadFile{"PocketWithoutCarousel", kHeader + "[tool 2]\nlength = 1\npocket = 1\n",
                "test.ini:3: [tool 2] has a pocket but there is no [carousel]"},
        BadFile{"PocketBeyondTheCarousel",
                kHeader + "[toolchanger]\ndrive = serial\n[carousel]\npockets = 6\n"
                          "steps_per_turn = 600\n[tool 2]\nlength = 1\npocket = 7\n",
                "test.ini:8: [tool 2] names pocket 7; the carousel has 6"},
        BadFile{"TwoToolsInOnePocket",
                kHeader + "[toolchanger]\ndrive = serial\n[carousel]\npockets = 6\n"
                          "steps_per_turn = 600\n[tool 2]\nlength = 1\npocket = 4\n"
                          "[tool 3]\nlength = 1\npocket = 4\n",
                "test.ini:11: tools 2 and 3 are both in pocket 4"},
        BadFile{"StandAndPocket", kHeader + "[tool 2]\nlength = 1\nstand = 1 1 1\npocket = 4\n",
                "test.ini:6: a tool sits in a stand or in a carousel pocket, not both"},
        BadFile{"SerialSpeedWithoutSerialToolchanger",
                kHeader + "[spindle]\nspeed_control = serial\n",
                "test.ini:3: speed_control = serial needs [toolchanger] drive = serial"},
        BadFile{"IoControllerWithoutPort", kHeader + "[io_controller]\ncoolant_output = 1\n",
                "test.ini:3: [io_controller] needs 'com_port'"},
        BadFile{"BothDevicesOnOnePort",
                kHeader + "[toolchanger]\ndrive = serial\n[io_controller]\ncom_port = 1\n",
                "test.ini:5: the I/O controller and the toolchanger controller cannot share COM1"},
        BadFile{"CoolantOnANinthOutput",
                kHeader + "[io_controller]\ncom_port = 2\ncoolant_output = 9\n",
                "test.ini:5: 'coolant_output' must lie between 0 and 8"}),
    [](const ::testing::TestParamInfo<BadFile>& param) { return std::string(param.param.name); });

// Comment lines, blank lines and a comment after a section header are skipped, and keys a file
// leaves out take their defaults: a rotary axis with no travel, a default motor, and power on.
TEST(MachineFile, CommentsBlankLinesAndDefaultsAreAccepted) {
    const MachineDescription m = test::parseText(
        "# a comment\n\n[machine]   # trailing comment\nunits = mm\ntime = virtual\n"
        "[axis 3]\ncounts_per_unit = 100\nmoves = rotary\n");
    EXPECT_TRUE(m.metric);
    EXPECT_EQ(m.time, TimeMode::Virtual);
    ASSERT_TRUE(m.axes[3]);
    // travelLow is an empty optional here because the parser asks for 'travel' only on linear axes
    // (see LinearAxisWithoutTravel).
    EXPECT_FALSE(m.axes[3]->travelLow) << "a rotary axis turns without stops";
    // The section names no motor settings, so the axis must hold a value-initialised MotorModel.
    EXPECT_EQ(m.axes[3]->motor, MotorModel{});
    EXPECT_TRUE(m.powerOn);
}

// A complete serial setup: a serial toolchanger on COM3, serial speed control, a carousel, a tool
// in a pocket and an I/O controller on COM1. Putting them on different ports avoids the
// BothDevicesOnOnePort refusal.
TEST(MachineFile, SerialDevicesAndTheCarousel) {
    const MachineDescription m = test::parseText(
        kHeader +
        "[toolchanger]\ndrive = serial\ncom_port = 3\n"
        "[spindle]\nspeed_control = serial\n"
        "[carousel]\npockets = 10\nsteps_per_turn = 2000\nstation = 1 2 3\nstart = 150\n"
        "[tool 4]\nlength = 2\npocket = 10\n"
        "[io_controller]\ncom_port = 1\ncoolant_output = 8\n");
    EXPECT_EQ(m.toolchanger.drive, ChuckDrive::Serial);
    EXPECT_EQ(m.toolchanger.comPort, 3);
    EXPECT_EQ(m.spindle.speedControl, SpeedControl::Serial);
    EXPECT_TRUE(m.carousel.present);
    EXPECT_EQ(m.carousel.pockets, 10);
    EXPECT_EQ(m.carousel.stepsPerTurn, 2000);
    ASSERT_TRUE(m.carousel.station);
    // station is given as three numbers x y z, so z is the third one, 3.
    EXPECT_EQ(m.carousel.station->z, 3);
    EXPECT_EQ(m.carousel.start, 150);
    ASSERT_NE(m.tool(4), nullptr);
    // Pocket 10 on a 10-pocket carousel is accepted, so pockets count from 1 and the count itself
    // is valid; PocketBeyondTheCarousel refuses 7 when there are 6.
    EXPECT_EQ(m.tool(4)->pocket, 10);
    EXPECT_FALSE(m.tool(4)->stand);
    EXPECT_TRUE(m.ioController.present);
    EXPECT_EQ(m.ioController.comPort, 1);
    EXPECT_EQ(m.ioController.coolantOutput, 8);

    // kHeader alone: with no [carousel] or [io_controller] section, both report absent.
    const MachineDescription plain = test::parseText(kHeader);
    EXPECT_FALSE(plain.carousel.present);
    EXPECT_FALSE(plain.ioController.present);
}

// The mesh file name is resolved against the machine file's folder; only the bare name "wedge.stl"
// is written in machine.ini.
TEST(MachineFile, MeshComesFromItsStlFileBesideTheMachineFile) {
    vantor::test::TempFolder folder;
    vantor::test::writeText(
        folder / "wedge.stl",
        "solid wedge\n"
        "facet normal 0 0 1\n outer loop\n  vertex 0 0 1\n  vertex 2 0 1\n  vertex 0 2 1\n"
        " endloop\nendfacet\nendsolid wedge\n");
    vantor::test::writeText(
        folder / "machine.ini",
        "[machine]\nunits = inch\n[mesh]\nfile = wedge.stl\noffset = 10 10 0\nscale = 2\n");
    const MachineDescription m = readMachineFile(folder / "machine.ini");
    // One facet gives one solid. After scale 2 and offset (10, 10, 0) the vertices are (10,10,2),
    // (14,10,2) and (10,14,2). The point (10.5, 10.5, 3) lies straight above the inside of the
    // triangle, so its distance is exactly the height difference, 1.
    ASSERT_EQ(m.solids.size(), 1u);
    // The triangle now lies at z = 2 over (10..14, 10..14).
    EXPECT_NEAR(distanceTo(m.solids[0], Vec3{10.5, 10.5, 3}), 1.0, 1e-12);
}

// A mesh that cannot be used fails the card's setup with the machine file's line, whatever the
// reason: a name that leads to a device that never ends, a FIFO nobody writes, a vertex that the
// file gives as finite but that leaves every length once scaled.
TEST(MachineFile, AMeshThatCannotBeUsedFailsTheSetupWithItsLine) {
    // The 1e308 coordinate is a finite double, so it passes number parsing and can only fail once
    // scale or offset are applied.
    vantor::test::TempFolder folder;
    vantor::test::writeText(
        folder / "huge.stl",
        "solid huge\n"
        "facet normal 0 0 1\n outer loop\n  vertex 0 0 1\n  vertex 1e308 0 1\n  vertex 0 2 1\n"
        " endloop\nendfacet\nendsolid huge\n");
    // Opening a FIFO for reading blocks until something writes to it, so this case passes only if
    // the path is refused as not a regular file.
    ASSERT_EQ(::mkfifo((folder / "pipe.stl").c_str(), 0600), 0);
    struct Case {
        const char* mesh;
        const char* says;
    };
    // The ":4:" in the expected text is the 'file =' line, the fourth line of each generated file.
    // Multiplying 1e308 by 1e6 overflows to infinity, while adding 1e5 keeps the coordinate finite
    // but still far past the 100000-unit limit. Both are refused, whichever way the limit is
    // crossed.
    const Case cases[] = {
        {"file = /dev/zero", ":4: /dev/zero: cannot read the file: not a regular file"},
        {"file = pipe.stl", "pipe.stl: cannot read the file: not a regular file"},
        {"file = missing.stl", "missing.stl: cannot read the file: No such file or directory"},
        {"file = huge.stl\nscale = 1e6",
         ":4: triangle 1 of huge.stl lies beyond 100000 units once scaled and offset"},
        {"file = huge.stl\noffset = 1e5 0 0",
         ":4: triangle 1 of huge.stl lies beyond 100000 units once scaled and offset"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same machine file, so the folder only ever holds the current
        // case's setup.
        vantor::test::writeText(folder / kMachineFileName,
                                std::string("[machine]\nunits = inch\n[mesh]\n") + c.mesh + "\n");
        // A fresh session per case, so no error or state carries over from the previous case;
        // setup reports failure with a nonzero return and leaves the text in lastError.
        DriverSession session(DriverSession::Settings{folder.path(), TimeMode::Virtual, false});
        EXPECT_NE(session.setup(), 0) << c.mesh;
        // The prefix is the full path of the machine file, not the "test.ini" name used by
        // parseText.
        EXPECT_EQ(session.lastError().rfind((folder / kMachineFileName).string() + ":", 0), 0u)
            << session.lastError();
        EXPECT_NE(session.lastError().find(c.says), std::string::npos)
            << c.mesh << ": " << session.lastError();
    }
}

// The message is compared whole: the path as given, the fixed phrase, and the system's error text
// for a missing file.
TEST(MachineFile, MissingFileIsNamed) {
    try {
        readMachineFile("/nonexistent/vantorpnp-machine.ini");
        FAIL();
    } catch (const SimFileError& e) {
        EXPECT_STREQ(e.what(),
                     "/nonexistent/vantorpnp-machine.ini: cannot read the virtual machine file: No "
                     "such file or directory");
    }
}

}  // namespace
}  // namespace vantor::sim
