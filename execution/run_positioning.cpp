// The run loop's positioning moves: each leg one straight move in machine coordinates, checked
// for the operator's interrupt first and skipped once the run is stopped.
#include <algorithm>
#include <cmath>

#include "execution/program_run.h"

namespace vantor {

std::int32_t ProgramRun::machineCounts(int axis, double programPosition) const {
    const auto a = static_cast<std::size_t>(axis);
    const double scale = env_.config().axisScale[a];
    // The preprocessor rounds program positions to counts; the work origin is rounded on its
    // own, so a block streamed from where a move left the axis ends where a move to the same
    // program position would.
    return roundCounts(scale * programPosition) +
           roundCounts(scale * env_.coordinates.workOrigin[a]);
}

double ProgramRun::workPositionOfHomeDistance(int axis, double fromHome) const {
    const auto a = static_cast<std::size_t>(axis);
    const double scale = env_.config().axisScale[a];
    const double machine = env_.coordinates.homeReference[a] + fromHome;
    const double origin = env_.coordinates.workOrigin[a];
    if (scale == 0) return machine - origin;
    const double counts = static_cast<double>(roundCounts(scale * machine)) -
                          static_cast<double>(roundCounts(scale * origin));
    return counts / scale;
}

double ProgramRun::machineUnits(int axis, double programPosition) const {
    const auto a = static_cast<std::size_t>(axis);
    const double scale = env_.config().axisScale[a];
    if (scale == 0) return programPosition + env_.coordinates.workOrigin[a];
    return machineCounts(axis, programPosition) / static_cast<double>(scale);
}

void ProgramRun::leg(double acceleration, double speed, std::optional<double> x,
                     std::optional<double> y, std::optional<double> z, bool checked) {
    if (checked) checkInterrupt();
    if (legSkipped()) return;
    const auto here = [this](std::optional<double> target, int axis) {
        return target ? *target : env_.chips.desiredPosition(axis);
    };
    // A leg stopped by the operator or a fault ends the sequence it belongs to: the next leg
    // would start from somewhere the sequence did not plan (Z still down, an axis short).
    if (!env_.motion.moveXYZAndWait(acceleration, speed, here(x, 0), here(y, 1), here(z, 2)))
        env_.run.stopRequested = true;
}

void ProgramRun::legA(double target, bool checked) {
    if (!env_.axisPresent(3)) return;
    if (checked) checkInterrupt();
    if (legSkipped()) return;
    const MachineConfig& c = env_.config();
    if (!env_.motion.moveAxisAndWait(3, c.rapidAccel[3], c.rapidSpeed[3] / 60, target))
        env_.run.stopRequested = true;
}

void ProgramRun::rapidToProgramPosition() {
    const MachineConfig& c = env_.config();
    const double x = machineUnits(0, programPosition_[0]);
    const double y = machineUnits(1, programPosition_[1]);
    const double z = machineUnits(2, programPosition_[2]);
    const double xyRapid = c.rapidSpeed[0] / 60;
    const double zRapid = c.rapidSpeed[2] / 60;
    // The order of the legs follows where Z is after a pause at this point, not before it.
    checkInterrupt();
    if (z >= env_.chips.desiredPosition(2)) {
        leg(c.rapidAccel[2], zRapid, kHere, kHere, z);
        leg(c.rapidAccel[0], xyRapid, x, y, z);
    } else {
        leg(c.rapidAccel[0], xyRapid, x, y, kHere);
        leg(c.rapidAccel[2], zRapid, x, y, z);
    }
    legA(machineUnits(3, programPosition_[3]));
}

void ProgramRun::feedToProgramPosition(double vel) {
    const MachineConfig& c = env_.config();
    const double x = machineUnits(0, programPosition_[0]);
    const double y = machineUnits(1, programPosition_[1]);
    const double z = machineUnits(2, programPosition_[2]);
    const double zSpeed = std::min(vel, static_cast<double>(c.rapidSpeed[2]) / 60);
    // The order of the legs follows where Z is after a pause at this point, not before it.
    checkInterrupt();
    if (z > env_.chips.desiredPosition(2)) {
        leg(c.rapidAccel[2], zSpeed, kHere, kHere, z);
        leg(c.rapidAccel[0], vel, x, y, z);
    } else {
        leg(c.rapidAccel[0], vel, x, y, kHere);
        leg(c.rapidAccel[2], zSpeed, x, y, z);
    }
    legA(machineUnits(3, programPosition_[3]));
}

void ProgramRun::originPattern() {
    const MachineConfig& c = env_.config();
    const double x = machineUnits(0, 0);
    const double y = machineUnits(1, 0);
    const double z = machineUnits(2, 0);
    // The order of the legs follows where Z is after a pause at this point, not before it.
    checkInterrupt();
    if (env_.chips.desiredPosition(2) > z) {
        leg(c.rapidAccel[0], c.rapidSpeed[0] / 60, x, y, kHere);
        leg(c.rapidAccel[2], c.rapidSpeed[2] / 60, x, y, z);
    } else {
        leg(c.rapidAccel[2], c.rapidSpeed[2] / 60, kHere, kHere, z);
        leg(c.rapidAccel[0], c.rapidSpeed[0] / 60, x, y, z);
    }
    legA(machineUnits(3, 0));
}

void ProgramRun::returnToStreamTarget() {
    const MachineConfig& c = env_.config();
    auto unitsOf = [&](int axis) {
        const double scale = c.axisScale[static_cast<std::size_t>(axis)];
        return scale == 0 ? 0.0 : block_.targets[static_cast<std::size_t>(axis)] / scale;
    };
    const double x = unitsOf(0);
    const double y = unitsOf(1);
    const double xyRapid = c.rapidSpeed[0] / 60;
    const double zRapid = c.rapidSpeed[2] / 60;
    if (!env_.axisPresent(2)) {
        leg(c.rapidAccel[0], xyRapid, x, y, 0, false);
    } else {
        const double z = unitsOf(2);
        if (env_.chips.desiredPosition(2) < z) {
            leg(c.rapidAccel[2], zRapid, env_.chips.desiredPosition(0),
                env_.chips.desiredPosition(1), z, false);
            leg(c.rapidAccel[0], xyRapid, x, y, z, false);
        } else {
            leg(c.rapidAccel[0], xyRapid, x, y, env_.chips.desiredPosition(2), false);
            leg(c.rapidAccel[2], zRapid, x, y, z, false);
        }
    }
    legA(unitsOf(3), false);
}

void ProgramRun::raiseZ(bool relative) {
    const MachineConfig& c = env_.config();
    const double x = env_.chips.desiredPosition(0);
    const double y = env_.chips.desiredPosition(1);
    if (relative) {
        leg(c.rapidAccel[2], c.rapidSpeed[2] / 60, x, y,
            env_.chips.desiredPosition(2) + c.pauseRetractDistance, false);
    } else if (env_.coordinates.homedAxes[2]) {
        leg(c.rapidAccel[2], c.rapidSpeed[2] / 60, x, y, env_.coordinates.homeReference[2], false);
    } else if (!env_.run.stopRequested) {
        // Z that could not be homed may still be down: nothing may move across the part.
        if (machine_->homeAxis(2).failed()) env_.run.stopRequested = true;
    }
}

void ProgramRun::returnToStart() {
    const MachineConfig& c = env_.config();
    env_.log.logEvent("CMRUN: return to start point");
    returningToStart_ = true;
    env_.motion.stopCheckDuringMove = true;
    bool away = false;
    for (int axis : {0, 1, 3})
        if (env_.axisPresent(axis) &&
            std::fabs(env_.chips.desiredPosition(axis) -
                      startPosition_[static_cast<std::size_t>(axis)]) >= 0.1)
            away = true;
    if (away) {
        checkInterrupt();
        if (!env_.run.stopRequested) raiseZ(false);
    }
    leg(c.rapidAccel[0], c.rapidSpeed[0] / 60, startPosition_[0], startPosition_[1], kHere);
    if (c.returnZToStart)
        leg(c.rapidAccel[0], c.rapidSpeed[2] / 60, startPosition_[0], startPosition_[1],
            startPosition_[2]);
    legA(startPosition_[3]);
    env_.motion.stopCheckDuringMove = false;
    returningToStart_ = false;
}

}  // namespace vantor
