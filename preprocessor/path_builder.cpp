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
    : limits_(limits), rotaryA_(rotaryA), reserve_(limits, out) {}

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

PathBuilder::HeldLine PathBuilder::heldLineOf(MergedRun::Chord chord) {
    const Vector3 delta = xyzOf(chord.to - chord.from);
    const double xyz = norm(delta);
    HeldLine line;
    line.from = chord.from;
    line.to = chord.to;
    line.direction = xyz > 0 ? (1.0 / xyz) * delta : Vector3{};
    line.fullLength = xyz;
    line.deviation = chord.deviation;
    line.style = chord.style;
    line.line = chord.line;
    line.events = std::move(chord.events);
    return line;
}

void PathBuilder::placeLine(MergedRun::Chord chord) {
    HeldLine line = heldLineOf(std::move(chord));
    if (pending_) {
        // The corner after the pending move is known now: the one before it can take its share.
        const std::optional<Corner> after = cornerBetween(*pending_, line);
        blendPending(after ? &*after : nullptr);
    }
    if (held_ && cornerBetween(*held_, line)) {
        pending_ = std::move(line);
        return;
    }
    releaseHeld();
    held_ = std::move(line);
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
    reserve_.finish();
    if (!carriedEvents_.empty())
        throw std::logic_error("synchronized output lost at the end of a motion block");
    lastTangent_.reset();
    lastExactStop_ = false;
}

std::optional<PathBuilder::Corner> PathBuilder::cornerBetween(const HeldLine& held,
                                                              const HeldLine& next) {
    // The moves on either side already stray this far from the program; the blend has the rest.
    const double tolerance = next.style.tolerance - std::max(held.deviation, next.deviation);
    if (held.style.exactStop || next.style.exactStop || tolerance <= 0) return std::nullopt;
    const AxisVector& corner = held.to;
    if (held.from[3] != corner[3] || next.to[3] != corner[3]) return std::nullopt;  // A moves
    if (held.fullLength <= 0 || next.fullLength <= 0) return std::nullopt;
    Corner c;
    c.u1 = held.direction;
    c.u2 = next.direction;
    c.tolerance = tolerance;
    // Turning angle theta between the two directions, from 1 - cos(theta) = |u1 - u2|^2 / 2,
    // which keeps its precision for nearly straight corners.
    const Vector3 difference = c.u1 - c.u2;
    c.oneMinusCos = dot(difference, difference) / 2;
    if (c.oneMinusCos < 1e-12) return std::nullopt;     // straight on: nothing to blend
    if (c.oneMinusCos > 2 - 1e-6) return std::nullopt;  // a reversal: the motion stops instead
    c.tanHalf = std::sqrt(c.oneMinusCos / (2 - c.oneMinusCos));
    c.cosHalf = std::sqrt(1 - c.oneMinusCos / 2);
    c.oneMinusCosHalf = (c.oneMinusCos / 2) / (1 + c.cosHalf);
    return c;
}

void PathBuilder::blendPending(const Corner* after) {
    HeldLine next = std::move(*pending_);
    pending_.reset();
    const std::optional<Corner> corner = cornerBetween(*held_, next);
    if (corner && blend(*corner, next, after)) return;
    releaseHeld();
    held_ = std::move(next);
}

bool PathBuilder::blend(const Corner& c, HeldLine& next, const Corner* after) {
    const HeldLine& held = *held_;
    const AxisVector& corner = held.to;
    // The arc's midpoint lies R (1 / cos(theta/2) - 1) from the corner: the tolerance bounds R,
    // and so does the room: all that the blend before left of the held move, and all of the
    // next move that the blend after it cannot use. That one takes at most the radius its own
    // tolerance allows, and at most the radius both corners would have if they shared the move
    // alike, R (tan(theta/2) + tan(theta'/2)) = length. On a curve written with rounded points
    // the turning angles scatter from corner to corner; sharing each move by them keeps the
    // radii close to the curve's own, where halves would give the sharper corner the smaller.
    const double remaining = norm(xyzOf(corner - held.from));
    double nextCut = 0;
    if (after)
        nextCut =
            std::min(after->toleranceRadius(), next.fullLength / (c.tanHalf + after->tanHalf)) *
            after->tanHalf;
    const double room = std::min(next.fullLength - nextCut, remaining);
    const double radius = std::min(c.toleranceRadius(), room / c.tanHalf);
    const double cut = radius * c.tanHalf;  // distance of the tangent points from the corner
    if (cut < 1e-9) return false;

    const Vector3 corner3 = xyzOf(corner);
    const Vector3 t1 = corner3 - cut * c.u1;
    const Vector3 t2 = corner3 + cut * c.u2;
    const Vector3 inward = c.u2 - (1 - c.oneMinusCos) * c.u1;  // towards the inside of the corner
    const Vector3 n = (1.0 / norm(inward)) * inward;

    const AxisVector blendStart = withA(t1, corner[3]);
    // A blend that takes all of the next move ends on its programmed end point itself, where
    // the motion may stop.
    const AxisVector blendEnd =
        cut >= next.fullLength - kNegligiblePathLength ? next.to : withA(t2, corner[3]);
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
    arc.e2 = c.u1;
    arc.radiusStart = radius;
    arc.radiusEnd = radius;
    arc.sweep = std::atan2(norm(cross(c.u1, c.u2)), 1 - c.oneMinusCos);
    const double blendSpeed = std::min(held.style.speed, next.style.speed);
    if (next.events.empty()) {
        emit(PathPiece::arc(arc), blendSpeed, false, next.line, {});
    } else {
        // Outputs switch at the programmed point: the middle of the blend is nearest to it.
        const auto [first, second] = halvesOf(arc);
        emit(PathPiece::arc(first), blendSpeed, false, next.line, {});
        emit(PathPiece::arc(second), blendSpeed, false, next.line, std::move(next.events));
    }
    next.from = blendEnd;
    next.events.clear();
    held_ = std::move(next);
    return true;
}

void PathBuilder::releaseHeld() {
    if (pending_) blendPending(nullptr);
    if (!held_) return;
    HeldLine held = std::move(*held_);
    held_.reset();
    PathPiece rest = PathPiece::line(held.from, held.to, rotaryA_);
    if (rest.length() <= kNegligiblePathLength) {
        // A blend took the whole move: its end is the blend's end.
        appendEvents(carriedEvents_, held.events);
        return;
    }
    emit(std::move(rest), held.style.speed, held.style.exactStop, held.line,
         std::move(held.events));
}

void PathBuilder::emit(PathPiece path, double feed, bool exactStop, long line,
                       std::vector<std::string> events) {
    const AxisVector startTangent = path.startTangent();
    const AxisVector endTangent = path.endTangent();
    KinkReserve::Piece piece;
    piece.path = std::move(path);
    piece.feed = feed;
    piece.line = line;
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
            piece.kinkBefore = kink > kTangentKink;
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
    reserve_.add(std::move(piece));
}

}  // namespace vantor
