/*
 * Reads and writes the scan settings file, one field per line. `parse` builds a `ScanSettings`
 * from the first sixteen lines only when every numeric line holds exactly one number.
 * `scanSettingsText` writes the fields back in the same order with CR LF line ends.
 * `loadScanSettings` falls back to the defaults and rewrites the file whenever `parse` fails.
 * `saveScanSettings` keeps the stored `probeTested`, writes through `replaceFileContents`, then
 * reloads, so `settings` ends up as whatever the file now holds.
 */
#include "scan/scan_settings.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "core/number_format.h"
#include "platform/atomic_file.h"

namespace vantor {

namespace {

// A line that holds a number and nothing else.
std::optional<double> numberLine(const std::string& line) {
    const std::string text = trimmed(line);
    if (text.empty()) return std::nullopt;
    std::istringstream in(text);
    // The classic locale makes the decimal point a dot whatever the global locale is.
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // The eof test rejects trailing text: "12abc" reads 12 but leaves characters unread, so the
    // line is refused.
    if (in.fail() || !in.eof()) return std::nullopt;
    return value;
}

std::optional<ScanSettings> parse(const std::vector<std::string>& lines) {
    if (lines.size() < 16) return std::nullopt;
    ScanSettings s;
    double* numbers[] = {&s.traceStepover,  &s.traceSpeed, &s.traceAccel, &s.probeDiameter,
                         &s.cutterDiameter, &s.axis1Step,  &s.axis2Step,  &s.axis1Size,
                         &s.axis2Size,      &s.scanSpeed,  &s.scanAccel};
    std::size_t line = 0;
    for (double* field : numbers) {
        const auto value = numberLine(lines[line++]);
        if (!value) return std::nullopt;
        *field = *value;
    }
    for (std::string* letter : {&s.scanAxis1, &s.scanAxis2, &s.scanAxis3})
        *letter = trimmed(lines[line++]);
    for (double* field : {&s.axis3Limit, &s.probeTested}) {
        const auto value = numberLine(lines[line++]);
        if (!value) return std::nullopt;
        *field = *value;
    }
    return s;
}

}  // namespace

std::string scanSettingsText(const ScanSettings& s) {
    std::string text;
    auto number = [&text](double value) { text += formatShortest(value) + "\r\n"; };
    auto letters = [&text](const std::string& value) { text += trimmed(value) + "\r\n"; };
    number(s.traceStepover);
    number(s.traceSpeed);
    number(s.traceAccel);
    number(s.probeDiameter);
    number(s.cutterDiameter);
    number(s.axis1Step);
    number(s.axis2Step);
    number(s.axis1Size);
    number(s.axis2Size);
    number(s.scanSpeed);
    number(s.scanAccel);
    letters(s.scanAxis1);
    letters(s.scanAxis2);
    letters(s.scanAxis3);
    number(s.axis3Limit);
    // Any non-zero `probeTested` is written as 1, so 2.5 comes back as 1 on the next load.
    text += (s.probeTested != 0 ? "1" : "0");
    text += "\r\n";
    return text;
}

void ScanSettingsStore::loadScanSettings() {
    std::vector<std::string> lines;
    std::ifstream in(file_, std::ios::binary);
    // Reading stops at sixteen lines, so extra lines are ignored; the CR is stripped because
    // `getline` splits only on LF.
    for (std::string line; lines.size() < 16 && std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (const auto read = parse(lines)) {
        settings = *read;
        return;
    }
    settings = ScanSettings{};
    // The defaults are what the program works with from now on, written or not.
    (void)write(settings);
}

Outcome ScanSettingsStore::saveScanSettings(const ScanSettings& edited) {
    ScanSettings values = edited;
    values.probeTested = settings.probeTested;
    const Outcome written = write(values);
    // Reloading after a failed write gives back the old file's values, or the defaults if that
    // file cannot be parsed.
    loadScanSettings();
    return written;
}

Outcome ScanSettingsStore::write(const ScanSettings& values) const {
    const std::string text = scanSettingsText(values);
    return replaceFileContents(file_,
                               {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace vantor
