#pragma once

#include <array>
#include <cstdint>

#include "motion/machine_io.h"
#include "motion/motion_environment.h"
#include "platform/lm629_codes.h"

namespace vantor {

namespace lm629 {
// The program's test for a faulted axis: command error, wrap-around, excess error or motor off.
inline constexpr std::uint8_t kFaultMask =
    kCommandError | kWrapAround | kExcessPositionError | kMotorOff;
}  // namespace lm629

inline constexpr int kStopErrorLimitCounts = 3000;

// splitLong: the four two's-complement bytes of a signed 32-bit value, most significant first.
std::array<std::uint8_t, 4> splitLong(std::int32_t value);
std::int32_t joinLong(const std::array<std::uint8_t, 4>& bytes);

// One motion chip per axis on the card: commands, data words high byte first, position reads,
// unit conversions, trajectories, filter and error limit, and the initialisation of all chips.
// Every byte goes after a ready wait on the chip's busy bit.
class MotionChips {
  public:
    MotionChips(MotionEnvironment& env, MachineIo& io) : env_(env), io_(io) {}

    // Bound the ready wait: 2 s, or 0.05 s with chipWaitShort as well; a chip that is still busy
    // then counts as ready. Outside these, a chip silent for kSilentChipSeconds is taken as not
    // answering (see notAnswering()).
    bool chipWaitLimited = false;
    bool chipWaitShort = false;

    // Returns true when the chip became ready. The protocol's own writes and reads go on
    // after a chip that stays busy: it is marked silent, and the supervision reports it.
    [[nodiscard]] bool waitChipReady(int axis);

    std::int32_t readRealPositionCounts(int axis);
    std::int32_t readDesiredPositionCounts(int axis);
    double realPosition(int axis);
    double desiredPosition(int axis);
    double velocityFactor(int axis) const;
    double accelerationFactor(int axis) const;
    std::uint8_t readStatus(int axis);
    // True when the chip has been reset since the program last loaded its filter: its power came
    // back (the controller was switched off or cycled) or something reset it, and its position
    // counters started again from zero. Only a reset clears the chip's "filter updated" signal,
    // which every loadFilter sets. False in demo mode and for an absent axis.
    bool chipWasReset(int axis);

    bool loadTrajectory(int axis, double acceleration, double velocity, double position);
    void loadRelativeTrajectory(int axis, double acceleration, double velocity, double distance);
    void startMotion(int axis);
    void motorOff(int axis);
    void stopAxis(int axis, bool abrupt);
    void loadFilter(int axis);
    void loadFilter(int axis, double kp, double ki, double kd, double il);
    void loadStopErrorLimit(int axis, int counts);
    void clearChipEvents(int axis);
    // RSTI: clears the event flags except those set in `keep`, lets the chip settle (five ready
    // waits) and returns its status.
    std::uint8_t resetEvents(int axis, std::uint16_t keep);
    void defineHome(int axis);
    bool resetAxisChip(int axis);
    bool rearmAxisChip(int axis);
    // moveAxis: load an absolute trajectory and start it.
    void moveAxis(int axis, double acceleration, double velocity, double position);
    void initializeController(bool keepPositions, bool skipEnable);

    // A chip that stopped answering outside initialisation: the ready waits on it give up at
    // once until the controller is initialised again, and the supervision reports it.
    bool notAnswering(int axis) const { return silent_[static_cast<std::size_t>(axis)]; }
    bool anyNotAnswering() const;
    static constexpr double kSilentChipSeconds = 0.5;

  private:
    int statusPort(int axis) const { return env_.board.boardBase() + 2 * axis; }
    int dataPort(int axis) const { return statusPort(axis) + 1; }
    void writeCommand(int axis, std::uint8_t code);
    void writeByte(int axis, std::uint8_t byte);
    void writeWord(int axis, std::int32_t value);
    void writeLong(int axis, std::int32_t value);
    std::int32_t readLong(int axis, std::uint8_t command);
    // MSKI 0, RSTI 0 and five ready waits.
    void maskAndResetEvents(int axis);
    void resetEventsUntil(int axis, std::initializer_list<std::uint8_t> settled);
    void reportChipNotAnswering(int axis);

    MotionEnvironment& env_;
    MachineIo& io_;
    std::array<bool, 4> silent_{};
};

}  // namespace vantor
