/*
 * Tests program naming: programBaseName cuts a .nc or .ncd extension in any letter case and
 * returns nullopt for any other path, and programFileNames adds .BRK, .CM and .EV to a base for
 * the op, motion data and event files.
 */
#include "program_files/program_files.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

TEST(ProgramBaseName, CutsTheProgramExtensionWhateverItsCase) {
    struct Case {
        const char* path;
        std::optional<std::string> base;
    };
    // Only the last extension is cut, so bracket.nc.ncd keeps .nc, and a bare .nc yields an empty
    // base rather than nullopt.
    const Case cases[] = {
        {"/jobs/bracket.nc", "/jobs/bracket"},
        {"/jobs/bracket.NC", "/jobs/bracket"},
        {"/jobs/bracket.Nc", "/jobs/bracket"},
        {"/jobs/bracket.ncd", "/jobs/bracket"},
        {"/jobs/bracket.NCD", "/jobs/bracket"},
        {"/jobs/bracket.nc.ncd", "/jobs/bracket.nc"},
        {".nc", ""},
        {"/jobs/bracket.txt", std::nullopt},
        {"/jobs/bracket.ncx", std::nullopt},
        {"/jobs/bracket", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(programBaseName(c.path), c.base) << c.path;
}

TEST(ProgramBaseName, TheThreeFilesShareTheBaseName) {
    const ProgramFileNames names = programFileNames("/jobs/bracket");
    EXPECT_EQ(names.opFile, "/jobs/bracket.BRK");
    EXPECT_EQ(names.motionDataFile, "/jobs/bracket.CM");
    EXPECT_EQ(names.eventFile, "/jobs/bracket.EV");
}

}  // namespace
}  // namespace vantor
