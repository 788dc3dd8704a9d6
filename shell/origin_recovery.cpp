/*
 * Saves the machine's homed state at exit and restores it at the next start, using a text file
 * with one value per line. formatRecoveryFile and parseRecoveryFile are inverses over the first 25
 * lines. saveAtExit builds a record from the chips, coordinates and tool table. restoreOrigin
 * reads the record back and keeps it in read_ only if every axis still matches its chip within
 * kToleranceCounts. takeOverRestoredOrigin then copies the kept record into the coordinates and
 * tool table and clears read_. Nothing is saved or discarded until arm() has set armed_, and only
 * when the setup enables restoring the origin.
 */
#include "shell/origin_recovery.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "core/main_window_controls.h"
#include "core/number_format.h"
#include "platform/atomic_file.h"
#include "platform/small_file.h"

namespace vantor {

namespace {

// 4 positions, 4 home references, 4 work origins, 4 homed flags, 1 tool and 4 + 4 travel limits
// make 25.
constexpr std::size_t kReadLines = 25;  // lines 26 and 27 are for people

// std::to_chars without a precision writes the shortest text that reads back to the same value, so
// 0.1 is written as "0.1".
template <typename T>
std::string exact(T value) {
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Accepts a line only if the whole trimmed token parses and is finite: "", "1.5x" and "inf" all
// give nothing.
std::optional<double> finiteNumber(std::string_view line) {
    const std::string_view token = trimBlanks(line);
    double value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || result.ec != std::errc() || result.ptr != token.data() + token.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

// Writes the lines in the order parseRecoveryFile reads them back.
std::string formatRecoveryFile(const RecoveryRecord& r, std::string_view programPath,
                               double lastRunPercent) {
    std::string text;
    auto line = [&text](std::string_view value) {
        text += value;
        text += "\r\n";
    };
    for (double v : r.positions)
        line(exact(v));
    for (double v : r.homeReference)
        line(exact(v));
    for (double v : r.workOrigin)
        line(exact(v));
    for (bool homed : r.homed)
        line(homed ? "1" : "0");
    line(std::to_string(r.currentTool));
    for (float v : r.travelLimitLow)
        line(exact(v));
    for (float v : r.travelLimitHigh)
        line(exact(v));
    line(programPath);
    line(formatShortest(lastRunPercent));
    return text;
}

std::optional<RecoveryRecord> parseRecoveryFile(std::string_view text) {
    std::vector<double> values;
    // Stops after 25 lines, so the path and percentage lines, which need not be numbers, are never
    // parsed. Lines may end in LF or in CR LF.
    while (values.size() < kReadLines && !text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::optional<double> value = finiteNumber(line);
        if (!value) return std::nullopt;
        values.push_back(*value);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    // Fewer than 25 lines, including the empty file left by forgetRecord, is not a record.
    if (values.size() < kReadLines) return std::nullopt;

    RecoveryRecord r;
    auto next = values.begin();
    for (double& v : r.positions)
        v = *next++;
    for (double& v : r.homeReference)
        v = *next++;
    for (double& v : r.workOrigin)
        v = *next++;
    for (bool& homed : r.homed) {
        // A homed flag must be a whole number, and any nonzero one, such as 2, reads as homed.
        if (std::nearbyint(*next) != *next) return std::nullopt;
        homed = *next++ != 0;
    }
    // The tool indexes the tool table: a number that cannot be in the chuck is not a record.
    const double tool = *next++;
    if (std::nearbyint(tool) != tool || tool < 0 || tool >= static_cast<double>(kToolEntries))
        return std::nullopt;
    r.currentTool = static_cast<int>(tool);
    // The travel limits are singles: a number beyond one is not a limit.
    for (auto* limits : {&r.travelLimitLow, &r.travelLimitHigh}) {
        for (float& v : *limits) {
            const double value = *next++;
            // A double beyond the float range, such as 1e39, has no finite single to become.
            if (std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
            v = static_cast<float>(value);
        }
    }
    return r;
}

std::string OriginRecovery::path() const {
    return (p_.programFolder / kFileName).string();
}

bool OriginRecovery::restoreOrigin() {
    // Cleared first, so a failed or refused restore leaves nothing for takeOverRestoredOrigin.
    read_.reset();
    if (!config().restoreOriginOnStart) return false;
    // Read as every state file is: a name that leads to a device or a pipe must not hang the
    // start, nor a huge file fill the memory.
    std::string text;
    const Outcome read = readSmallFile(path(), kLargestFileBytes, text);
    const std::optional<RecoveryRecord> record =
        read.failed() ? std::nullopt : parseRecoveryFile(text);
    if (!record) {
        p_.log.logEvent("no origin recover");
        return false;
    }
    bool inRange = true;
    for (int axis = 0; axis < 4; ++axis) {
        const auto a = static_cast<std::size_t>(axis);
        // The difference in encoder counts. With the chip at 10.002, the saved value at 10.000 and
        // 8000 counts per unit, this is 16 counts, above the tolerance of 10.
        const double counts =
            (p_.chips.desiredPosition(axis) - record->positions[a]) * config().axisScale[a];
        // Every axis is checked, so each out-of-range axis logs its own line.
        if (std::fabs(counts) > kToleranceCounts) {
            p_.log.logEvent("origin recover out of range");
            inRange = false;
        }
    }
    if (inRange) read_ = record;
    return inRange;
}

// Positions are not copied, because restoreOrigin found the chips still holding them. Acts only
// after a restore succeeded, and only once, since read_ is cleared.
void OriginRecovery::takeOverRestoredOrigin() {
    if (!read_) return;
    p_.log.logEvent("origin recovered");
    MachineCoordinates& c = p_.coordinates;
    c.homeReference = read_->homeReference;
    c.workOrigin = read_->workOrigin;
    c.homedAxes = read_->homed;
    c.travelLimitLow = read_->travelLimitLow;
    c.travelLimitHigh = read_->travelLimitHigh;
    p_.tools.setCurrentTool(read_->currentTool);
    read_.reset();
}

Outcome OriginRecovery::writeFile(std::string_view content) {
    return replaceFileContents(
        path(), std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

void OriginRecovery::forgetRecord() {
    // An empty file is already rejected by parseRecoveryFile. Removal is the fallback, and its
    // error is ignored.
    if (writeFile("").failed()) {
        std::error_code ignored;
        std::filesystem::remove(path(), ignored);
    }
}

void OriginRecovery::discardAtExit() {
    // Also needs arm(), so an exit from a refused start keeps the last record.
    if (!armed_ || !config().restoreOriginOnStart) return;
    forgetRecord();
    p_.log.logEvent("restore not saved (units or scales changed)");
}

void OriginRecovery::saveAtExit() {
    if (!armed_ || !config().restoreOriginOnStart) return;
    MotionChips& chips = p_.chips;
    chips.chipWaitLimited = true;  // a silent chip costs seconds here, not the exit
    // Emptied first: whatever happens from here on, no record of an earlier exit survives.
    forgetRecord();
    bool reset = false;
    // Stops at the first chip reported as reset.
    for (int axis = 0; axis < 4 && !reset; ++axis)
        reset = chips.chipWasReset(axis);
    if (!p_.motion.allAxesHomed()) {
        p_.log.logEvent("restore not saved (not homed)");
    } else if (reset) {
        // The counters started again from zero where the axes stood: positions saved now would
        // match what the chips hold at the next start, and old references would be taken back.
        p_.log.logEvent("restore not saved (controller was reset)");
    } else {
        RecoveryRecord r;
        Clock& clock = p_.clock;
        bool slow = false;
        // Each read is timed. The first read slower than kSlowReadSeconds ends the loop, and the
        // file then stays as forgetRecord left it.
        for (int axis = 0; axis < 4 && !slow; ++axis) {
            const double start = clock.monotonicSeconds();
            r.positions[static_cast<std::size_t>(axis)] = chips.desiredPosition(axis);
            slow = clock.monotonicSeconds() - start > kSlowReadSeconds;
        }
        const MachineCoordinates& c = p_.coordinates;
        r.homeReference = c.homeReference;
        r.workOrigin = c.workOrigin;
        r.homed = c.homedAxes;
        r.currentTool = p_.tools.currentTool();
        r.travelLimitLow = c.travelLimitLow;
        r.travelLimitHigh = c.travelLimitHigh;
        const std::string content =
            formatRecoveryFile(r, p_.run.programPath, p_.run.lastRunPercent);
        // A failed write also leaves the file as forgetRecord left it.
        if (!slow && writeFile(content).succeeded()) {
            p_.log.logEvent("restore info saved");
        } else {
            p_.log.logEvent("save restore info failed");
        }
    }
    // Reached on every path after it was set, since nothing in between returns early.
    chips.chipWaitLimited = false;
}

}  // namespace vantor
