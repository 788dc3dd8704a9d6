#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantor {

// A part program "bracket.nc" is preprocessed into three files beside it that share its base
// name: the op file "bracket.BRK", the motion data file "bracket.CM" and the event file
// "bracket.EV". Everything that looks for them derives the names here.
inline constexpr std::string_view kOpFileExtension = ".BRK";
inline constexpr std::string_view kMotionDataFileExtension = ".CM";
inline constexpr std::string_view kEventFileExtension = ".EV";
inline constexpr std::string_view kListingFileExtension = ".DBBRK";
// The plot file extends the whole program path: "bracket.nc.NCP".
inline constexpr std::string_view kPlotFileExtension = ".NCP";

// The path without its ".ncd" or ".nc" extension (compared without regard to case), or nothing
// when the path is not a part program.
std::optional<std::string> programBaseName(std::string_view programPath);

struct ProgramFileNames {
    std::string opFile;
    std::string motionDataFile;
    std::string eventFile;
};

ProgramFileNames programFileNames(const std::string& baseName);

}  // namespace vantor
