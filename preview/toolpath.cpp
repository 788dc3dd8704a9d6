#include "preview/toolpath.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "preprocessor/byte_sink.h"
#include "preprocessor/gcode_interpreter.h"
#include "preprocessor/line_reader.h"
#include "preprocessor/preprocess_errors.h"
#include "preprocessor/program_survey.h"
#include "preprocessor/program_writer.h"

namespace vantor::preview {

namespace {

// The preprocessor's writer plans the motion into these: only the sizes are kept.
class CountingSink final : public ByteSink {
  public:
    void write(const std::uint8_t*, std::size_t size) override { size_ += size; }
    void overwriteAt(std::uint64_t, const std::uint8_t*, std::size_t) override {}
    std::uint64_t size() const override { return size_; }

  private:
    std::uint64_t size_ = 0;
};

Point3 pointOf(const AxisVector& v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

double distance(const AxisVector& a, const AxisVector& b) {
    return norm(xyzOf(b) - xyzOf(a));
}

// Takes the machine functions and does nothing with them: the drawing needs the moves only.
class Nothing final : public MotionSink {
  public:
    void rapid(const AxisVector&, const AxisVector&, std::uint8_t, long) override {}
    void machineMove(std::uint8_t, const AxisVector&, long) override {}
    void feedLine(const AxisVector&, const AxisVector&, const FeedStyle&, long) override {}
    void feedArc(const ArcPath&, const FeedStyle&, long) override {}
    void spindle(bool, long) override {}
    void spindleSpeed(double, long) override {}
    void coolant(bool, long) override {}
    void toolChange(int, long) override {}
    void pause(long) override {}
    void dwell(double, long) override {}
    void synchronizedOutput(int, bool, long) override {}
    void endOfProgram(long) override {}
};

// Records every move for drawing and hands it on.
class Recorder final : public MotionSink {
  public:
    Recorder(Toolpath& path, MotionSink& next, double chordTolerance)
        : path_(path), planner_(next), chordTolerance_(chordTolerance) {}

    void rapid(const AxisVector& from, const AxisVector& to, std::uint8_t namedAxes,
               long line) override {
        planner_.rapid(from, to, namedAxes, line);
        noteA(from, to);
        // A rapid from a machine position starts where the program cannot say: not drawn.
        const bool fromMachinePosition = unplaced_ != 0;
        unplaced_ &= static_cast<std::uint8_t>(~namedAxes);
        feedOpen_ = false;
        if (fromMachinePosition) return;
        path_.rapidLength += distance(from, to);
        const auto first = static_cast<std::uint32_t>(path_.points.size());
        addPoint(from, false);
        addPoint(to, false);
        path_.polylines.push_back({first, 2, MoveKind::Rapid});
    }
    // G28, G53: the machine position lies where the work origin puts it, which the viewer does
    // not know; the axes are drawn again from the G0 that places them.
    void machineMove(std::uint8_t namedAxes, const AxisVector& machinePosition,
                     long line) override {
        planner_.machineMove(namedAxes, machinePosition, line);
        unplaced_ |= namedAxes;
        feedOpen_ = false;
    }
    void feedLine(const AxisVector& from, const AxisVector& to, const FeedStyle& style,
                  long line) override {
        planner_.feedLine(from, to, style, line);
        noteA(from, to);
        path_.feedLength += distance(from, to);
        startFeed(from);
        addPoint(to, true);
    }
    void feedArc(const ArcPath& arc, const FeedStyle& style, long line) override {
        planner_.feedArc(arc, style, line);
        ++path_.arcs;
        startFeed(arc.start);
        // Steps of 5 degrees, or as long as the chord tolerance allows on a small circle, but
        // never more than 22.5 degrees.
        const double radius = std::max(arc.radiusStart, arc.radiusEnd);
        double step = kMaxArcStepRadians;
        if (radius > chordTolerance_)
            step = std::max(step, 2 * std::acos(1 - chordTolerance_ / radius));
        step = std::min(step, std::numbers::pi / 8);
        const int steps = std::max(1, static_cast<int>(std::ceil(arc.sweep / step)));
        // The even steps, and the angles where X, Y or Z turn back, so that the drawing and
        // the extents reach the arc's true extremes.
        std::vector<double> angles;
        for (int i = 1; i < steps; ++i)
            angles.push_back(arc.sweep * i / steps);
        for (std::size_t k = 0; k < 3; ++k) {
            const double turn = std::atan2(arc.e2[k], arc.e1[k]);
            for (double phi : {turn, turn + std::numbers::pi, turn + 2 * std::numbers::pi,
                               turn - std::numbers::pi})
                if (phi > 0 && phi < arc.sweep && (arc.e1[k] != 0 || arc.e2[k] != 0))
                    angles.push_back(phi);
        }
        std::sort(angles.begin(), angles.end());
        double length = 0;
        AxisVector previous = arc.start;
        for (const double phi : angles) {
            const double r = arc.radiusStart + (arc.radiusEnd - arc.radiusStart) * phi / arc.sweep;
            const Vector3 p = arc.center + r * std::cos(phi) * arc.e1 + r * std::sin(phi) * arc.e2 +
                              (phi / arc.sweep * arc.rise) * arc.n;
            const AxisVector point = withA(p, arc.start[3]);
            length += distance(previous, point);
            previous = point;
            addPoint(point, true);
        }
        length += distance(previous, arc.end);
        path_.feedLength += length;
        addPoint(arc.end, true);
    }
    void spindle(bool on, long line) override { planner_.spindle(on, line); }
    void spindleSpeed(double rpm, long line) override { planner_.spindleSpeed(rpm, line); }
    void coolant(bool on, long line) override { planner_.coolant(on, line); }
    void toolChange(int tool, long line) override {
        planner_.toolChange(tool, line);
        feedOpen_ = false;
    }
    void pause(long line) override { planner_.pause(line); }
    void dwell(double seconds, long line) override { planner_.dwell(seconds, line); }
    void synchronizedOutput(int output, bool on, long line) override {
        planner_.synchronizedOutput(output, on, line);
    }
    void endOfProgram(long line) override { planner_.endOfProgram(line); }

  private:
    void noteA(const AxisVector& from, const AxisVector& to) {
        if (from[3] != to[3]) path_.aMoves = true;
    }
    // Feed moves join the open polyline when they start where it ends.
    void startFeed(const AxisVector& from) {
        const Point3 start = pointOf(from);
        if (feedOpen_ && path_.points.back() == start) return;
        path_.polylines.push_back(
            {static_cast<std::uint32_t>(path_.points.size()), 0, MoveKind::Feed});
        addPoint(from, true);
        feedOpen_ = true;
    }
    void addPoint(const AxisVector& v, bool feed) {
        const Point3 p = pointOf(v);
        path_.points.push_back(p);
        path_.all.add(p);
        if (feed) {
            path_.feeds.add(p);
            ++path_.polylines.back().count;
        }
    }

    Toolpath& path_;
    MotionSink& planner_;
    double chordTolerance_;
    bool feedOpen_ = false;
    std::uint8_t unplaced_ = 0;  // axes sent to a machine position and not placed since
};

}  // namespace

void Extents::add(const Point3& p) {
    if (empty) {
        low = high = p;
        empty = false;
        return;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], p[k]);
        high[k] = std::max(high[k], p[k]);
    }
}

std::optional<Point3> Toolpath::lastFeedPoint() const {
    for (auto it = polylines.rbegin(); it != polylines.rend(); ++it)
        if (it->kind == MoveKind::Feed && it->count > 0) return points[it->first + it->count - 1];
    return std::nullopt;
}

std::optional<Point3> Toolpath::firstFeedPoint() const {
    for (const Polyline& p : polylines)
        if (p.kind == MoveKind::Feed && p.count > 0) return points[p.first];
    return std::nullopt;
}

Toolpath readToolpath(const std::filesystem::path& program, const MachineSettings& settings) {
    Toolpath path;
    Nothing nothing;
    const double inch = settings.metricUnits.value_or(false) ? 25.4 : 1.0;
    Recorder recorder(path, nothing, kArcChordInches * inch);
    try {
        LineReader reader(program);
        path.points.reserve(static_cast<std::size_t>(reader.fileSize() / 24));
        GCodeInterpreter interpreter(settings, recorder);
        std::string_view line;
        while (!interpreter.ended() && reader.next(line))
            interpreter.interpretLine(line, reader.lineNumber());
        interpreter.endOfFile(reader.lineNumber());
        path.lines = reader.lineNumber();
    } catch (const ProgramError& error) {
        path.error = error.what();
        path.lines = error.line();
    } catch (const FileError& error) {
        path.error = error.what();
    } catch (const std::bad_alloc&) {
        path.error = "out of memory";
    } catch (const std::exception& error) {
        path.error = error.what();
    }
    // The polyline of a move that failed half way may be empty.
    std::erase_if(path.polylines, [](const Polyline& p) { return p.count < 2; });
    return path;
}

RunTimeEstimate estimateRunTime(const std::filesystem::path& program,
                                const MachineSettings& settings, const std::atomic<bool>& cancel) {
    RunTimeEstimate estimate;
    CountingSink opFile;
    CountingSink motionData;
    CountingSink events;
    // Every present axis gets a sample per tick: the time of the motion does not depend on it.
    ProgramWriter writer(settings, chipMaskFor(settings, 0x0F), opFile, motionData, events);
    try {
        LineReader reader(program);
        GCodeInterpreter interpreter(settings, writer);
        std::string_view line;
        while (!interpreter.ended() && reader.next(line)) {
            if (cancel.load(std::memory_order_relaxed)) return estimate;
            interpreter.interpretLine(line, reader.lineNumber());
        }
        interpreter.endOfFile(reader.lineNumber());
        writer.finish();
        estimate.complete = true;
    } catch (const std::exception&) {
        // The drawing reports what is wrong with the program; the estimate stays partial.
    }
    const ProgramTotals& totals = writer.totals();
    estimate.motionSeconds = totals.motionSeconds;
    estimate.dwellSeconds = totals.dwellSeconds;
    estimate.rapidSeconds = totals.rapidSeconds;
    return estimate;
}

}  // namespace vantor::preview
