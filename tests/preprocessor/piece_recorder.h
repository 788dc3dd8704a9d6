#pragma once

#include <utility>
#include <vector>

#include "preprocessor/planned_piece.h"

namespace vantor::test {

// Keeps every piece handed on, in order.
class PieceRecorder final : public PieceConsumer {
  public:
    std::vector<PlannedPiece> pieces;
    void add(PlannedPiece piece) override { pieces.push_back(std::move(piece)); }
};

// Limits of a machine with 10 units/s^2 on every axis and no speed cap.
inline MotionLimits testMotionLimits() {
    MotionLimits limits;
    limits.accel = 10;
    limits.accelNearKink = 9;
    limits.junctionJump = 0.05 * 10 * kTickSeconds;
    limits.axisSpeedCap = {1e9, 1e9, 1e9, 1e9};
    return limits;
}

}  // namespace vantor::test
