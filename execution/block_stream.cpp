// The continuous block: read whole, then streamed tick by tick through dopts, paced by the
// card's interval timer. In the program the ticks run on a thread of their own while the
// window's thread paints and polls the operator's gestures; in tests, and for a skip that sends
// nothing, they run on the window's thread with a short paint-only pass between ticks. Either
// way the operator is heard through polled state only.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/number_format.h"
#include "execution/program_run.h"
#include "execution/progress_bar.h"
#include "program_files/event_file.h"

namespace vantor {

namespace {
constexpr std::size_t kReadChunk = 8192;
constexpr double kChipLimit = 1073741808.0;
// About a tenth of a second of reading on a slow disk.
constexpr std::int32_t kShowBufferingBytes = 1 << 20;
}  // namespace

double ProgramRun::progress() const {
    return progressAt(block_.index);
}

double ProgramRun::progressAt(std::size_t blockIndex) const {
    if (motionFileLength_ < 1) return 0;
    return static_cast<double>(blockOffset_ + 1 + static_cast<std::int64_t>(blockIndex) + 1) /
           static_cast<double>(motionFileLength_);
}

bool ProgramRun::readBlock(std::int32_t size) {
    block_.bytes.assign(static_cast<std::size_t>(std::max(size, 0)), 0);
    block_.index = 0;
    std::size_t read = 0;
    while (read < block_.bytes.size()) {
        const std::size_t chunk = std::min(kReadChunk, block_.bytes.size() - read);
        motionFile_.read(reinterpret_cast<char*>(block_.bytes.data() + read),
                         static_cast<std::streamsize>(chunk));
        const auto got = static_cast<std::size_t>(motionFile_.gcount());
        read += got;
        if (got < chunk) break;
    }
    return read == block_.bytes.size();
}

void ProgramRun::prepareChipsForStreaming() {
    if (env_.run.stopRequested || env_.board.demoMode()) return;
    for (int axis = 0; axis < 4; ++axis) {
        if ((axisMask_ & (1u << axis)) == 0 || !env_.axisPresent(axis)) continue;
        // A fault here has been reported; the stream reads the card's fault from its first
        // tick and stops the run should it remain.
        (void)env_.motion.moveAxisAndWait(
            axis, kChipLimit / std::fabs(env_.chips.accelerationFactor(axis)),
            kChipLimit / std::fabs(env_.chips.velocityFactor(axis)),
            env_.chips.desiredPosition(axis));
    }
}

void ProgramRun::continuousBlock(std::int32_t size) {
    RunState& run = env_.run;
    env_.log.logEvent("CMRUN: CM move");
    if (!stopped() && (env_.io.remoteStopPressed() || pointerOutsideMainWindow() ||
                       operatorInterrupt() || run.pauseRequested))
        pauseBeforeBlock();
    if (!stopped()) {
        env_.motion.stopCheckDuringMove = true;
        bool unknown = false;
        for (int axis = 0; axis < 4; ++axis) {
            if (!env_.axisPresent(axis)) continue;
            if (axis == 3 && env_.config().rotaryAxis[3]) continue;
            if (!positionKnown_[static_cast<std::size_t>(axis)]) unknown = true;
        }
        if (unknown) {
            env_.log.logEvent("CMRUN: needrapidfirst");
            originPattern();
            if (!run.stopRequested) {
                positionKnown_ = {true, true, true, true};
                programPosition_ = {};
            }
        }
        env_.motion.stopCheckDuringMove = false;
    }
    blockOffset_ = static_cast<std::int64_t>(motionFile_.tellg());
    if (blockOffset_ < 0) blockOffset_ = motionFileLength_;
    const std::int64_t blockBytes = std::max(size, 0);
    if (!stopped()) {
        ControlState& status = env_.window[ctl::kStatusLine2];
        const std::string saved = status.caption;
        // Only a block long enough to keep the operator waiting says so: a repaint of the whole
        // window for every short plunge of a drilling job costs more than reading it.
        if (size > kShowBufferingBytes) {
            status.caption = "Buffering";
            env_.ui.repaintMainWindow();
        }
        if (!readBlock(size)) {
            // Streaming the rest as no motion would leave the part uncut and call it finished.
            env_.log.logEvent("CMRUN: motion data file ends inside a block");
            env_.dialogs.showOperatorMessage("The motion data of " + programName_ +
                                                 " ends inside a block.\r\nPreprocess it again.",
                                             MessageLevel::Notice);
            run.stopRequested = true;
        }
        status.caption = saved;
    } else {
        block_.bytes.clear();
        block_.index = 0;
    }
    if (!run.skipMode && !stopped()) {
        env_.motion.stopCheckDuringMove = true;
        rapidToProgramPosition();
        env_.motion.stopCheckDuringMove = false;
    }
    applyFeedOverride();
    if (!stopped()) env_.driver.setupchips(axisMask_, 0, 2, 4, 6, 8);
    block_.axisMask = axisMask_;
    if (!stopped()) {
        for (int axis = 0; axis < 4; ++axis) {
            if ((axisMask_ & (1u << axis)) == 0) continue;
            const auto a = static_cast<std::size_t>(axis);
            block_.targets[a] = run.skipMode ? machineCounts(axis, programPosition_[a])
                                             : env_.chips.readDesiredPositionCounts(axis);
        }
        prepareChipsForStreaming();
        env_.motion.setMotionPriority(true);
    }
    if (!stopped() && !env_.board.demoMode() && !block_.bytes.empty()) streamTicks();
    env_.motion.setMotionPriority(false);
    // A stopped or reset run ends here: the progress stays where the stream stopped.
    if (stopped()) return;
    const MachineConfig& c = env_.config();
    for (int axis = 0; axis < 4; ++axis) {
        const auto a = static_cast<std::size_t>(axis);
        if (run.skipMode) {
            if (env_.axisPresent(axis))
                programPosition_[a] = block_.targets[a] / static_cast<double>(c.axisScale[a]) -
                                      env_.coordinates.workOrigin[a];
        } else {
            programPosition_[a] = env_.chips.desiredPosition(axis) - env_.coordinates.workOrigin[a];
        }
    }
    // The next block follows this one in the file, whatever was streamed of it.
    motionFile_.clear();
    motionFile_.seekg(blockOffset_ + blockBytes);
    blockOffset_ += blockBytes;
    block_.bytes.clear();
    block_.index = 0;
}

void ProgramRun::streamTicks() {
    lastTick_ = -1;
    lastTraced_.reset();
    tickPeriod_ = env_.run.feedDivisorApplied / 89.0 / 600.0;
    do {
        // A skip sends nothing to the card: it has no ticks to keep.
        const bool ownThread = env_.streamThread != nullptr && !env_.run.skipMode;
        if (!(ownThread ? ticksOnStreamThread() : oneTick())) break;
    } while (block_.moreTicks() && !stopped());
}

std::uint32_t ProgramRun::sendTick() {
    const auto& t = block_.targets;
    const auto status =
        static_cast<std::uint32_t>(env_.driver.dopts(t[0], t[1], t[2], t[3])) & kStatusMask;
    noteTickTime();
    traceTick();
    return status;
}

void ProgramRun::traceTick() {
    if (!trace_) return;
    const auto& t = block_.targets;
    const PlotTracePoint point{t[0], t[1], env_.chips.readRealPositionCounts(0),
                               env_.chips.readRealPositionCounts(1)};
    trace_->record(point);
    if (lastTraced_)
        timing_.worstFollowingErrorCounts =
            std::max({timing_.worstFollowingErrorCounts,
                      std::abs(std::int64_t{lastTraced_->commandedX} - point.actualX),
                      std::abs(std::int64_t{lastTraced_->commandedY} - point.actualY)});
    lastTraced_ = point;
}

ProgramRun::TickRunEnd ProgramRun::tickRun() {
    StreamThread& thread = *env_.streamThread;
    for (;;) {
        if (thread.stopRequested()) return TickRunEnd::Stopped;
        atRest_ = decodeTick(block_, &backlash_, [this] { onEventMark(); });
        if (streamFaulted(sendTick())) return TickRunEnd::Fault;
        {
            const std::lock_guard lock(publishedMutex_);
            published_.targets = block_.targets;
            published_.index = block_.index;
        }
        if (env_.io.remoteStopPressed() || interruptSeen_.load(std::memory_order_relaxed))
            return TickRunEnd::Interrupt;
        if (atRest_ && feedChangeSeen_.load(std::memory_order_relaxed)) return TickRunEnd::AtRest;
        if (!block_.moreTicks()) return TickRunEnd::BlockEnd;
    }
}

void ProgramRun::betweenTicksOnWindowThread(double& lastPaint) {
    RunState& run = env_.run;
    if (run.pauseRequested || operatorInterrupt() || pointerOutsideMainWindow())
        interruptSeen_.store(true, std::memory_order_relaxed);
    if (run.feedDivisorRequested != run.feedDivisorApplied)
        feedChangeSeen_.store(true, std::memory_order_relaxed);
    const double start = env_.streamThread->secondsSinceStart();
    if (start - lastPaint < kPaintInterval) return;
    lastPaint = start;
    PublishedTick tick;
    {
        const std::lock_guard lock(publishedMutex_);
        tick = published_;
    }
    showpercent(env_.window, run, progressAt(tick.index));
    showStreamPositions(tick.targets);
    env_.ui.handleEventsWithoutInput();
    ++timing_.paints;
    timing_.worstPaintSeconds =
        std::max(timing_.worstPaintSeconds, env_.streamThread->secondsSinceStart() - start);
}

bool ProgramRun::ticksOnStreamThread() {
    RunState& run = env_.run;
    interruptSeen_ = false;
    feedChangeSeen_ = false;
    published_ = {block_.targets, block_.index};
    noteStandingAxes();
    TickRunEnd end = TickRunEnd::BlockEnd;
    double lastPaint = -kPaintInterval;
    // The stream's thread starts with the motion priority this thread holds; this thread then
    // gives its own back, so that its paints and the window system never come before a tick.
    bool windowThreadLowered = false;
    env_.streamThread->run([&] { end = tickRun(); },
                           [&] {
                               if (!windowThreadLowered) {
                                   env_.motion.setMotionPriority(false);
                                   windowThreadLowered = true;
                               }
                               betweenTicksOnWindowThread(lastPaint);
                           },
                           kGesturePollSeconds);
    if (windowThreadLowered) env_.motion.setMotionPriority(true);
    // The stream's thread has ended: what it found is dealt with here, as after a tick on this
    // thread.
    switch (end) {
        case TickRunEnd::Fault:
            reportStreamFault();
            break;
        case TickRunEnd::Interrupt:
            if (!stopped()) decelerateAndRetract();
            break;
        case TickRunEnd::Stopped:
            run.stopRequested = true;
            break;
        case TickRunEnd::AtRest:
        case TickRunEnd::BlockEnd:
            break;
    }
    if (atRest_ && !stopped()) afterTickAtRest();
    return !stopped();
}

void ProgramRun::onEventMark() {
    if (eventsConsumed_ >= events_.size()) return;
    const EventAction action = parseEventLine(events_[eventsConsumed_++]);
    if (action.effect == EventAction::Effect::None) return;
    const auto bit = static_cast<std::uint8_t>(1u << (action.output - 1));
    // The stream switches only what an outputs op may switch: never the toolchanger's outputs.
    if ((protectionMask() & bit) == 0) return;
    std::uint8_t outputs = env_.board.toolOutputs();
    outputs = action.effect == EventAction::Effect::SetOutput
                  ? static_cast<std::uint8_t>(outputs | bit)
                  : static_cast<std::uint8_t>(outputs & ~bit);
    if (env_.run.skipMode) {
        env_.board.setToolOutputsShadow(outputs);
    } else {
        env_.board.setToolOutputs(outputs);
    }
}

bool ProgramRun::unstreamedAxisFaulted() {
    if (++ticksSinceUnstreamedCheck_ < kUnstreamedCheckTicks) return false;
    ticksSinceUnstreamedCheck_ = 0;
    for (int axis = 0; axis < 4; ++axis) {
        if ((axisMask_ & (1u << axis)) != 0 || !env_.axisPresent(axis)) continue;
        const std::uint32_t status = env_.chips.readStatus(axis) & (kStatusMask & 0xFFu);
        if (status != 0 || env_.chips.notAnswering(axis)) return true;
    }
    return false;
}

bool ProgramRun::streamFaulted(std::uint32_t status) {
    // The card reports only the streamed axes' chips; an axis standing still meanwhile (Z under
    // an XY program) can lose its cable, its amplifier or its chip too, and Z then drops.
    return status != 0 || !env_.io.controllerPowered() || unstreamedAxisFaulted();
}

void ProgramRun::checkStreamStatus(std::uint32_t status) {
    if (streamFaulted(status)) reportStreamFault();
}

void ProgramRun::reportStreamFault() {
    atRest_ = true;
    env_.motion.reportControllerError();
    env_.run.stopRequested = true;
    env_.run.pauseRequested = false;
}

void ProgramRun::noteTickTime() {
    const double now = env_.clock.monotonicSeconds();
    if (lastTick_ >= 0) {
        const double late = now - lastTick_ - tickPeriod_;
        if (late > tickPeriod_ / 2) {
            ++timing_.lateTicks;
            timing_.worstLatenessSeconds = std::max(timing_.worstLatenessSeconds, late);
        }
    }
    lastTick_ = now;
    ++timing_.ticks;
}

// One tick; false when the stream must end (stopped or reset).
bool ProgramRun::oneTick() {
    RunState& run = env_.run;
    atRest_ = decodeTick(block_, &backlash_, [this] { onEventMark(); });
    if (!stopped()) {
        if (run.skipMode) {
            traceTick();
        } else {
            checkStreamStatus(sendTick());
        }
    }
    if (run.skipMode) {
        if (run.skipPointReached) {
            showpercent(env_.window, run, progress());
            run.pauseRequested = true;
        }
        if (run.skipToPercentArmed && progress() >= run.skipPercent / 100) {
            showpercent(env_.window, run, progress());
            run.pauseRequested = true;
            run.skipPointReached = true;
            run.skipToPercentArmed = false;
        }
    }
    if (!stopped() && (env_.io.remoteStopPressed() || run.pauseRequested || operatorInterrupt() ||
                       pointerOutsideMainWindow()))
        decelerateAndRetract();
    if (atRest_ && !stopped()) afterTickAtRest();
    if (!run.skipMode) paintPass();
    return !stopped();
}

void ProgramRun::afterTickAtRest() {
    RunState& run = env_.run;
    applyFeedOverrideIfChanged();
    tickPeriod_ = run.feedDivisorApplied / 89.0 / 600.0;
    showpercent(env_.window, run, progress());
    if (run.pauseRequested) {
        noteStandingAxes();
        showStreamPositions(block_.targets);
        pauseInBlock();
    }
}

void ProgramRun::decelerateAndRetract() {
    RunState& run = env_.run;
    rampStream(true);
    env_.io.spindleOff(true);
    if (env_.config().cycleCoolantOnPause) env_.io.coolantOff();
    env_.motion.stopCheckDuringMove = true;
    if (!run.skipMode && !run.stopRequested) raiseZ(env_.config().pauseRetractRelative);
    run.stopRequested = false;
    atRest_ = true;
    run.pauseRequested = true;
    env_.dialogs.refocusMainWindow();
    env_.motion.stopCheckDuringMove = false;
    lastTick_ = -1;
    lastTraced_.reset();
}

void ProgramRun::rampStream(bool down) {
    RunState& run = env_.run;
    std::array<std::int32_t, 4> previous = block_.targets;
    int consumed = 0;
    for (int i = 1; i <= kRampSteps; ++i) {
        if (run.stopRequested) continue;
        const double s = down ? i * (301.0 - i) / 300.0 : i * (i + 1.0) / 300.0 - rampPhase_;
        if (s > consumed) {
            previous = block_.targets;
            if (block_.moreTicks() || (block_.index == 0 && !block_.bytes.empty())) {
                if (!decodeTick(block_, nullptr, [this] { onEventMark(); })) atRest_ = false;
            }
            ++consumed;
        }
        rampPhase_ = consumed - s;
        if (run.skipMode) continue;
        std::array<std::int32_t, 4> sent{};
        for (std::size_t j = 0; j < 4; ++j)
            sent[j] = roundCounts(rampPhase_ * previous[j] + (1 - rampPhase_) * block_.targets[j]);
        const auto status =
            static_cast<std::uint32_t>(env_.driver.dopts(sent[0], sent[1], sent[2], sent[3])) &
            kStatusMask;
        noteTickTime();
        checkStreamStatus(status);
        paintPass();
    }
}

void ProgramRun::noteStandingAxes() {
    for (int axis = 0; axis < 4; ++axis)
        if ((axisMask_ & (1u << axis)) == 0)
            standingPositions_[static_cast<std::size_t>(axis)] = env_.chips.desiredPosition(axis);
}

void ProgramRun::showStreamPositions(const std::array<std::int32_t, 4>& targets) {
    const MachineConfig& c = env_.config();
    const char* format = c.metricUnits ? "###0.000" : "###0.0000";
    for (int axis = 0; axis < 4; ++axis) {
        const auto a = static_cast<std::size_t>(axis);
        if (c.axisScale[a] == 0) continue;
        // Axes outside the stream stand where the chips held them when it started.
        const double machine = (axisMask_ & (1u << axis)) != 0
                                   ? targets[a] / static_cast<double>(c.axisScale[a])
                                   : standingPositions_[a];
        double value = machine - env_.coordinates.workOrigin[a];
        env_.window.toolPosition.work[a] = value;
        int row = axis;
        if (c.swapXY && axis < 2) {
            row = 1 - axis;
            if (axis == 0) value = -value;
        }
        env_.window[ctl::kPositionValues[row]].caption = formatPicture(value, format);
    }
    ++env_.window.toolPosition.revision;
}

void ProgramRun::paintPass() {
    const double now = env_.clock.monotonicSeconds();
    if (now - lastPaint_ < kPaintInterval) return;
    lastPaint_ = now;
    showpercent(env_.window, env_.run, progress());
    noteStandingAxes();
    showStreamPositions(block_.targets);
    // Paints and answers the desktop; clicks and keys are dropped (the loop polls them).
    env_.ui.handleEventsWithoutInput();
    ++timing_.paints;
    timing_.worstPaintSeconds =
        std::max(timing_.worstPaintSeconds, env_.clock.monotonicSeconds() - now);
}

}  // namespace vantor
