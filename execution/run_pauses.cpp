// The four pauses of a run. Each waits in a loop that handles window events (Resume, Reset,
// Skip, jogging, the spindle and coolant options act there) and polls the remote start input.
#include "execution/program_run.h"
#include "platform/supervised_wait.h"

namespace vantor {

namespace {

// Panels the operator may use while a run waits; their previous state comes back afterwards.
class PanelsOpen {
  public:
    PanelsOpen(MainWindowModel& window, bool spindleToo)
        : window_(window),
          jog_(window[ctl::kJogPanel].enabled),
          spindle_(window[ctl::kSpindleCoolantPanel].enabled),
          spindleToo_(spindleToo) {
        window_[ctl::kJogPanel].enabled = true;
        if (spindleToo_) window_[ctl::kSpindleCoolantPanel].enabled = true;
    }
    ~PanelsOpen() {
        window_[ctl::kJogPanel].enabled = jog_;
        if (spindleToo_) window_[ctl::kSpindleCoolantPanel].enabled = spindle_;
    }
    PanelsOpen(const PanelsOpen&) = delete;
    PanelsOpen& operator=(const PanelsOpen&) = delete;

  private:
    MainWindowModel& window_;
    bool jog_;
    bool spindle_;
    bool spindleToo_;
};

// The status line as it was before the pause, put back when the pause ends.
class StatusKept {
  public:
    explicit StatusKept(ControlState& status) : status_(status), saved_(status.caption) {}
    ~StatusKept() { status_.caption = saved_; }
    StatusKept(const StatusKept&) = delete;
    StatusKept& operator=(const StatusKept&) = delete;

  private:
    ControlState& status_;
    std::string saved_;
};

}  // namespace

void ProgramRun::checkInterrupt() {
    if (env_.io.remoteStopPressed() || pointerOutsideMainWindow() || operatorInterrupt())
        waitWhilePaused();
}

bool ProgramRun::waitForResume(int pause, bool endOnStop) {
    RunState& run = env_.run;
    for (;;) {
        setPausedButtons();
        run.resetRequested = false;
        // Resume, Reset and Stop reach the run through the events (the buttons) and the remote
        // box's start input. The operator may leave a pause open for minutes: the window's
        // events are handled at the pace of its own timers, not after every poll of the card.
        (void)superviseUntil(env_.clock, env_.ui,
                             {.stop = [&] { return endOnStop && run.stopRequested; },
                              .eventIntervalSeconds = kOperatorWaitEventSeconds},
                             [&] {
                                 if (env_.io.remoteStartPressed()) run.pauseRequested = false;
                                 return !run.pauseRequested || run.resetRequested;
                             });
        if (run.resetRequested) {
            const MessageAnswer answer = env_.dialogs.showOperatorMessage(
                "Are you sure you want to\r\nrewind the program?", MessageLevel::Question);
            if (answer == MessageAnswer::Yes) {
                env_.log.logEvent("CMRUN: rewind after pauseflag " + std::to_string(pause));
                return false;
            }
            continue;  // the pause goes on
        }
        const bool resumed = !(endOnStop && run.stopRequested);
        if (resumed) env_.log.logEvent("CMRUN: unpaused " + std::to_string(pause));
        return resumed;
    }
}

void ProgramRun::waitWhilePaused() {
    RunState& run = env_.run;
    StatusKept status(env_.window[ctl::kStatusLine2]);
    run.pauseRequested = true;
    {
        PanelsOpen panels(env_.window, true);
        if (waitForResume(0, false)) {
            setRunningButtons();
            run.pauseRequested = false;
        }
    }
    run.statusFlashing = false;
}

void ProgramRun::pauseBeforeBlock() {
    RunState& run = env_.run;
    StatusKept status(env_.window[ctl::kStatusLine2]);
    flushMouseMessages();
    env_.log.logEvent("CMRUN: pauseflag 1");
    run.pauseRequested = true;
    {
        PanelsOpen panels(env_.window, true);
        (void)waitForResume(1, false);
    }
    setRunningButtons();
    run.pauseRequested = false;
    run.statusFlashing = false;
}

void ProgramRun::followOriginMovedInPause(const std::array<double, 4>& before) {
    const MachineConfig& c = env_.config();
    for (int axis = 0; axis < 4; ++axis) {
        const auto a = static_cast<std::size_t>(axis);
        if ((axisMask_ & (1u << axis)) == 0 || !env_.axisPresent(axis)) continue;
        // Rounded as machineCounts rounds the origin, so the stream and the moves still meet on
        // the same count.
        block_.targets[a] += roundCounts(c.axisScale[a] * env_.coordinates.workOrigin[a]) -
                             roundCounts(c.axisScale[a] * before[a]);
    }
}

void ProgramRun::pauseInBlock() {
    RunState& run = env_.run;
    SpindleCoolantState& s = env_.io.spindleCoolant;
    const MachineConfig& c = env_.config();
    bool resumed = false;
    bool wasSkipping = false;
    // A touch-off or a tool change in the pause moves the work origin; the block's targets are
    // machine counts of the old one.
    const std::array<double, 4> originAtPause = env_.coordinates.workOrigin;
    {
        StatusKept status(env_.window[ctl::kStatusLine2]);
        env_.log.logEvent("CMRUN: pauseflag 2");
        flushMouseMessages();
        waitForInterruptReleased();
        env_.motion.setMotionPriority(false);
        wasSkipping = run.skipMode;
        PanelsOpen panels(env_.window, true);
        resumed = waitForResume(2, false);
    }
    if (run.skipPointReached) {
        run.skipMode = false;
        run.skipPointReached = false;
    }
    if (run.resetRequested) run.stopRequested = false;
    followOriginMovedInPause(originAtPause);
    if (resumed) {
        env_.motion.setMotionPriority(true);
        setRunningButtons();
        run.pauseRequested = false;
    }
    if (stopped()) {
        env_.io.spindleOff(true);
        run.pauseRequested = false;
    } else if (!run.skipMode) {
        if (c.spindle.mode == 2 && s.programSpindleOn) {
            env_.io.setSpindleSpeed(s.currentSpindleRpm, false);
        } else if (s.programSpindleOn) {
            env_.io.spindleOn(false);
        }
        if (c.cycleCoolantOnPause && s.programCoolantOn) env_.io.coolantOn();
    }
    if (!stopped()) {
        env_.motion.stopCheckDuringMove = true;
        if (wasSkipping && !run.skipMode) {
            checkInterrupt();
            if (!run.stopRequested) raiseZ(false);
        }
        if (!run.skipMode) returnToStreamTarget();
        env_.motion.stopCheckDuringMove = false;
    }
    if (!stopped()) applyFeedOverrideIfChanged();
    waitForInterruptReleased();
    if (!stopped()) {
        setRunningButtons();
        env_.motion.setMotionPriority(true);
        prepareChipsForStreaming();
        tickPeriod_ = run.feedDivisorApplied / 89.0 / 600.0;
        lastTick_ = -1;
        rampStream(false);
    }
}

void ProgramRun::pauseAfterOp() {
    RunState& run = env_.run;
    bool stoppedOrReset = false;
    {
        StatusKept status(env_.window[ctl::kStatusLine2]);
        flushMouseMessages();
        waitForInterruptReleased();
        env_.log.logEvent("CMRUN: pauseflag 3");
        run.statusFlashing = true;
        PanelsOpen panels(env_.window, false);
        (void)waitForResume(3, true);
        stoppedOrReset = stopped();
    }
    run.statusFlashing = false;
    if (stoppedOrReset) {
        env_.io.spindleOff(true);
        run.pauseRequested = false;
        return;
    }
    (void)superviseUntil(env_.clock, env_.ui, {.events = WaitEvents::PaintOnly},
                         [this] { return !env_.input.leftButtonHeld(); });
    setRunningButtons();
    prepareChipsForStreaming();
}

}  // namespace vantor
