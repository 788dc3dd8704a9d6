/*
 * Reads a preprocessed program's files back and replays them into the chip counts the run loop
 * would command, along with the mapping between program points and counts. readPreprocessedFiles
 * collects the header, the ops, the raw motion bytes and the event lines. replayMotion then walks
 * the ops in order, setting counts directly at point-to-point moves and summing decoded increments
 * over each continuous block, cut from the motion bytes by the sizes the ops give. Counts and
 * placed axes carry over from each op to the next.
 */
#include "tests/preprocessor/motion_replay.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "program_files/event_file.h"
#include "program_files/motion_data.h"
#include "program_files/program_files.h"

namespace vantor::test {

namespace {

// Reads the whole file in binary mode, so bytes pass through without newline translation.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Machine position per chip (work origin 0) of a program point, as the run loop maps it.
std::array<double, 4> machinePositionOf(const MachineConfig& config,
                                        const std::array<double, 4>& point) {
    // With swapXY, chip 0 takes minus program Y and chip 1 takes program X: program (1, 2) becomes
    // chips (−2, 1).
    if (config.swapXY) return {-point[1], point[0], point[2], point[3]};
    return point;
}

}  // namespace

PreprocessedFiles readPreprocessedFiles(const PreprocessOutcome& outcome, const std::string& base) {
    PreprocessedFiles files;
    files.outcome = outcome;
    files.base = base;
    const ProgramFileNames names = programFileNames(base);
    std::ifstream opFile(names.opFile, std::ios::binary);
    // The header is stored only if it reads; otherwise files.header keeps its default.
    if (const auto header = readOpFileHeader(opFile)) files.header = *header;
    // Ops are read until the end-of-program op, which is kept as the last entry.
    for (;;) {
        const Op op = readOp(opFile);
        files.ops.push_back(op);
        if (op.code == OpEndOfProgram) break;
    }
    files.motion = fileBytes(names.motionDataFile);
    files.eventLines = readEventLines(base);
    return files;
}

std::array<long long, 4> countsOfProgramPoint(const MachineConfig& config,
                                              const std::array<double, 4>& point) {
    const auto machine = machinePositionOf(config, point);
    std::array<long long, 4> counts{};
    for (std::size_t chip = 0; chip < 4; ++chip)
        counts[chip] = std::llround(static_cast<double>(config.axisScale[chip]) * machine[chip]);
    return counts;
}

std::array<double, 4> programPointOfCounts(const MachineConfig& config,
                                           const std::array<long long, 4>& counts) {
    std::array<double, 4> machine{};
    for (std::size_t chip = 0; chip < 4; ++chip)
        machine[chip] = config.axisScale[chip] == 0
                            ? 0
                            : static_cast<double>(counts[chip]) / config.axisScale[chip];
    // Undoes machinePositionOf, so chips (−2, 1) give program (1, 2); chips with zero scale read
    // as 0.
    if (config.swapXY) return {machine[1], -machine[0], machine[2], machine[3]};
    return machine;
}

MotionReplay replayMotion(const PreprocessedFiles& files, const MachineConfig& config) {
    MotionReplay replay;
    // programPosition is kept per chip, in machine orientation; known marks the chips some move
    // has placed.
    std::array<double, 4> programPosition{};
    std::array<bool, 4> known{};
    std::array<long long, 4> counts{};
    // Offset of the next block in the motion bytes; blocks consume them in op order.
    std::size_t motionAt = 0;
    const std::uint8_t mask = files.header.axisMask;
    for (const Op& op : files.ops) {
        if (op.code == OpNonContinuousMove) {
            const std::uint8_t which = op.move.which;
            const auto& e = op.move.endp;
            auto place = [&](std::size_t chip, double value) {
                programPosition[chip] = value;
                known[chip] = true;
            };
            // Bits 1, 2, 4 and 8 name program X, Y, Z and the fourth axis; under swapXY, X goes to
            // chip 1 and Y goes negated to chip 0.
            if (which & 1) config.swapXY ? place(1, e[0]) : place(0, e[0]);
            if (which & 2) config.swapXY ? place(0, -e[1]) : place(1, e[1]);
            if (which & 4) place(2, e[2]);
            if (which & 8) place(3, e[3]);
            // All chips are recomputed, so unnamed axes keep their last position and never-placed
            // ones sit at 0.
            for (std::size_t chip = 0; chip < 4; ++chip)
                counts[chip] = std::llround(static_cast<double>(config.axisScale[chip]) *
                                            programPosition[chip]);
            replay.pointToPointCounts.push_back(counts);
        } else if (op.code == OpContinuousBlock) {
            for (std::size_t chip = 0; chip < 4; ++chip) {
                // A rotary fourth axis need not have been placed before a block.
                const bool needed =
                    config.axisScale[chip] != 0 && !(chip == 3 && config.rotaryAxis[3]);
                if (needed && !known[chip]) replay.neededRapidFirst = true;
            }
            const auto size = static_cast<std::size_t>(op.value);
            const std::span<const std::uint8_t> block(
                files.motion.data() + motionAt, std::min(size, files.motion.size() - motionAt));
            motionAt += size;
            std::size_t index = 0;
            bool first = true;
            while (first || index + 2 <= block.size()) {
                if (block.empty()) break;
                first = false;
                ReplayedTick tick;
                tick.block = replay.blocks;
                // Each tick decodes one sample per masked chip, in chip order; chips outside the
                // mask keep an increment of 0 and unchanged counts.
                for (std::size_t chip = 0; chip < 4; ++chip) {
                    if (!(mask & (1u << chip))) continue;
                    const DecodedSample sample = decodeSample(block, index);
                    index = sample.next;
                    tick.increments[chip] = sample.value;
                    if (sample.eventMark) tick.markedChips |= 1u << chip;
                    counts[chip] += sample.value;
                }
                tick.counts = counts;
                replay.ticks.push_back(tick);
            }
            ++replay.blocks;
            // Positions follow the counts the block reached, so a later point-to-point move that
            // names only some axes leaves the rest where the block ended.
            for (std::size_t chip = 0; chip < 4; ++chip)
                programPosition[chip] =
                    config.axisScale[chip] == 0
                        ? 0
                        : static_cast<double>(counts[chip]) / config.axisScale[chip];
        }
    }
    replay.finalCounts = counts;
    return replay;
}

}  // namespace vantor::test
