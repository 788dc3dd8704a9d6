#include "preprocessor/kink_reserve.h"

#include <limits>
#include <utility>

namespace vantor {

namespace {

// The ticks around a junction whose changes of increments its velocity jump shows in.
constexpr double kReachSeconds = 2 * kTickSeconds;

// The least time a piece takes: no piece is driven faster than its feed.
double leastSeconds(const KinkReserve::Piece& piece) {
    return piece.feed > 0 ? piece.path.length() / piece.feed : 0;
}

}  // namespace

KinkReserve::KinkReserve(const MotionLimits& limits, PieceConsumer& out)
    : whole_(limits), nearKink_(limits), out_(out) {
    nearKink_.accel = limits.accelNearKink;
    finish();
}

void KinkReserve::add(Piece piece) {
    Held next{std::move(piece), false};
    if (next.piece.kinkBefore) {
        // This kink claims the pieces before it that end less than two ticks before it.
        double before = 0;
        for (auto held = held_.rbegin(); held != held_.rend() && before < kReachSeconds; ++held) {
            held->nearKink = true;
            before += leastSeconds(held->piece);
        }
        sinceKink_ = 0;
    }
    next.nearKink = sinceKink_ < kReachSeconds;
    sinceKink_ += leastSeconds(next.piece);
    if (!held_.empty()) heldSeconds_ += leastSeconds(next.piece);
    held_.push_back(std::move(next));
    // The oldest piece is settled once the pieces after it take two ticks: no later kink
    // reaches back to it.
    while (held_.size() > 1 && (heldSeconds_ >= kReachSeconds || held_.size() > kMaxHeldPieces)) {
        Held front = std::move(held_.front());
        if (heldSeconds_ < kReachSeconds) front.nearKink = true;  // forced out early
        held_.pop_front();
        heldSeconds_ = held_.size() > 1 ? heldSeconds_ - leastSeconds(held_.front().piece) : 0;
        release(std::move(front));
    }
}

void KinkReserve::finish() {
    while (!held_.empty()) {
        release(std::move(held_.front()));
        held_.pop_front();
    }
    heldSeconds_ = 0;
    sinceKink_ = std::numeric_limits<double>::infinity();
}

void KinkReserve::release(Held held) {
    Piece& piece = held.piece;
    PlannedPiece planned = plannedPieceOf(std::move(piece.path), piece.feed,
                                          held.nearKink ? nearKink_ : whole_, piece.line);
    planned.stopBefore = piece.stopBefore;
    planned.entryLimit = piece.entryLimit;
    planned.events = std::move(piece.events);
    out_.add(std::move(planned));
}

}  // namespace vantor
