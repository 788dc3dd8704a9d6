#pragma once

#include <array>
#include <filesystem>
#include <string_view>

#include "platform/outcome.h"
#include "scan/points_records.h"

namespace vantor {

// The four work files a trace or scan writes beside the program as it measures, one per format.
enum class WorkFile { Txt, Nc, Dxf, Stl };
inline constexpr std::array<std::string_view, 4> kWorkFileNames{"!data.txt", "!data.nc",
                                                                "!data.dxf", "!data.stl"};

// Writes the work files point by point. The drawing files (DXF, STL) carry their trailer from
// the moment they are created and every record goes in front of it, so whatever ends a run (the
// operator, a fault, a crash of the program, a full disk) leaves files an outside reader takes
// whole, holding the points written so far. A record is written whole or not at all.
class ScanWorkFiles {
  public:
    explicit ScanWorkFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Creates the files anew: the text and G-code files empty, the DXF file (and for a surface
    // the STL file) with header and trailer. A trace leaves the STL file of an earlier scan.
    Outcome begin(bool surface);
    // Adds the records to their files; the first failure is returned (the others are still
    // tried).
    Outcome append(const PointRecords& records);

    std::filesystem::path path(WorkFile file) const {
        return folder_ / kWorkFileNames[static_cast<std::size_t>(file)];
    }

  private:
    std::filesystem::path folder_;
    bool surface_ = false;
};

}  // namespace vantor
