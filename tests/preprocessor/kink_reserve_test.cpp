// Which pieces keep the acceleration's reserve for the velocity jump of a kinked junction: those
// driven within two ticks of it, judged by the least time the path between takes at its feed.
#include "preprocessor/kink_reserve.h"

#include <gtest/gtest.h>

#include "tests/preprocessor/piece_recorder.h"

namespace vantor {
namespace {

constexpr double kTick = 1.0 / 600;

struct PieceRun {
    double ticks;  // its length in ticks of travel at its feed
    double feed;   // units per second
    bool kinkBefore = false;
    bool stopBefore = false;
};

struct Case {
    const char* what;
    std::vector<PieceRun> pieces;
    std::vector<bool> nearKink;
};

// Lines along X, one after the other; each piece's acceleration tells which budget it got (a line
// along one axis plans with the whole budget of that axis).
std::vector<PlannedPiece> reserveOf(const std::vector<PieceRun>& runs, const MotionLimits& limits,
                                    std::size_t& heldMost) {
    test::PieceRecorder recorder;
    KinkReserve reserve(limits, recorder);
    double at = 0;
    heldMost = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const PieceRun& run = runs[i];
        const double length = run.ticks * kTick * run.feed;
        KinkReserve::Piece piece;
        piece.path = PathPiece::line({at, 0, 0, 0}, {at + length, 0, 0, 0}, false);
        piece.feed = run.feed;
        piece.line = static_cast<long>(i);
        piece.stopBefore = run.stopBefore || i == 0;
        piece.entryLimit = piece.stopBefore ? 0 : 1e9;
        piece.kinkBefore = run.kinkBefore;
        piece.events = {"mark " + std::to_string(i)};
        reserve.add(std::move(piece));
        heldMost = std::max(heldMost, i + 1 - recorder.pieces.size());
        at += length;
    }
    reserve.finish();
    return std::move(recorder.pieces);
}

TEST(KinkReserve, PiecesWithinTwoTicksOfAKinkKeepTheReserve) {
    const PieceRun slow{0.8, 1};
    const PieceRun slowKink{0.8, 1, true};
    const PieceRun fast{0.8, 2};  // as long as a slow piece of 1.6 ticks: covered in 0.8
    const Case cases[] = {
        {"tangent all the way: the whole acceleration",
         {slow, slow, slow, slow, slow, slow},
         {false, false, false, false, false, false}},
        {"a kink claims the pieces that end or start less than two ticks from it",
         {slow, slow, slow, slow, slowKink, slow, slow, slow},
         {false, true, true, true, true, true, true, false}},
        {"time counts: a faster piece between covers its length sooner",
         {slow, slow, slow, fast, slowKink, slow, slow, slow},
         {false, true, true, true, true, true, true, false}},
        {"a long piece on either side is claimed, the ones beyond it are not",
         {slow, {5, 1}, slowKink, {5, 1}, slow},
         {false, true, true, true, false}},
        {"two kinks: each claims its own neighbours",
         {slow, slowKink, slow, slow, slow, slow, slow, slow, slowKink, slow},
         {true, true, true, true, false, true, true, true, true, true}},
        {"a stop is no kink: the motion rests, nothing jumps",
         {slow, slow, slow, {0.8, 1, false, true}, slow, slow},
         {false, false, false, false, false, false}},
    };
    const MotionLimits limits = test::testMotionLimits();
    for (const Case& c : cases) {
        std::size_t heldMost = 0;
        const std::vector<PlannedPiece> out = reserveOf(c.pieces, limits, heldMost);
        ASSERT_EQ(out.size(), c.pieces.size()) << c.what;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].line, static_cast<long>(i)) << c.what;
            EXPECT_DOUBLE_EQ(out[i].accel, c.nearKink[i] ? limits.accelNearKink : limits.accel)
                << c.what << ": piece " << i;
            // The rest of the piece passes unchanged.
            EXPECT_EQ(out[i].stopBefore, i == 0 || c.pieces[i].stopBefore) << c.what;
            EXPECT_EQ(out[i].entryLimit, out[i].stopBefore ? 0 : 1e9) << c.what;
            EXPECT_EQ(out[i].events, std::vector<std::string>{"mark " + std::to_string(i)});
        }
    }
}

TEST(KinkReserve, HoldsABoundedNumberAndTheOnesPushedOutEarlyKeepTheReserve) {
    // Pieces so short that thousands take less than two ticks: the oldest must leave before it
    // is known whether a kink follows, so it leaves with the reserve.
    const std::size_t count = KinkReserve::kMaxHeldPieces + 50;
    const std::vector<PieceRun> runs(count, PieceRun{1e-6, 1});
    const MotionLimits limits = test::testMotionLimits();
    std::size_t heldMost = 0;
    const std::vector<PlannedPiece> out = reserveOf(runs, limits, heldMost);
    ASSERT_EQ(out.size(), count);
    EXPECT_LE(heldMost, KinkReserve::kMaxHeldPieces);
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_DOUBLE_EQ(out[i].accel, i < 50 ? limits.accelNearKink : limits.accel) << i;
}

}  // namespace
}  // namespace vantor
