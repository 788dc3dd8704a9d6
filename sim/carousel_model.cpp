/*
 * Models the carousel's turns in closed form. turn() records the start position, the signed
 * distance and the start time, and position() works out the steps made from the elapsed time
 * through a trapezoid profile. Pocket and home-sensor queries wrap that unbounded step count into
 * one turn. Pocket contents come from the tool list. save and restore persist the resting step
 * count and the pockets, and restore rejects tool numbers the description does not know.
 */
#include "sim/carousel_model.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/state_record.h"

namespace vantor::sim {

namespace {

// A trapezoid of `distance` steps (not negative): up to `speed`, accelerating and braking at
// `acceleration`; a triangle when the distance is too short to reach the speed.
struct Trapezoid {
    double distance;
    double speed;
    double acceleration;

    // Both full ramps together cover speed * full steps. For example, with speed 1000 and
    // acceleration 2000, a full ramp takes 0.5 s and both ramps need 500 steps. A 200-step move
    // never reaches full speed, and each ramp lasts sqrt(200 / 2000) = 0.316 s.
    double rampTime() const {
        const double full = speed / acceleration;
        return distance >= speed * full ? full : std::sqrt(distance / acceleration);
    }
    double duration() const {
        const double ramp = rampTime();
        // The two ramps cover acceleration * ramp^2 together, and the rest is cruised; in the
        // triangle case nothing is cruised. With 1500 steps at speed 1000 and acceleration 2000,
        // the ramps cover 500 steps and the cruise covers 1000 steps in 1 s, for 2 s in all.
        const double cruise = distance - acceleration * ramp * ramp;
        return 2 * ramp + cruise / speed;
    }
    double travelled(double t) const {
        const double ramp = rampTime();
        const double total = duration();
        t = std::clamp(t, 0.0, total);
        // The braking phase is measured back from the end, so the curve reaches exactly `distance`
        // at `total`.
        if (t <= ramp) return acceleration * t * t / 2;
        if (t >= total - ramp) return distance - acceleration * (total - t) * (total - t) / 2;
        return acceleration * ramp * ramp / 2 + acceleration * ramp * (t - ramp);
    }
};

// C++'s % keeps the sign of the dividend, so negatives are shifted up into [0, turn). For example,
// -50 with a turn of 1000 gives 950.
std::int64_t wrapped(std::int64_t steps, std::int64_t turn) {
    const std::int64_t r = steps % turn;
    return r < 0 ? r + turn : r;
}

}  // namespace

CarouselModel::CarouselModel(const CarouselDescription& description,
                             const std::vector<ToolDescription>& tools, int toolInChuck)
    : description_(description) {
    turn_.from = description_.start;
    for (const ToolDescription& tool : tools)
        knownTools_.insert(tool.number);
    // Pockets are listed, as empty, only on a present carousel. A tool already in the chuck is not
    // placed in its pocket.
    for (int pocket = 1; pocket <= description_.pockets && description_.present; ++pocket)
        pocketContents_[pocket] = 0;
    for (const ToolDescription& tool : tools)
        if (tool.pocket != 0 && tool.number != toolInChuck)
            pocketContents_[tool.pocket] = tool.number;
}

std::int64_t CarouselModel::pocketPosition(int pocket) const {
    // With 8 pockets and 800 steps per turn, pocket 3 stands at 200 steps.
    return (pocket - 1) * description_.stepsPerTurn / description_.pockets;
}

SimTime CarouselModel::turn(std::int64_t steps, double speed, double acceleration, SimTime now) {
    const Trapezoid profile{std::abs(static_cast<double>(steps)), speed, acceleration};
    const SimTime endsAt = now + fromSeconds(profile.duration());
    // A new turn replaces any turn in progress and starts from the wheel's current interpolated
    // position. A jammed wheel gets zero distance and ends at once, yet the caller still receives
    // the end time the motor would need.
    turn_ =
        Turn{position(now), jammed_ ? 0.0 : static_cast<double>(steps), speed, acceleration, now};
    turnEndsAt_ = jammed_ ? now : endsAt;
    return endsAt;
}

double CarouselModel::travelled(const Turn& turn, SimTime now) const {
    const Trapezoid profile{std::abs(turn.distance), turn.speed, turn.acceleration};
    // Elapsed time is clamped to the profile's duration, so after the end the full distance is
    // returned.
    const double along = profile.travelled(toSeconds(now - turn.start));
    return turn.distance < 0 ? -along : along;
}

std::int64_t CarouselModel::position(SimTime now) const {
    // This covers jammed and restored wheels, which hold zero distance.
    if (turn_.distance == 0) return turn_.from;
    return turn_.from + static_cast<std::int64_t>(std::llround(travelled(turn_, now)));
}

std::int64_t CarouselModel::stepsToHomeSensor(SimTime now) const {
    // At position 1250 with 1000 steps per turn, this gives wrapped(-1250) = 750 steps forward to
    // reach 2000.
    return wrapped(-position(now), description_.stepsPerTurn);
}

int CarouselModel::pocketAtStation(SimTime now) const {
    if (!present() || turning(now)) return 0;
    const std::int64_t angle = wrapped(position(now), description_.stepsPerTurn);
    // A pocket counts only when it matches exactly; any offset reads as 0.
    for (int pocket = 1; pocket <= description_.pockets; ++pocket)
        if (pocketPosition(pocket) == angle) return pocket;
    return 0;
}

bool CarouselModel::noseAtStation(Vec3 nose, double tolerance) const {
    if (!present() || !description_.station) return false;
    const Vec3& s = *description_.station;
    return std::abs(nose.x - s.x) <= tolerance && std::abs(nose.y - s.y) <= tolerance &&
           std::abs(nose.z - s.z) <= tolerance;
}

int CarouselModel::toolInPocket(int pocket) const {
    const auto found = pocketContents_.find(pocket);
    return found == pocketContents_.end() ? 0 : found->second;
}

void CarouselModel::setJammed(bool jammed, SimTime now) {
    if (jammed && !jammed_) {
        // A jam freezes the wheel at its current interpolated position. Clearing the jam later
        // does not resume the old turn.
        turn_ = Turn{position(now), 0, 1, 1, now};
        turnEndsAt_ = now;
    }
    jammed_ = jammed;
}

void CarouselModel::save(StateRecord& record) const {
    if (!present()) return;
    // Saved at rest: a wheel still turning is taken to have arrived (the motor makes its steps).
    record.put("carousel.steps", turn_.from + static_cast<std::int64_t>(turn_.distance));
    for (const auto& [pocket, tool] : pocketContents_)
        record.put("pocket" + std::to_string(pocket) + ".tool", std::int64_t{tool});
}

void CarouselModel::restore(const StateRecord& record) {
    if (!present()) return;
    // The wheel counts its steps on without wrapping, but never as far as a double stops being
    // exact (the turns are computed in doubles).
    constexpr std::int64_t kStepLimit = std::int64_t{1} << 52;
    // The wheel comes back at rest with no turn pending, whatever it was doing when saved.
    turn_ = Turn{record.integer("carousel.steps", -kStepLimit, kStepLimit), 0, 1, 1, 0};
    turnEndsAt_ = 0;
    // Only pockets that the description created are read back, so extra keys in the record are
    // ignored.
    for (auto& [pocket, tool] : pocketContents_) {
        const std::string key = "pocket" + std::to_string(pocket) + ".tool";
        const std::int64_t saved = record.integer(key, 0, 100);
        if (saved != 0 && knownTools_.count(saved) == 0)
            throw record.error(key, "the machine file has no tool " + std::to_string(saved));
        tool = static_cast<int>(saved);
    }
}

}  // namespace vantor::sim
