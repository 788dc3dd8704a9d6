/*
 * Writes benchmark input: a folder per benchmark under the temporary folder, and a large
 * serpentine surfacing program whose coordinates appendNumber writes with four decimals, built
 * once and found again by its name on later runs.
 */
#include "bench/cam_programs.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vantor::bench {

std::filesystem::path benchFolder(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(folder);
    return folder;
}

void appendNumber(std::string& out, double value) {
    char buffer[32];
    // Fixed notation with precision 4: 0.5 becomes "0.5000" and -0.05 becomes "-0.0500".
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4).ptr;
    out.append(buffer, end);
}

std::filesystem::path surfacingProgram(const std::filesystem::path& folder, long lines) {
    const auto path = folder / ("surface-" + std::to_string(lines) + ".nc");
    if (std::filesystem::exists(path)) return path;
    // The program is written under a ".part" name and renamed only when complete, so the exists
    // check above never takes a half-written file for a finished one.
    const auto partial = path.string() + ".part";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    std::string text = "G20 G90 G17 G64\nG0 X0 Y0 Z0.1\nM3 S12000\nG1 Z-0.05 F100\n";
    // Only whole passes of 1000 moves are made: 5000 lines give 5 passes 2.0 in apart in Y, and
    // 5000 G1 lines plus 4 header and 2 closing lines.
    const long passes = lines / 1000;
    const double stepover = 10.0 / static_cast<double>(passes);
    for (long pass = 0; pass < passes; ++pass) {
        const double y = static_cast<double>(pass) * stepover;
        for (int i = 0; i < 1000; ++i) {
            // Even passes run X from 0 to 9.99 and odd passes run back, so each pass starts where
            // the last one ended.
            const double x = pass % 2 == 0 ? i * 0.01 : 9.99 - i * 0.01;
            text += "G1 X";
            appendNumber(text, x);
            text += " Y";
            appendNumber(text, y);
            text += " Z";
            appendNumber(text, -0.05 + 0.02 * std::sin(2 * x) * std::cos(3 * y));
            text += '\n';
        }
        // Flushing once the buffer passes 1 MiB keeps memory bounded however many lines are asked
        // for.
        if (text.size() > (1 << 20)) {
            std::fwrite(text.data(), 1, text.size(), out);
            text.clear();
        }
    }
    text += "M5\nM30\n";
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    std::filesystem::rename(partial, path);
    return path;
}

}  // namespace vantor::bench
