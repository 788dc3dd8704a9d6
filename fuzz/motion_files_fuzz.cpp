// Any bytes as an op file, as a block of motion data and as event lines: the readers stay inside
// what they are given and always make progress, and the look-ahead scans put the op file's
// position back where they found it.
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>

#include "program_files/event_file.h"
#include "program_files/motion_data.h"
#include "program_files/op_file.h"
#include "program_files/op_listing.h"
#include "program_files/run_time_estimate.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::istringstream opFile(bytes);
    if (const auto header = readOpFileHeader(opFile)) {
        for (std::size_t i = 0; i <= size; ++i) {
            const auto before = opFile.tellg();
            if (i < 8) {
                (void)estimateRunSeconds(opFile, header->axisMask);
                const NextToolChange next = scanToNextToolChange(opFile, header->axisMask);
                if (opFile.tellg() != before || next.tool < 0 || next.tool > 255) std::abort();
            }
            const Op op = readOp(opFile);
            (void)opListingLine(op);
            if (op.code == OpEndOfProgram) break;
            if (opFile.tellg() <= before) std::abort();  // every op consumes bytes
        }
        std::istringstream again(bytes.substr(kOpFileHeaderSize));
        (void)opListingText(again);
    }

    const std::span<const std::uint8_t> block(data, size);
    for (std::size_t index = 0; index < size;) {
        const DecodedSample sample = decodeSample(block, index);
        if (sample.next <= index || sample.value < kSampleMin || sample.value > kSampleMax)
            std::abort();
        index = sample.next;
    }

    std::istringstream events(bytes);
    for (std::string line; std::getline(events, line);) {
        const EventAction action = parseEventLine(line);
        if (action.effect != EventAction::Effect::None &&
            (action.output < kFirstToolOutput || action.output > kLastToolOutput))
            std::abort();
    }
    return 0;
}
