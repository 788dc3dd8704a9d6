#include "preprocessor/path_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace vantor {

namespace {

// The share of the G64 tolerance that merging short moves into chords may use; corner blends
// have the rest.
constexpr double kMergeShareOfTolerance = 0.5;

void appendEvents(std::vector<std::string>& to, std::vector<std::string>& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    from.clear();
}

// A circular arc split at its middle into two that join tangentially.
std::pair<ArcPath, ArcPath> halvesOf(const ArcPath& arc) {
    const double half = arc.sweep / 2;
    const double c = std::cos(half);
    const double s = std::sin(half);
    ArcPath first = arc;
    ArcPath second = arc;
    first.sweep = half;
    second.sweep = half;
    second.e1 = c * arc.e1 + s * arc.e2;
    second.e2 = c * arc.e2 - s * arc.e1;
    const AxisVector middle = withA(arc.center + arc.radiusStart * second.e1, arc.start[3]);
    first.end = middle;
    second.start = middle;
    return {first, second};
}

}  // namespace

PathBuilder::PathBuilder(const MotionLimits& limits, bool rotaryA, PieceConsumer& out)
    : limits_(limits), rotaryA_(rotaryA), out_(out) {}

void PathBuilder::addLine(const AxisVector& from, const AxisVector& to, const FeedStyle& style,
                          long line, std::vector<std::string> events) {
    if (PathPiece::line(from, to, rotaryA_).length() <= kNegligiblePathLength) {
        // Its events belong after the moves before it, not at the start of their chord.
        if (!events.empty()) flushRun();
        appendEvents(carriedEvents_, events);
        return;
    }
    if (run_.extend(from, to, style, !events.empty())) return;
    flushRun();
    const double mergeDeviation = style.exactStop ? 0 : kMergeShareOfTolerance * style.tolerance;
    run_.start(from, to, style, line, std::move(events), mergeDeviation);
}

void PathBuilder::flushRun() {
    if (run_.active()) placeLine(run_.take());
}

void PathBuilder::placeLine(MergedRun::Chord chord) {
    if (held_ && blend(*held_, chord)) return;
    releaseHeld();
    const Vector3 delta = xyzOf(chord.to - chord.from);
    const double xyz = norm(delta);
    HeldLine next;
    next.from = chord.from;
    next.to = chord.to;
    next.direction = xyz > 0 ? (1.0 / xyz) * delta : Vector3{};
    next.fullLength = xyz;
    next.deviation = chord.deviation;
    next.style = chord.style;
    next.line = chord.line;
    next.events = std::move(chord.events);
    held_ = std::move(next);
}

void PathBuilder::addArc(const ArcPath& arc, const FeedStyle& style, long line,
                         std::vector<std::string> events) {
    flushRun();
    releaseHeld();
    emit(PathPiece::arc(arc), style.speed, style.exactStop, line, std::move(events));
}

void PathBuilder::finish() {
    flushRun();
    releaseHeld();
    if (!carriedEvents_.empty())
        throw std::logic_error("synchronized output lost at the end of a motion block");
    lastTangent_.reset();
    lastExactStop_ = false;
}

bool PathBuilder::blend(const HeldLine& held, MergedRun::Chord& next) {
    const AxisVector& to = next.to;
    const FeedStyle& style = next.style;
    // The chords on either side already stray this far from the program; the blend has the rest.
    const double tolerance = style.tolerance - std::max(held.deviation, next.deviation);
    if (held.style.exactStop || style.exactStop || tolerance <= 0) return false;
    const AxisVector& corner = held.to;
    if (held.from[3] != corner[3] || to[3] != corner[3]) return false;  // A moves: no blend
    const Vector3 outgoing = xyzOf(to - corner);
    const double nextLength = norm(outgoing);
    if (held.fullLength <= 0 || nextLength <= 0) return false;
    const Vector3 u1 = held.direction;
    const Vector3 u2 = (1.0 / nextLength) * outgoing;

    // Turning angle theta between the two directions, from 1 - cos(theta) = |u1 - u2|^2 / 2,
    // which keeps its precision for nearly straight corners.
    const Vector3 difference = u1 - u2;
    const double oneMinusCos = dot(difference, difference) / 2;
    if (oneMinusCos < 1e-12) return false;     // straight on: nothing to blend
    if (oneMinusCos > 2 - 1e-6) return false;  // a reversal: the motion stops instead
    const double tanHalf = std::sqrt(oneMinusCos / (2 - oneMinusCos));
    const double cosHalf = std::sqrt(1 - oneMinusCos / 2);
    const double oneMinusCosHalf = (oneMinusCos / 2) / (1 + cosHalf);

    // The arc's midpoint lies R (1 / cos(theta/2) - 1) from the corner: the tolerance bounds R,
    // and so does the room: all that the blend before left of the held move, half of the next
    // move (so that the next corner has at least its half).
    const double remaining = norm(xyzOf(corner - held.from));
    const double room = std::min(nextLength / 2, remaining);
    const double radius = std::min(tolerance * cosHalf / oneMinusCosHalf, room / tanHalf);
    const double cut = radius * tanHalf;  // distance of the tangent points from the corner
    if (cut < 1e-9) return false;

    const Vector3 c = xyzOf(corner);
    const Vector3 t1 = c - cut * u1;
    const Vector3 t2 = c + cut * u2;
    const Vector3 inward = u2 - (1 - oneMinusCos) * u1;  // towards the inside of the corner
    const Vector3 n = (1.0 / norm(inward)) * inward;

    const AxisVector blendStart = withA(t1, corner[3]);
    const AxisVector blendEnd = withA(t2, corner[3]);
    if (norm(xyzOf(blendStart - held.from)) > kNegligiblePathLength) {
        emit(PathPiece::line(held.from, blendStart, rotaryA_), held.style.speed,
             held.style.exactStop, held.line, std::move(held_->events));
    } else {
        appendEvents(carriedEvents_, held_->events);
    }
    ArcPath arc;
    arc.start = blendStart;
    arc.end = blendEnd;
    arc.center = t1 + radius * n;
    arc.e1 = -1.0 * n;
    arc.e2 = u1;
    arc.radiusStart = radius;
    arc.radiusEnd = radius;
    arc.sweep = std::atan2(norm(cross(u1, u2)), 1 - oneMinusCos);
    const double blendSpeed = std::min(held.style.speed, style.speed);
    if (next.events.empty()) {
        emit(PathPiece::arc(arc), blendSpeed, false, next.line, {});
    } else {
        // Outputs switch at the programmed point: the middle of the blend is nearest to it.
        const auto [first, second] = halvesOf(arc);
        emit(PathPiece::arc(first), blendSpeed, false, next.line, {});
        emit(PathPiece::arc(second), blendSpeed, false, next.line, std::move(next.events));
    }

    HeldLine rest;
    rest.from = blendEnd;
    rest.to = to;
    rest.direction = u2;
    rest.fullLength = nextLength;
    rest.deviation = next.deviation;
    rest.style = style;
    rest.line = next.line;
    held_ = std::move(rest);
    return true;
}

void PathBuilder::releaseHeld() {
    if (!held_) return;
    HeldLine held = std::move(*held_);
    held_.reset();
    emit(PathPiece::line(held.from, held.to, rotaryA_), held.style.speed, held.style.exactStop,
         held.line, std::move(held.events));
}

void PathBuilder::emit(PathPiece path, double feed, bool exactStop, long line,
                       std::vector<std::string> events) {
    const AxisVector startTangent = path.startTangent();
    const AxisVector endTangent = path.endTangent();
    PlannedPiece piece = plannedPieceOf(std::move(path), feed, limits_, line);
    piece.entryLimit = std::numeric_limits<double>::infinity();
    if (!lastTangent_ || exactStop || lastExactStop_) {
        piece.stopBefore = true;
    } else {
        double kink = 0;
        for (int axis = 0; axis < 4; ++axis)
            kink = std::max(kink, std::fabs((*lastTangent_)[axis] - startTangent[axis]));
        if (kink > kMaxKink) {
            piece.stopBefore = true;
        } else if (kink > 0) {
            piece.entryLimit = limits_.junctionJump / kink;
        }
    }
    if (piece.stopBefore) piece.entryLimit = 0;
    lastTangent_ = endTangent;
    lastExactStop_ = exactStop;
    if (!carriedEvents_.empty()) {
        appendEvents(carriedEvents_, events);
        events = std::move(carriedEvents_);
        carriedEvents_.clear();
    }
    piece.events = std::move(events);
    out_.add(std::move(piece));
}

}  // namespace vantor
