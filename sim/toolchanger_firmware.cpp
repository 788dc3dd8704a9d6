/*
 * Simulates the serial toolchanger controller acting on a VirtualMachine. execute accepts only
 * commands ending in ";" and sends chuck, cone cleaner, safety slide, coolant and spindle commands
 * straight to the machine. It routes questions to question, numeric settings to setting and
 * carousel motion to carousel. Every carousel move goes through turn, which starts the wheel,
 * advances the controller's own step counter and records the running move in turning_. advance
 * closes that move once simulated time reaches its end, setting lastTurnArrived_ and homed_ and
 * clearing turning_ so the next carousel command is accepted.
 */
#include "sim/toolchanger_firmware.h"

namespace vantor::sim {

namespace {

// What the controller takes as carousel settings; outside these it refuses the value.
constexpr double kLowestSpeed = 60;  // steps per minute
constexpr double kHighestSpeed = 6e6;
constexpr double kLowestAcceleration = 1;  // hundreds of steps per second squared
constexpr double kHighestAcceleration = 1e5;
constexpr long long kLongestTurn = 10'000'000;  // steps in one command

// An empty optional is a value that did not parse, and it fails like an out-of-range one; both
// bounds are inclusive.
bool within(std::optional<double> value, double low, double high) {
    return value && *value >= low && *value <= high;
}

// Remainder kept in [0, turn) even for negative steps, e.g. wrapped(-30, 200): -30 % 200 = -30,
// plus 200 gives 170. turn is expected to be positive.
std::int64_t wrapped(std::int64_t steps, std::int64_t turn) {
    const std::int64_t r = steps % turn;
    return r < 0 ? r + turn : r;
}

}  // namespace

ToolchangerFirmware::ToolchangerFirmware(VirtualMachine& machine, int comPort, SerialTrace& trace)
    : SerialFirmware(comPort, trace), machine_(machine) {}

SerialFirmware::Reply ToolchangerFirmware::execute(const SerialCommand& command, SimTime now) {
    if (command.terminator != ';') return refusal();
    const std::string_view name = command.name;
    const auto& arguments = command.arguments;
    ChuckModel& chuck = machine_.chuck();

    // Only bare commands are matched here, so a known name given an argument, such as
    // "chuckopen,1", falls through to the refusal at the end.
    if (arguments.empty()) {
        if (name == "chuckopen" || name == "chuckclose") {
            chuck.commandOpen(name == "chuckopen", now);
            // The completion time is read after commandOpen, so it reflects the travel that
            // command has just started.
            return completed(chuck.drawbarSettlesAt());
        }
        if (name == "cleanon" || name == "cleanoff") {
            chuck.setConeCleaner(name == "cleanon");
            return completed();
        }
        if (name == "safetyextend" || name == "safetyretract") {
            chuck.commandSlide(name == "safetyextend", now);
            return completed(chuck.slideSettlesAt());
        }
        if (name == "coolanton" || name == "coolantoff") {
            machine_.setCoolant(Driver::SerialToolchanger, name == "coolanton");
            return completed();
        }
        if (name == "spindleon" || name == "spindleoff") {
            machine_.setSpindleRunning(Driver::SerialToolchanger, name == "spindleon", now);
            return completed();
        }
        // home is the only carousel command without an argument; any other bare name is treated as
        // a question, and question refuses the unknown ones.
        if (name == "home") return carousel(command, now);
        return question(name, now);
    }
    if (name == "spindlerpm" && arguments.size() == 1) {
        const std::optional<double> code = numberArgument(arguments[0]);
        if (!code) return refusal();
        // The code is kept even when the spindle's speed is not under serial control, so
        // spindleSpeedCode() still reports it.
        spindleSpeedCode_ = *code;
        const SpindleDescription& s = machine_.description().spindle;
        // Linear mapping, 10 to minRpm and 100 to maxRpm: with 1000 and 10000 rpm, code 55 gives
        // 1000 + 45 / 90 × 9000 = 5500 rpm.
        if (s.speedControl == SpeedControl::Serial)
            machine_.setSpindleRpm(s.minRpm + (*code - 10) / 90 * (s.maxRpm - s.minRpm), now);
        return completed();
    }
    if (name == "velload" || name == "accload" || name == "homeparams") return setting(command);
    if (name == "gettool" || name == "settool" || name == "relmov") return carousel(command, now);
    return refusal();
}

SerialFirmware::Reply ToolchangerFirmware::question(std::string_view name, SimTime now) {
    const ChuckModel& chuck = machine_.chuck();
    if (name == "toolpresent") return answered(chuck.toolInChuck() != 0);
    if (name == "drawbarnotup") return answered(!chuck.drawbarUp());
    if (name == "drawbarnotdown") return answered(!chuck.drawbarDown());
    if (name == "spindlestopped") return answered(machine_.spindleStopped(now));
    return refusal();
}

SerialFirmware::Reply ToolchangerFirmware::setting(const SerialCommand& command) {
    const auto& a = command.arguments;
    const auto number = [&a](std::size_t i) { return numberArgument(a[i]); };
    if (command.name == "velload" && a.size() == 1 &&
        within(number(0), kLowestSpeed, kHighestSpeed)) {
        settings_.speed = *number(0);
        return completed();
    }
    if (command.name == "accload" && a.size() == 1 &&
        within(number(0), kLowestAcceleration, kHighestAcceleration)) {
        settings_.acceleration = *number(0);
        return completed();
    }
    // homeparams takes acceleration, then speed, then a whole step limit in 1..kLongestTurn; a
    // single bad value refuses the command and stores none of the three.
    if (command.name == "homeparams" && a.size() == 3 &&
        within(number(0), kLowestAcceleration, kHighestAcceleration) &&
        within(number(1), kLowestSpeed, kHighestSpeed) && wholeArgument(a[2], 1, kLongestTurn)) {
        settings_.homingAcceleration = *number(0);
        settings_.homingSpeed = *number(1);
        settings_.homingLimit = *number(2);
        return completed();
    }
    return refusal();
}

SerialFirmware::Reply ToolchangerFirmware::carousel(const SerialCommand& command, SimTime now) {
    const CarouselModel& wheel = machine_.carousel();
    if (!wheel.present()) return refusal();
    // While a turn runs, the identical command text gets the same pending report and makes no
    // second turn; every other carousel command is refused until advance clears turning_.
    if (turning_)
        return command.text == turning_->command ? reportOfTurn(turning_->endsAt) : refusal();
    const auto& a = command.arguments;
    if (command.name == "home") {
        const std::int64_t toSensor = wheel.stepsToHomeSensor(now);
        const auto limit = static_cast<std::int64_t>(settings_.homingLimit);
        // The motor steps until the sensor answers, or gives up after the limit.
        const bool found = !wheel.jammed() && toSensor <= limit;
        return turn(command, found ? toSensor : limit, settings_.homingSpeed,
                    settings_.homingAcceleration, now);
    }
    if (command.name == "relmov" && a.size() == 1) {
        const std::optional<long long> steps = wholeArgument(a[0], -kLongestTurn, kLongestTurn);
        if (!steps) return refusal();
        return turn(command, *steps, settings_.speed, settings_.acceleration, now);
    }
    // A missing or extra argument, or a pocket outside 1..pockets(), yields nullopt; gettool and
    // settool are also refused until homed_.
    const std::optional<long long> pocket =
        a.size() == 1 ? wholeArgument(a[0], 1, wheel.pockets()) : std::nullopt;
    if (!pocket || !homed_) return refusal();
    const std::int64_t turnSteps = wheel.stepsPerTurn();
    if (command.name == "settool") {
        // The taught position replaces the built one for this pocket, taken as the counter reduced
        // to one revolution.
        taughtPockets_[static_cast<int>(*pocket)] = wrapped(stepCounter_, turnSteps);
        return completed();
    }
    // gettool: the shorter way round.
    std::int64_t steps =
        wrapped(pocketPosition(static_cast<int>(*pocket)) - stepCounter_, turnSteps);
    // Example with 200 steps per turn: counter 10 and pocket at 190 give wrapped(180) = 180 > 100,
    // so the wheel turns -20 steps backwards. A distance of exactly half a turn goes forwards.
    if (steps > turnSteps / 2) steps -= turnSteps;
    return turn(command, steps, settings_.speed, settings_.acceleration, now);
}

SerialFirmware::Reply ToolchangerFirmware::turn(const SerialCommand& command, std::int64_t steps,
                                                double speed, double acceleration, SimTime now) {
    CarouselModel& wheel = machine_.carousel();
    // The start is read from the wheel itself, so arriveAt checks the real arrival even where
    // stepCounter_ has drifted from the wheel after an error.
    const std::int64_t from = wheel.position(now);
    // Converts units: speed in steps per minute / 60 gives steps per second, and acceleration ×
    // 100 gives steps per second squared, e.g. 60000 → 1000 and 50 → 5000.
    const SimTime endsAt = wheel.turn(steps, speed / 60, acceleration * 100, now);
    // The counter advances by the commanded steps whether or not the wheel arrives, since it is
    // the controller's belief, not the wheel's.
    stepCounter_ += steps;
    turning_ =
        CarouselTurn{std::string(command.text), endsAt, from + steps, command.name == "home"};
    return reportOfTurn(endsAt);
}

SerialFirmware::Reply ToolchangerFirmware::reportOfTurn(SimTime endsAt) {
    // The lambda captures this and reads lastTurnArrived_ when invoked, not at construction, so it
    // sees the value advance sets at the end of the turn.
    return Reply{"", endsAt, false, [this] { return lastTurnArrived_; }};
}

void ToolchangerFirmware::advance(SimTime now) {
    if (!turning_ || now < turning_->endsAt) return;
    const CarouselModel& wheel = machine_.carousel();
    const SimTime end = turning_->endsAt;
    // A homing turn succeeds only if the wheel stands on the sensor at its end time; any other
    // turn must stand exactly at its recorded arriveAt.
    lastTurnArrived_ =
        turning_->homing ? wheel.onHomeSensor(end) : wheel.position(end) == turning_->arriveAt;
    // Zeroing the counter at the sensor makes pocket positions count from home.
    if (turning_->homing && lastTurnArrived_) stepCounter_ = 0;
    // After a position error nobody knows where the pockets are.
    homed_ = (homed_ || turning_->homing) && lastTurnArrived_;
    // Clearing the turn is what lets carousel accept a new command.
    turning_.reset();
}

std::int64_t ToolchangerFirmware::pocketPosition(int pocket) const {
    // Positions taught with settool take precedence over those the carousel model gives.
    const auto taught = taughtPockets_.find(pocket);
    return taught != taughtPockets_.end() ? taught->second
                                          : machine_.carousel().pocketPosition(pocket);
}

}  // namespace vantor::sim
