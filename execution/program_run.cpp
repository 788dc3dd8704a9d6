/*
 * Runs one part program from its preprocessed files. runProgram resets the run state, opens the op
 * and motion files through readHeaderAndOpen, then reads ops one at a time and hands each to
 * carryOut until the end op or a stop. After each op it takes a requested pause. endRun then logs
 * the outcome, switches things off and writes the plot file. The op handlers share env_.run:
 * skipMode makes them update state without touching the hardware, and stopRequested,
 * pauseRequested and resetRequested are read back by the loop and by endRun.
 */
#include "execution/program_run.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/number_format.h"
#include "execution/current_program.h"
#include "execution/machine_position_moves.h"
#include "execution/progress_bar.h"
#include "platform/supervised_wait.h"
#include "program_files/event_file.h"
#include "program_files/program_files.h"

namespace vantor {

namespace {

constexpr int kTimerControl = 11;
constexpr int kTimerCounter0 = 8;
constexpr int kTimerCounter1 = 9;
constexpr int kCounter0Mode = 0x16;
constexpr int kCounter1Mode = 0x56;
constexpr int kCounter0Count = 37;

// "hh:mm AM": a clock time on the 12-hour clock.
std::string clockTimeText(const CalendarTime& t) {
    // Hour 0 becomes "12:.. AM" and hour 13 becomes "01:.. PM": the modulo maps 0 and 12 to 12.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d %s", hour12, t.minute, t.hour < 12 ? "AM" : "PM");
    return text;
}

std::string autoOrManual(bool automatic) {
    return automatic ? "(auto)" : "(manual)";
}

}  // namespace

bool ProgramRun::operatorInterrupt() {
    AsyncInputState& in = env_.input;
    return in.leftButtonHeld() || in.rightButtonHeld() || in.escapeHeld();
}

bool ProgramRun::pointerOutsideMainWindow() {
    return env_.input.pointerOutsideMainWindow();
}

void ProgramRun::flushMouseMessages() {
    env_.ui.handleEventsWithoutInput();
}

void ProgramRun::waitForInterruptReleased() {
    // Bounded by the operator's hand only: the window keeps painting meanwhile.
    (void)superviseUntil(env_.clock, env_.ui, {.events = WaitEvents::PaintOnly},
                         [this] { return !operatorInterrupt(); });
}

void ProgramRun::setIdleButtons() {
    env_.run.phase = RunPhase::Idle;
    env_.window[ctl::kStartButton].caption = "&Start";
    env_.window[ctl::kStopButton].caption = "Stop";
    env_.window[ctl::kStatusLine2].caption.clear();
    env_.run.statusFlashing = false;
}

void ProgramRun::setRunningButtons() {
    env_.run.phase = RunPhase::Running;
    env_.window[ctl::kStartButton].caption = "Start";
    env_.window[ctl::kStopButton].caption = "Stop";
    env_.run.statusFlashing = false;
}

void ProgramRun::setPausedButtons() {
    env_.run.phase = RunPhase::Paused;
    env_.window[ctl::kStartButton].caption = "Resu&me";
    env_.window[ctl::kStopButton].caption = "Reset";
    ControlState& status = env_.window[ctl::kStatusLine2];
    // Only an empty status, or the loop's own "End time" or "Next tool" text, is replaced by
    // PAUSED, so a message such as "LOAD TOOL 5" from toolChangeOp stays visible through the
    // pause.
    const std::string shown = trimmed(status.caption);
    const std::string upper = upperCase(shown);
    if (shown.empty() || upper.rfind("END TIME", 0) == 0 || upper.rfind("NEXT TOO", 0) == 0)
        status.caption = "PAUSED";
}

void ProgramRun::applyFeedOverride() {
    ControllerBoard& board = env_.board;
    // Only a PCI board takes the timer writes; on any other board the feed override is left
    // unapplied.
    if (!board.pciBoard()) return;
    // Each counter gets its mode on the control register before its count; counter 1's count is
    // the applied divisor rounded to the nearest integer.
    board.writeRegister(kTimerControl, kCounter0Mode);
    board.writeRegister(kTimerCounter0, kCounter0Count);
    board.writeRegister(kTimerControl, kCounter1Mode);
    board.writeRegister(kTimerCounter1, static_cast<int>(std::lround(env_.run.feedDivisorApplied)));
}

void ProgramRun::applyFeedOverrideIfChanged() {
    RunState& run = env_.run;
    const bool changed = run.feedDivisorApplied != run.feedDivisorRequested;
    // The applied value always follows the requested one, but the card is written only when the
    // two differed.
    run.feedDivisorApplied = run.feedDivisorRequested;
    if (changed) applyFeedOverride();
}

bool ProgramRun::readHeaderAndOpen(const std::string& programPath) {
    const std::optional<std::string> base = programBaseName(programPath);
    // False only when the path is not a program name; streams that fail to open are not checked
    // here, and readOpFileHeader then finds no header.
    if (!base) return false;
    const ProgramFileNames names = programFileNames(*base);
    events_ = readEventLines(*base);
    eventsConsumed_ = 0;
    opFile_ = std::ifstream(names.opFile, std::ios::binary);
    motionFile_ = std::ifstream(names.motionDataFile, std::ios::binary);
    std::error_code error;
    const auto length = std::filesystem::file_size(names.motionDataFile, error);
    // An unreadable size leaves the length at 0, so endRun reports 0 % for the run.
    motionFileLength_ = error ? 0 : static_cast<std::int64_t>(length);
    blockOffset_ = 0;
    block_ = StreamBlock{};
    return true;
}

void ProgramRun::runProgram() {
    RunState& run = env_.run;
    const MachineConfig& c = env_.config();
    // Resets the feed override to the divisor the window shows as "100%", so no override carries
    // over from a previous run.
    run.feedDivisorApplied = 89;
    run.feedDivisorRequested = 89;
    env_.window[ctl::kFeedOverrideBar].value = 89;
    env_.window[ctl::kFeedOverridePercent].caption = "100%";
    run.skipMode = false;
    run.skipToPercentArmed = false;
    run.skipToMiscPauseArmed = false;
    run.skipPointReached = false;
    run.resetRequested = false;
    finishedLastRun_ = false;
    // Held mouse buttons and Escape count as an operator interrupt, so the run waits until they
    // are released before it starts.
    waitForInterruptReleased();
    programPath_ = currentProgramPath(env_.run);
    programName_ = currentProgramName(env_.run);
    // Its START line is in the log: a run that never moved still gets its ending line, or the
    // reports count it as open.
    auto notRun = [this] { env_.log.logEvent("ABORT " + programName_ + " |at 0%"); };
    // A controller that is not enabled refuses the run before the stop and pause flags are
    // cleared, and nothing is opened.
    if (env_.motion.ensureControllerEnabled() != EnableCheck::Enabled) {
        notRun();
        return;
    }
    run.stopRequested = false;
    run.pauseRequested = false;

    if (!readHeaderAndOpen(programPath_)) {
        notRun();
        return;
    }
    trace_ = c.plotsEnabled ? std::make_unique<PlotTrace>() : nullptr;
    // The start point is each axis's desired position; program positions are that minus the work
    // origin, so moves are relative to it.
    for (int i = 0; i < 4; ++i) {
        const auto a = static_cast<std::size_t>(i);
        startPosition_[a] = env_.chips.desiredPosition(i);
        programPosition_[a] = startPosition_[a] - env_.coordinates.workOrigin[a];
    }
    const std::optional<OpFileHeader> header = readOpFileHeader(opFile_);
    // Only the low four bits are kept, one for each of the four axes; with no header the mask is 0
    // and the time estimate is empty.
    axisMask_ = header ? static_cast<std::uint8_t>(header->axisMask & 0x0F) : 0;
    remaining_ = header ? RemainingRunTime(opFile_, axisMask_) : RemainingRunTime();
    env_.log.logEvent("CMRUN " + programPath_);
    env_.log.logEvent("filesize " + std::to_string(header ? header->fileSize : 0));
    positionKnown_ = {};
    backlash_ = {c.backlashM1, c.backlashM2, 0, c.backlashM4};
    block_.lastDirection = {};
    timing_ = {};

    // A missing header sets stopRequested through opFileCutShort, so the loop never runs and
    // endRun logs ABORT at 0 %.
    if (!header) opFileCutShort();
    bool ended = !header;
    while (!ended && !stopped()) {
        // The status line is refreshed before each op, so the times shown always count from the op
        // about to run.
        showNextEventTime();
        const Op op = readOp(opFile_);
        remaining_.passed(op);
        // The reader gives an end op at the end of the file too: only one read from the file
        // ends the program; a file that simply stops is damaged.
        if (op.code == OpEndOfProgram && !opFile_) {
            opFileCutShort();
            break;
        }
        carryOut(op);
        ended = op.code == OpEndOfProgram;
        // A pause is taken only between ops, and never once a stop or reset has been requested.
        if (run.pauseRequested && !stopped()) pauseAfterOp();
    }
    endRun();
}

void ProgramRun::opFileCutShort() {
    // Ending here as a finished run would log the part as made and show 100 %.
    env_.log.logEvent("CMRUN: op file ends before its end of program");
    env_.dialogs.showOperatorMessage(
        "The program file of " + programName_ + " ends before its end.\r\nPreprocess it again.",
        MessageLevel::Notice);
    // Setting stopRequested both ends the loop and makes endRun log ABORT and turn the spindle
    // off.
    env_.run.stopRequested = true;
}

void ProgramRun::showNextEventTime() {
    const NextToolChange next = remaining_.nextToolChange();
    const CalendarTime now = env_.clock.localTime();
    ControlState& status = env_.window[ctl::kStatusLine2];
    // A pending tool change wins over the end time: the status shows the clock time of the next
    // change, and the end time only after the last one.
    if (next.tool != 0) {
        status.caption = "Next tool: " + clockTimeText(addSeconds(now, next.seconds));
    } else {
        status.caption = "End time: " + clockTimeText(addSeconds(now, remaining_.secondsToEnd()));
    }
    status.foreground = kBlack;
}

void ProgramRun::carryOut(const Op& op) {
    switch (op.code) {
        case OpSpindle:
            spindleOp(op.value);
            break;
        case OpOutputs:
            outputsOp(op.value);
            break;
        case OpToolChange:
            toolChangeOp(op.value);
            break;
        case OpMiscPause:
            // In skip mode a misc pause never pauses; it only ends a skip armed to stop at the
            // next misc pause. Outside skip mode it asks the loop to pause after this op.
            if (env_.run.skipMode) {
                if (env_.run.skipToMiscPauseArmed) {
                    env_.run.skipPointReached = true;
                    env_.run.skipToMiscPauseArmed = false;
                }
            } else {
                env_.run.pauseRequested = true;
            }
            env_.log.logEvent("CMRUN: misc pause");
            break;
        case OpDwell:
            dwellOp(op.value);
            break;
        case OpContinuousBlock:
            continuousBlock(op.value);
            break;
        case OpSpindleRpm:
            spindleRpmOp(op.value);
            break;
        case OpNonContinuousMove:
            nonContinuousMoveOp(op.move);
            break;
        case OpEndOfProgram:
            env_.log.logEvent("CMRUN: eof");
            break;
    }
}

void ProgramRun::spindleOp(int value) {
    RunState& run = env_.run;
    SpindleCoolantState& s = env_.io.spindleCoolant;
    // Values above 1 are ignored. Only spindle mode 2 acts on 0 and 1, but the interrupt check
    // runs for any value of 0 or 1, whatever the mode.
    if (value > 1) return;
    if (env_.config().spindle.mode == 2) {
        if (value == 1) {
            s.programSpindleOn = true;
            // Turning on with no speed set uses the configured rpm; a speed set earlier by
            // spindleRpmOp is kept.
            if (s.currentSpindleRpm == 0) s.currentSpindleRpm = env_.config().spindle.rpm;
            if (!run.skipMode) env_.io.setSpindleSpeed(s.currentSpindleRpm, false);
            env_.log.logEvent("CMRUN: spindle on");
        } else {
            s.programSpindleOn = false;
            if (!run.skipMode) env_.io.spindleOff(false);
            env_.log.logEvent("CMRUN: spindle off");
        }
    }
    checkInterrupt();
}

std::uint8_t ProgramRun::protectionMask() const {
    // Bits cleared here are the program's to switch: the toolchanger's outputs (1..3) never,
    // coolant (bit 0) only when the coolant option is AUTO.
    std::uint8_t mask = 0xFF;
    // Bits 1 to 3 are cleared when a toolchanger is present, and bit 0 is cleared when coolant is
    // not on AUTO.
    if (env_.config().toolchangerPresent) mask = 0xF1;
    if (!env_.io.spindleCoolant.coolantAuto) mask &= 0xFE;
    return mask;
}

void ProgramRun::outputsOp(int value) {
    const std::uint8_t mask = protectionMask();
    // Set mask bits come from the program and cleared ones keep the board's current outputs. With
    // mask 0xF1, board 0x0E and value 0x01: (0x0E & 0x0E) | (0x01 & 0xF1) = 0x0F.
    const auto outputs = static_cast<std::uint8_t>((env_.board.toolOutputs() & ~mask) |
                                                   (static_cast<std::uint8_t>(value) & mask));
    SpindleCoolantState& s = env_.io.spindleCoolant;
    s.programCoolantOn = (outputs & 1) != 0;
    env_.log.logEvent("CMRUN: outputs " + std::to_string(outputs));
    if (env_.run.skipMode) {
        // Skipped ops still set the state the run goes on from, as the stream's event marks
        // do; only the port is left alone.
        env_.board.setToolOutputsShadow(outputs);
        return;
    }
    env_.board.setToolOutputs(outputs);
    // The coolant relay is switched here only while axis 0's kp is below 300 and coolant is on
    // AUTO; otherwise only the port bit changes.
    if (env_.config().servoGains[0].kp < 300 && s.coolantAuto) {
        if ((outputs & 1) != 0) {
            env_.io.coolantOn();
        } else {
            env_.io.coolantOff();
        }
    }
}

void ProgramRun::toolChangeOp(int tool) {
    if (!env_.run.skipMode) {
        const MachineConfig& c = env_.config();
        const int current = env_.tools.currentTool();
        // The table is indexed by tool number; entry 0 is the empty chuck.
        auto automatic = [&c](int t) {
            // A tool number outside the table counts as manual rather than being read out of
            // range.
            return t >= 0 && t < static_cast<int>(c.tools.size()) &&
                   c.tools[static_cast<std::size_t>(t)].autoChange;
        };
        const std::string change = "toolchange from " + std::to_string(current) + " " +
                                   autoOrManual(automatic(current)) + " to " +
                                   std::to_string(tool) + " " + autoOrManual(automatic(tool));
        // One automatic side, or any toolchanger, sends the change to the machine; a failed change
        // stops the run.
        if (automatic(current) || automatic(tool) || c.toolchangerPresent) {
            env_.log.logEvent("CMRUN: auto " + change);
            if (machine_->changeTool(tool, false).failed()) {
                env_.run.stopRequested = true;
                env_.log.logEvent("CMRUN: gettool failed");
            }
        } else {
            env_.log.logEvent("CMRUN: manual " + change);
            // Unloading to tool 0 never pauses; a manual load pauses after this op only when the
            // configuration asks for it.
            if (c.pauseForManualChange && tool != 0) {
                env_.log.logEvent("CMRUN: pausing for toolchange");
                env_.run.pauseRequested = true;
                env_.window[ctl::kStatusLine2].caption = "LOAD TOOL " + std::to_string(tool);
                env_.dialogs.refocusMainWindow();
            }
            // In every manual change the tool is recorded as loaded and the spindle is turned off,
            // paused or not.
            env_.tools.setCurrentTool(tool);
            env_.io.spindleOff(false);
        }
    }
    checkInterrupt();
}

void ProgramRun::dwellOp(int value) {
    // In skip mode a dwell is dropped without even a log line.
    if (env_.run.skipMode) return;
    env_.log.logEvent("CMRUN: dwell " + std::to_string(value));
    ControlState& status = env_.window[ctl::kStatusLine2];
    // The status text is saved so the Dwell caption does not replace it after the wait.
    const std::string saved = status.caption;
    status.caption = "Dwell";
    env_.ui.repaintMainWindow();
    pauseFor(env_.clock, dwellSeconds(value));
    status.caption = saved;
}

void ProgramRun::spindleRpmOp(int value) {
    // Logged in every spindle mode, before the mode check returns.
    env_.log.logEvent("CMRUN: spindle rpm " + std::to_string(value));
    // Values 0 and 1 mean spindle stopped: rpm becomes 0, yet programSpindleOn is still set to
    // true.
    const int rpm = value < 2 ? 0 : value;
    if (env_.config().spindle.mode != 2) return;
    SpindleCoolantState& s = env_.io.spindleCoolant;
    s.currentSpindleRpm = rpm;
    s.programSpindleOn = true;
    if (!env_.run.skipMode) env_.io.setSpindleSpeed(rpm, false);
    env_.log.logEvent("CMRUN: auto spindle, speed changed");
}

bool ProgramRun::machinePositionReachable(const NonContinuousMove& move) {
    // Only the axes this move names are checked against the unhomed ones; a move to machine
    // position on other axes goes ahead.
    const std::uint8_t unhomed = move.axes() & unhomedProgramAxes(env_.coordinates, env_.config());
    if (unhomed == 0) return true;
    // Start found every axis homed; one lost its home since (limits released in a pause).
    env_.log.logEvent("CMRUN: machine position needs homed axes");
    env_.run.stopRequested = true;
    env_.dialogs.showOperatorMessage(
        machinePositionRefusal(programName_, move.machineMoveLine(), unhomed),
        MessageLevel::Notice);
    return false;
}

void ProgramRun::nonContinuousMoveOp(const NonContinuousMove& move) {
    if (move.toMachinePosition() && !machinePositionReachable(move)) return;
    // The machine first rapids back to where the program left it, in case the operator jogged
    // during a pause. The stop check inside that move is on only while it runs.
    if (!env_.run.skipMode && !stopped()) {
        env_.motion.stopCheckDuringMove = true;
        rapidToProgramPosition();
        env_.motion.stopCheckDuringMove = false;
    }
    // Program positions are re-read from the desired positions after the rapid, so an interrupted
    // rapid leaves them at where the axes really are.
    for (int i = 0; i < 4; ++i)
        if (env_.axisPresent(i))
            programPosition_[static_cast<std::size_t>(i)] =
                env_.chips.desiredPosition(i) -
                env_.coordinates.workOrigin[static_cast<std::size_t>(i)];
    env_.log.logEvent("CMRUN: noncm move which=" + std::to_string(move.which) +
                      " endp=" + formatShortest(move.endp[0]) + "," + formatShortest(move.endp[1]) +
                      "," + formatShortest(move.endp[2]) + "," + formatShortest(move.endp[3]));
    // A machine position is the named axis' distance from its home reference.
    auto set = [this, &move](int axis, double value) {
        if (move.toMachinePosition()) value = workPositionOfHomeDistance(axis, value);
        programPosition_[static_cast<std::size_t>(axis)] = value;
        positionKnown_[static_cast<std::size_t>(axis)] = true;
    };
    if (!env_.config().swapXY) {
        if ((move.which & 1) != 0) set(0, move.endp[0]);
        if ((move.which & 2) != 0) set(1, move.endp[1]);
    } else {
        if ((move.which & 1) != 0) set(1, move.endp[0]);
        if ((move.which & 2) != 0) set(0, -move.endp[1]);
    }
    if ((move.which & 4) != 0) set(2, move.endp[2]);
    if ((move.which & 8) != 0) set(3, move.endp[3]);
    // Axes the move does not name keep the positions just re-read, so the feed moves only the
    // named ones.
    feedToProgramPosition(move.vel);
}

void ProgramRun::endRun() {
    RunState& run = env_.run;
    waitForInterruptReleased();
    flushMouseMessages();
    setIdleButtons();
    double percent = 0;
    // With an empty or unsized motion file the percent stays 0. Otherwise it is floored, so 0.999
    // shows 99 and only a full stream shows 100.
    if (motionFileLength_ >= 1) percent = std::floor(progress() * 100);
    if (percent < 0) percent = 0;
    run.lastRunPercent = percent;
    opFile_.close();
    motionFile_.close();
    const bool stoppedRun = run.stopRequested;
    const bool resetRun = run.resetRequested;
    // A run that was stopped, by whatever asked for it, ends with the spindle off, as the Stop
    // button leaves it: a failed tool change or a damaged file must not leave a tool turning.
    if (stoppedRun && env_.io.spindleIsOn()) env_.io.spindleOff(true);
    // Nor coolant running, nor an output the program switched on.
    if (stoppedRun || resetRun) env_.io.programOutputsOff();
    // The short wait comes after outputs are switched off, before the outcome is logged.
    if (stoppedRun || resetRun) pauseFor(env_.clock, 0.1);
    // The verdict is logged before the way back to the start point: the run is over, and an
    // exit on the way back (the window closed, SIGTERM) would leave it without its line.
    const std::string percentText = formatShortest(percent);
    if (stoppedRun) {
        env_.log.logEvent("ABORT " + programName_ + " |at " + percentText + "%");
    } else if (resetRun) {
        env_.log.logEvent("RESET " + programName_ + " |at " + percentText + "%");
    } else {
        env_.log.logEvent("END   " + programName_);
        finishedLastRun_ = true;
    }
    // A reset run still returns to the start point; only a stop does not.
    if (env_.config().returnToStartAfterRun && !run.stopRequested) returnToStart();
    // The progress shown ends at full for a finished run and at 0 for a stopped or reset one,
    // whatever lastRunPercent holds.
    showpercent(env_.window, run, stoppedRun || resetRun ? 0 : 1);
    // The plot file is written for stopped and reset runs too, whenever plots were on at the
    // start.
    if (trace_) {
        ControlState& status = env_.window[ctl::kStatusLine2];
        status.caption = "Writing points file...";
        env_.ui.repaintMainWindow();
        const MachineConfig& c = env_.config();
        const Outcome written =
            writePlotFile(programPath_, *trace_, c.axisScale[0], c.axisScale[1]);
        if (written.failed()) env_.log.logEvent("plot file not written: " + written.reason());
        status.caption.clear();
    }
}

}  // namespace vantor
