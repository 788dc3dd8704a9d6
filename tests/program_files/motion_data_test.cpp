/*
 * Tests the sample coding of motion data. decodeSample reads one sample at an index of a byte
 * block and returns its value, its event mark and the index of the next sample, and encodeSample
 * writes a value and mark into one or two bytes. The tables pin down the bit layout, and the round
 * trip covers every value from kSampleMin to kSampleMax.
 */
#include "program_files/motion_data.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace vantor {
namespace {

TEST(DecodeSample, ReadsOneAndTwoByteSamplesAndEventMarks) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        int value;
        bool mark;
        std::size_t next;
    };
    // A clear top bit means a one-byte 7-bit two's complement sample, so 0x40 is -64; a set top
    // bit starts a two-byte 14-bit sample, e.g. 0xBF 0x7F gives (0x3F << 7) + 0x7F = 8191 and 0xC0
    // 0x00 gives -8192, and the second byte's top bit is the event mark.
    const Case cases[] = {
        {{0x00}, 0, false, 1},           {{0x3F}, 63, false, 1},
        {{0x40}, -64, false, 1},         {{0x7F}, -1, false, 1},
        {{0x80, 0x01}, 1, false, 2},     {{0xBF, 0x7F}, 8191, false, 2},
        {{0xC0, 0x00}, -8192, false, 2}, {{0xFF, 0x7F}, -1, false, 2},
        {{0x80, 0x81}, 1, true, 2},      {{0xFF, 0xFF}, -1, true, 2},
    };
    for (const Case& c : cases) {
        const DecodedSample s = decodeSample(c.bytes, 0);
        EXPECT_EQ(s.value, c.value) << int(c.bytes[0]);
        EXPECT_EQ(s.eventMark, c.mark) << int(c.bytes[0]);
        EXPECT_EQ(s.next, c.next) << int(c.bytes[0]);
    }
}

TEST(DecodeSample, BytesBeyondTheBlockReadAsZeroAndTheIndexStillAdvances) {
    // 0x81 has its top bit set, so a second byte is expected at index 2; it reads as zero, giving
    // 0x01 << 7 = 128 with no mark and next = 3.
    const std::vector<std::uint8_t> block{0x05, 0x81};  // the second sample lacks its low byte
    const DecodedSample first = decodeSample(block, 0);
    const DecodedSample cut = decodeSample(block, first.next);
    EXPECT_EQ(cut.value, 128);
    EXPECT_FALSE(cut.eventMark);
    EXPECT_EQ(cut.next, 3u);
    // An index past the end reads one zero byte, so the value is 0 and next is the index plus one.
    const DecodedSample past = decodeSample(block, 7);
    EXPECT_EQ(past.value, 0);
    EXPECT_EQ(past.next, 8u);
}

TEST(EncodeSample, EveryValueReadsBackWithItsMarkInTheShortestAllowedForm) {
    for (int value = kSampleMin; value <= kSampleMax; ++value) {
        for (bool mark : {false, true}) {
            for (bool twoBytes : {false, true}) {
                std::array<std::uint8_t, 2> bytes{};
                const std::size_t size = encodeSample(value, mark, twoBytes, bytes.data());
                // One byte holds only -64..63 and has no room for a mark, so a mark or a twoBytes
                // request forces the two-byte form.
                const bool oneByte = !mark && !twoBytes && value >= -64 && value <= 63;
                ASSERT_EQ(size, oneByte ? 1u : 2u) << value;
                // Decoding only the bytes written shows the encoding needs nothing beyond them.
                const DecodedSample s = decodeSample(std::span(bytes.data(), size), 0);
                ASSERT_EQ(s.value, value);
                ASSERT_EQ(s.eventMark, mark);
                ASSERT_EQ(s.next, size);
            }
        }
    }
}

}  // namespace
}  // namespace vantor
