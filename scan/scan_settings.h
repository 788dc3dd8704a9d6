#pragma once

#include <filesystem>
#include <string>

#include "platform/outcome.h"

namespace vantor {

// The scan settings, one field per line of "zephrinax.txt" in this order. Speeds are in inch
// units per minute, accelerations in the controller's inch units (the scans multiply by 25.4 in
// a millimetre configuration).
struct ScanSettings {
    double traceStepover = 0.01;
    double traceSpeed = 100;
    double traceAccel = 5;  // the setup label names 10, the file has always started at 5
    double probeDiameter = 0;
    double cutterDiameter = 0;
    double axis1Step = 0.01;
    double axis2Step = 0.01;
    double axis1Size = 1;
    double axis2Size = 1;
    double scanSpeed = 40;
    double scanAccel = 10;
    std::string scanAxis1 = "X";
    std::string scanAxis2 = "Y";
    std::string scanAxis3 = "Z";
    double axis3Limit = 0.5;
    double probeTested = 0;  // 1 after a passed probe test; any non-zero value counts

    friend bool operator==(const ScanSettings&, const ScanSettings&) = default;
};

// Owns the process's scan settings and their file beside the program.
class ScanSettingsStore {
  public:
    static constexpr const char* kFileName = "zephrinax.txt";

    explicit ScanSettingsStore(std::filesystem::path programFolder)
        : file_(std::move(programFolder) / kFileName) {}

    ScanSettings settings;

    // Reads the sixteen fields. A missing file, a missing line or a line that is not what its
    // field needs makes every field its default (probeTested 0 included) and writes the file
    // anew with the defaults.
    void loadScanSettings();

    // Writes `edited` (with the present probeTested, which only the probe test changes) and
    // reads the file back. A failed write leaves the old file whole and says why.
    Outcome saveScanSettings(const ScanSettings& edited);

    const std::filesystem::path& filePath() const { return file_; }

  private:
    Outcome write(const ScanSettings& values) const;

    std::filesystem::path file_;
};

// The file's text for `values`: sixteen lines with CR LF.
std::string scanSettingsText(const ScanSettings& values);

}  // namespace vantor
