#include "preprocessor/path_piece.h"

#include <algorithm>

namespace vantor {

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
    // dphi/ds = sweep / length. |c e1 + s e2| <= |(e1_k, e2_k)| per axis bounds the in-plane terms.
    const double L = piece.length_;
    for (int k = 0; k < 3; ++k) {
        const double inPlane = std::hypot(arc.e1[k], arc.e2[k]);
        piece.maxAxisRate_[k] = (std::fabs(dr) + rMax * arc.sweep) / L * inPlane +
                                std::fabs(arc.rise) / L * std::fabs(arc.n[k]);
    }
    piece.maxAxisRate_[3] = 0;
    piece.maxCurvature_ = (2 * std::fabs(dr) * arc.sweep + rMax * arc.sweep * arc.sweep) / (L * L);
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
