#pragma once

#include <deque>

#include "preprocessor/planned_piece.h"

namespace vantor {

// Receives each piece once its entry and exit speeds are final.
class PieceSampler {
  public:
    virtual ~PieceSampler() = default;
    virtual void takePiece(const PlannedPiece& piece, double entrySpeed, double exitSpeed) = 0;
};

// Look-ahead velocity planning of one continuous-motion block, over a bounded window:
//
//   speed                      corner        arc
//     |       ______________     |     ______.______
//     |      /              \    v    /             \     (each ramp at most the
//     |     /                \_______/               \     acceleration the piece allows)
//     |____/                                          \____  path
//     block start, at rest                     block end, at rest
//
// Invariants:
//  1. Each piece is driven with a trapezoid (SpeedProfile): entry v_i, exit v_i+1, speed within
//     maxSpeed_i, tangential acceleration within what the axes leave at the trapezoid's highest
//     speed (PlannedPiece::accelAt); so v_i+1^2 <= reach_i(v_i^2) and v_i^2 <= reach_i(v_i+1^2),
//     which on a line is |v_i+1^2 - v_i^2| <= 2 a_i L_i.
//  2. v_i <= entryLimit_i (the junction's limit), v_i <= maxSpeed_i-1 and maxSpeed_i; a piece
//     with stopBefore has v_i = 0. A block starts and ends at rest.
//  3. Planning runs backward from a stop at the window's end (the most conservative future),
//     then forward from the committed entry speed of the window's first piece.
//  4. A piece leaves the window only when its exit speed can no longer change: the pieces after
//     it hold at least top^2 of braking "energy" (the sum of 2 a L, a being what each piece
//     leaves at its own top speed), top being the highest maxSpeed in the window, so no future
//     stop could demand less. Its exit speed is then
//     committed as the next piece's entry speed and never changed again.
//  5. The window never holds more than kMaxWindowPieces pieces. When it fills before 4 allows,
//     the front half leaves with speeds planned towards a stop at the window's end: slower than
//     needed, still within 1 and 2. Memory is bounded whatever the program.
class VelocityPlanner final : public PieceConsumer {
  public:
    static constexpr std::size_t kMaxWindowPieces = 8192;

    explicit VelocityPlanner(PieceSampler& out);

    void add(PlannedPiece piece) override;
    // The block ends: plan to a stop and hand on everything.
    void finish();

    std::size_t windowSize() const { return window_.size(); }

  private:
    void plan();
    void release(bool everything);

    PieceSampler& out_;
    std::deque<PlannedPiece> window_;
    double committedEntry_ = 0;
    double previousMaxSpeed_ = 0;
    double energy_ = 0;    // sum of 2 a L over the window
    double topSpeed_ = 0;  // highest maxSpeed in the window
};

}  // namespace vantor
