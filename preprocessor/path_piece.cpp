#include "preprocessor/path_piece.h"

#include <algorithm>
#include <numbers>

namespace vantor {

namespace {

// The largest |a cos(phi) + b sin(phi)| for phi in [0, sweep]: the amplitude when a crest lies
// in the interval, else the larger end.
double maxAbsOfTurn(double a, double b, double sweep) {
    const double amplitude = std::hypot(a, b);
    const double crest = std::atan2(b, a);  // a cos + b sin = amplitude cos(phi - crest)
    const double first = crest + std::ceil(-crest / std::numbers::pi) * std::numbers::pi;
    if (first <= sweep) return amplitude;
    return std::max(std::fabs(a), std::fabs(a * std::cos(sweep) + b * std::sin(sweep)));
}

}  // namespace

PathPiece PathPiece::line(const AxisVector& from, const AxisVector& to, bool rotaryA) {
    PathPiece piece;
    piece.start_ = from;
    piece.end_ = to;
    const AxisVector delta = to - from;
    const double xyz = norm(xyzOf(delta));
    if (rotaryA) {
        piece.length_ = xyz > 0 ? xyz : std::fabs(delta[3]);
    } else {
        piece.length_ = std::sqrt(xyz * xyz + delta[3] * delta[3]);
    }
    if (piece.length_ > 0) piece.lineRate_ = (1.0 / piece.length_) * delta;
    for (int k = 0; k < 4; ++k)
        piece.maxAxisRate_[k] = std::fabs(piece.lineRate_[k]);
    return piece;
}

PathPiece PathPiece::arc(const ArcPath& arc) {
    PathPiece piece;
    piece.isArc_ = true;
    piece.arc_ = arc;
    piece.start_ = arc.start;
    piece.end_ = arc.end;
    const double rMax = std::max(arc.radiusStart, arc.radiusEnd);
    const double rMean = 0.5 * (arc.radiusStart + arc.radiusEnd);
    const double dr = arc.radiusEnd - arc.radiusStart;
    piece.length_ = std::sqrt(rMean * arc.sweep * rMean * arc.sweep + arc.rise * arc.rise);
    // P is parameterised by angle, uniform in s; its derivatives follow from the chain rule with
    // dphi/ds = sweep / length. The turning term's axis component e2_k cos(phi) - e1_k sin(phi)
    // is bounded over the arc's own sweep, so that a short blend in a steep plane is not held to
    // the speed a whole circle in that plane would need.
    const double L = piece.length_;
    for (int k = 0; k < 3; ++k) {
        const double turning = maxAbsOfTurn(arc.e2[k], -arc.e1[k], arc.sweep);
        piece.maxAxisRate_[k] = rMax * arc.sweep / L * turning +
                                std::fabs(dr) / L * std::hypot(arc.e1[k], arc.e2[k]) +
                                std::fabs(arc.rise) / L * std::fabs(arc.n[k]);
    }
    piece.maxAxisRate_[3] = 0;
    piece.maxCurvature_ = (2 * std::fabs(dr) * arc.sweep + rMax * arc.sweep * arc.sweep) / (L * L);
    // d2P/ds2 = (sweep / L)^2 (-r (cos e1 + sin e2) + 2 dr (-sin e1 + cos e2)): the centripetal
    // term points along the radius, so over a short arc each axis takes only its share of it.
    for (int k = 0; k < 3; ++k) {
        const double radial = maxAbsOfTurn(arc.e1[k], arc.e2[k], arc.sweep);
        piece.maxAxisCurvature_[k] =
            (rMax * arc.sweep * arc.sweep * radial +
             2 * std::fabs(dr) * arc.sweep * std::hypot(arc.e1[k], arc.e2[k])) /
            (L * L);
    }
    return piece;
}

AxisVector PathPiece::positionAt(double s) const {
    if (s >= length_) return end_;
    if (s <= 0) return start_;
    const double f = s / length_;
    if (!isArc_) return start_ + s * lineRate_;
    const ArcPath& a = arc_;
    const double phi = a.sweep * f;
    const double r = a.radiusStart + (a.radiusEnd - a.radiusStart) * f;
    const double c = std::cos(phi);
    const double sn = std::sin(phi);
    AxisVector p{};
    for (int k = 0; k < 3; ++k)
        p[k] = a.center[k] + r * (c * a.e1[k] + sn * a.e2[k]) + f * a.rise * a.n[k];
    p[3] = start_[3];
    return p;
}

AxisVector PathPiece::tangentAt(double s) const {
    if (!isArc_) return lineRate_;
    const ArcPath& a = arc_;
    const double f = std::clamp(s / length_, 0.0, 1.0);
    const double phi = a.sweep * f;
    const double r = a.radiusStart + (a.radiusEnd - a.radiusStart) * f;
    const double dPhi = a.sweep / length_;
    const double dR = (a.radiusEnd - a.radiusStart) / length_;
    const double c = std::cos(phi);
    const double sn = std::sin(phi);
    AxisVector t{};
    for (int k = 0; k < 3; ++k)
        t[k] = dR * (c * a.e1[k] + sn * a.e2[k]) + r * dPhi * (-sn * a.e1[k] + c * a.e2[k]) +
               a.rise / length_ * a.n[k];
    return t;
}

}  // namespace vantor
