/*
 * Buffers the pieces of one continuous block in a deque window and plans their entry speeds with
 * two passes: backward from a stop at the window's end, then forward from the committed entry
 * speed. add tightens each piece's entry limit, adds up braking energy and the top speed, and
 * plans and releases once the window holds enough energy or is full. release hands settled pieces
 * to the PieceSampler and commits each exit speed as the next piece's entry. finish plans and
 * releases everything, then resets the state for the next block.
 */
#include "preprocessor/velocity_planner.h"

#include <algorithm>
#include <cmath>

namespace vantor {

VelocityPlanner::VelocityPlanner(PieceSampler& out) : out_(out) {}

void VelocityPlanner::add(PlannedPiece piece) {
    // Example: the previous maxSpeed is 50, this piece's maxSpeed is 80 and its limit is 100, so
    // the entry limit becomes 50.
    piece.entryLimit = std::min({piece.entryLimit, piece.maxSpeed, previousMaxSpeed_});
    if (piece.stopBefore) piece.entryLimit = 0;
    previousMaxSpeed_ = piece.maxSpeed;
    energy_ += piece.brakingEnergy();
    topSpeed_ = std::max(topSpeed_, piece.maxSpeed);
    window_.push_back(std::move(piece));
    // Planning waits for twice top² so that release can hand pieces on while still keeping top² of
    // energy behind the front.
    if (energy_ >= 2 * topSpeed_ * topSpeed_ || window_.size() >= kMaxWindowPieces) {
        plan();
        release(false);
    }
}

void VelocityPlanner::finish() {
    plan();
    release(true);
    committedEntry_ = 0;
    previousMaxSpeed_ = 0;
    energy_ = 0;
    topSpeed_ = 0;
}

void VelocityPlanner::plan() {
    double next = 0;  // a stop at the window's end
    for (auto piece = window_.rbegin(); piece != window_.rend(); ++piece) {
        // Backward pass: the fastest entry that can still brake down to the next piece's entry.
        piece->maxEntry = std::min(piece->entryLimit, std::sqrt(piece->reach(next * next)));
        next = piece->maxEntry;
    }
    double speed = committedEntry_;
    for (std::size_t i = 0; i < window_.size(); ++i) {
        PlannedPiece& piece = window_[i];
        // The committed entry is final; later pieces take what both passes allow.
        speed = i == 0 ? speed : std::min(speed, piece.maxEntry);
        piece.entrySpeed = speed;
        // The fastest exit this piece can reach from its entry, which the next piece's min then
        // caps.
        speed = std::sqrt(piece.reach(speed * speed));
    }
}

void VelocityPlanner::release(bool everything) {
    double energyAfter = 0;
    for (const PlannedPiece& piece : window_)
        energyAfter += piece.brakingEnergy();
    const bool full = window_.size() >= kMaxWindowPieces;
    while (!window_.empty()) {
        const PlannedPiece& front = window_.front();
        const double own = front.brakingEnergy();
        // The front is final once the pieces behind it hold at least top² of braking energy.
        const bool settled = energyAfter - own >= topSpeed_ * topSpeed_;
        // `full` is fixed before the loop, so a full window keeps releasing until half of it
        // remains.
        const bool forced = full && window_.size() > kMaxWindowPieces / 2;
        if (!everything && !settled && !forced) break;
        const double exit = window_.size() > 1 ? window_[1].entrySpeed : 0;
        out_.takePiece(front, front.entrySpeed, exit);
        committedEntry_ = exit;
        energyAfter -= own;
        window_.pop_front();
    }
    // The max keeps rounding errors from leaving a negative sum.
    energy_ = std::max(0.0, energyAfter);
    topSpeed_ = 0;
    for (const PlannedPiece& piece : window_)
        topSpeed_ = std::max(topSpeed_, piece.maxSpeed);
}

}  // namespace vantor
