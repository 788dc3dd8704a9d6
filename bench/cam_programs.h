#pragma once

#include <filesystem>
#include <string>

namespace vantor::bench {

// A benchmark's folder of its own under the temporary folder, created when missing.
std::filesystem::path benchFolder(const std::string& name);

// `value` with four decimals, as CAM post-processors write coordinates.
void appendNumber(std::string& out, double value);

// A CAM-style 3D surfacing program of about `lines` lines in `folder` (written once, then
// reused): a raster over z = -0.05 + 0.02 sin(2x) cos(3y), passes of 1000 points 0.01 in apart
// along X. The preprocessor's and the toolpath viewer's benchmarks read the same program.
std::filesystem::path surfacingProgram(const std::filesystem::path& folder, long lines);

}  // namespace vantor::bench
