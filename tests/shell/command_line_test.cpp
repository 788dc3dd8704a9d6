/*
 * Checks how parseCommandLine splits arguments: a leading path becomes the program file, each
 * slash option loses its slash and keeps its case, and the program asks for usage only when
 * options come without a program file.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

TEST(CommandLine, ProgramFileThenOptions) {
    const CommandLine line =
        parseCommandLine({"/home/op/parts/test.nc", "/home", "/zero", "/x", "2", "/Y -4", "/z",
                          "-1", "/ZERO", "/preprocess", "/run", "/home", "/exit"});
    EXPECT_EQ(line.programFile, "/home/op/parts/test.nc");
    // A bare value after an option, as "2" after "/x", is joined to it with a space.
    EXPECT_EQ(line.options, (std::vector<std::string>{"home", "zero", "x 2", "Y -4", "z -1", "ZERO",
                                                      "preprocess", "run", "home", "exit"}));
    EXPECT_TRUE(line.exitRequested);
    EXPECT_FALSE(line.needsUsage());
    EXPECT_EQ(line.text.substr(0, 29), "/home/op/parts/test.nc /home ");
}

TEST(CommandLine, NoProgramFileMeansUsage) {
    EXPECT_TRUE(parseCommandLine({"/home"}).needsUsage());
    EXPECT_TRUE(parseCommandLine({"/HOME", "/exit"}).needsUsage());
    // No arguments at all is not a usage case.
    EXPECT_FALSE(parseCommandLine({}).needsUsage());
    EXPECT_FALSE(parseCommandLine({"bracket.nc"}).needsUsage());
    EXPECT_TRUE(parseCommandLine({"/home", "/exit"}).exitRequested);
}

}  // namespace
}  // namespace vantor
