#pragma once

#include <deque>
#include <string>
#include <vector>

#include "preprocessor/path_piece.h"
#include "preprocessor/planned_piece.h"

namespace vantor {

// Decides how much of the acceleration each piece may plan with, and hands the pieces on.
//
// A junction whose direction kinks (an arc meeting a line at a fraction of a degree, A starting
// to move) is passed at a speed whose velocity jump stays within MotionLimits::junctionJump per
// axis, and the ticks around it carry that jump on top of the pieces' own acceleration: a
// tick's change of increments spans two ticks, so the jump shows on the ticks within two ticks
// of the junction. Only pieces driven there need the room. A piece is planned with
// MotionLimits::accelNearKink when the path between it and such a junction could be driven in
// less than two ticks (each piece between takes at least its length over its feed); every other
// piece, on a path that runs tangent or comes to rest, plans with the whole MotionLimits::accel.
// Pieces are held back until the path after them takes two ticks, so that a kink coming later
// can still claim them; at most kMaxHeldPieces, beyond which the oldest leaves with the reserve
// kept (slower than needed, never beyond the limits).
class KinkReserve {
  public:
    static constexpr std::size_t kMaxHeldPieces = 4096;

    // A piece of path as the path builder lays it down, with the junction into it.
    struct Piece {
        PathPiece path;
        double feed = 0;
        long line = 0;
        bool stopBefore = false;  // the motion comes to rest before it
        double entryLimit = 0;    // the most the junction into it allows
        bool kinkBefore = false;  // the junction into it turns the direction at speed
        std::vector<std::string> events;
    };

    KinkReserve(const MotionLimits& limits, PieceConsumer& out);

    void add(Piece piece);
    // The block ends: hands on everything and starts afresh.
    void finish();

  private:
    struct Held {
        Piece piece;
        bool nearKink = false;
    };

    void release(Held held);

    MotionLimits whole_;
    MotionLimits nearKink_;
    PieceConsumer& out_;
    std::deque<Held> held_;
    double heldSeconds_ = 0;  // the least time the held pieces after the oldest take
    double sinceKink_ = 0;    // the least time since the last kinked junction
};

}  // namespace vantor
