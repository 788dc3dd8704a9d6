#include "preprocessor/motion_data_writer.h"

#include <limits>

#include "preprocessor/preprocess_errors.h"
#include "program_files/motion_data.h"

namespace vantor {

MotionDataWriter::MotionDataWriter(ByteSink& motionData, ByteSink& events)
    : motionData_(motionData), events_(events) {}

void MotionDataWriter::beginBlock(long line) {
    blockBytes_ = 0;
    blockLine_ = line;
}

void MotionDataWriter::tick(const std::array<int, 4>& increments, int count, unsigned marks,
                            bool lastOfBlock) {
    std::array<std::uint8_t, 4 * kMaxSampleBytes> bytes{};
    std::size_t size = 0;
    // The run loop executes a block's last tick only when it is at least two bytes long, so
    // with a single axis the final sample takes the two-byte form.
    const bool twoBytes = lastOfBlock && count == 1;
    for (int i = 0; i < count; ++i)
        size += encodeSample(increments[static_cast<std::size_t>(i)], (marks >> i) & 1u, twoBytes,
                             bytes.data() + size);
    motionData_.write(bytes.data(), size);
    blockBytes_ += size;
    if (blockBytes_ > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw ProgramError(blockLine_,
                           "the continuous motion starting here needs more than the 2 GB one "
                           "block of motion data can hold");
}

void MotionDataWriter::eventLine(const std::string& line) {
    const std::string text = line + "\r\n";
    events_.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    ++eventLines_;
}

}  // namespace vantor
