#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/operator_interface.h"
#include "scan/scan_state.h"
#include "scan/scan_windows.h"
#include "scan/work_files.h"

namespace vantor {

// The work file that a name saves, by its ending (".txt", ".nc", ".dxf", ".stl", in any case);
// nothing for any other name.
std::optional<WorkFile> workFileForName(std::string_view fileName);

// The side bar's "&File": the operator names a file and the work file of its format is copied
// there, replacing a file of that name whole (a failed copy leaves it as it was). Only a copy
// that was made counts as saved; a failure or a name of no known format is told and the points
// stay unsaved.
class PointsSave {
  public:
    PointsSave(ScanState& state, const ScanWorkFiles& files, OperatorInterface& ui,
               std::string programFolder, std::string title)
        : state_(state),
          files_(files),
          ui_(ui),
          programFolder_(std::move(programFolder)),
          title_(std::move(title)) {}

    void save(ScanWindows& windows);

    static constexpr const char* kFilter =
        "Coordinates file (*.txt)|*.txt|GCode file (*.nc)|*.nc|DXF file (*.dxf)|*.dxf|STL file "
        "(*.stl)|*.stl";
    static constexpr const char* kUnknownEnding =
        "Nothing was saved: the name must end in .txt, .nc, .dxf or .stl.";
    static constexpr const char* kNotSaved = "The points could not be saved: ";

  private:
    ScanState& state_;
    const ScanWorkFiles& files_;
    OperatorInterface& ui_;
    std::string programFolder_;
    std::string title_;
};

}  // namespace vantor
