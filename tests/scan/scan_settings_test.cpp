/*
 * Tests the scan settings store. Loading a missing, short or unparsable file falls back to the
 * defaults and rewrites the file with them. Saved values read back, with the spaces around axis
 * names trimmed, and a save never clears the probe-tested flag. A save that fails keeps both the
 * old file and the settings in memory. Each test works in its own temporary folder.
 */
#include "scan/scan_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

// Reads in binary so the CRLF line ends stay in the string compared against kDefaults.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The defaults file has sixteen CRLF-ended lines; the last is the probe-tested flag at 0.
constexpr const char* kDefaults =
    "0.01\r\n100\r\n5\r\n0\r\n0\r\n0.01\r\n0.01\r\n1\r\n1\r\n40\r\n10\r\nX\r\nY\r\nZ\r\n0."
    "5\r\n0\r\n";

TEST(ScanSettings, AMissingOrDamagedFileGivesTheDefaultsAndIsWrittenAnew) {
    // The cases are an empty file, two lines, fifteen lines, and a non-numeric second line.
    for (const char* damaged :
         {"", "0.02\r\n100\r\n",
          // one line short: the flag is missing
          "0.02\r\n90\r\n6\r\n0\r\n0\r\n0.02\r\n0.02\r\n2\r\n2\r\n35\r\n8\r\nY\r\nX\r\n"
          "Z\r\n0.75\r\n",
          "0.02\r\nfast\r\n5\r\n0\r\n0\r\n0.01\r\n"
          "0.01\r\n1\r\n1\r\n40\r\n10\r\nX\r\nY\r\n"
          "Z\r\n0.5\r\n1\r\n"}) {
        test::TempFolder folder;
        ScanSettingsStore store(folder.path());
        // The empty case writes nothing, so the load finds no file.
        if (*damaged != '\0') std::ofstream(store.filePath(), std::ios::binary) << damaged;
        // The flag is set before loading so that matching ScanSettings{} shows the failed load
        // reset it too.
        store.settings.probeTested = 1;
        store.loadScanSettings();
        EXPECT_EQ(store.settings, ScanSettings{});
        EXPECT_EQ(readText(store.filePath()), kDefaults);
    }
}

TEST(ScanSettings, WhatIsSavedIsReadBackAndOnlyTheProbeTestSetsItsFlag) {
    test::TempFolder folder;
    ScanSettingsStore store(folder.path());
    std::ofstream(store.filePath(), std::ios::binary)
        << "0.02\n90\n6\n0.25\n0.125\n0.02\n0.03\n2\n3\n35\n8\n Y \nX\nZ\n0.75\n1\n";
    store.loadScanSettings();
    EXPECT_EQ(store.settings.traceSpeed, 90);
    EXPECT_EQ(store.settings.scanAxis1, "Y");
    EXPECT_EQ(store.settings.probeTested, 1);

    ScanSettings edited = store.settings;
    edited.axis1Size = 4.5;
    edited.scanAxis3 = " A ";
    edited.probeTested = 0;  // the dialog cannot clear it
    ASSERT_TRUE(store.saveScanSettings(edited).succeeded());
    EXPECT_EQ(store.settings.axis1Size, 4.5);
    EXPECT_EQ(store.settings.scanAxis3, "A");
    // The saved flag stays 1 although `edited` held 0.
    EXPECT_EQ(store.settings.probeTested, 1);
    ScanSettingsStore again(folder.path());
    again.loadScanSettings();
    EXPECT_EQ(again.settings, store.settings);
}

TEST(ScanSettings, AFailedSaveKeepsTheOldFileWhole) {
    test::TempFolder folder;
    ScanSettingsStore store(folder.path());
    store.loadScanSettings();
    const std::string before = readText(store.filePath());
    ScanSettings edited = store.settings;
    edited.scanSpeed = 55;
    {
        // A 10-byte limit is below the size of the settings text, so the write fails partway.
        test::FileSizeLimit limit(10);
        const Outcome saved = store.saveScanSettings(edited);
        EXPECT_TRUE(saved.failed());
        EXPECT_FALSE(saved.reason().empty());
    }
    EXPECT_EQ(readText(store.filePath()), before);
    // 40 is the loaded default, so the failed save left the settings in memory as they were.
    EXPECT_EQ(store.settings.scanSpeed, 40);
}

}  // namespace
}  // namespace vantor
