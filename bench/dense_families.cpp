/*
 * Builds dense CAM-style G-code from analytic shapes, together with the curve each shape stands
 * for. A shape name gives strokes, each a chain of primitives with u running 0..1. Every primitive
 * is sampled finely, resampled at equal arc-length steps set by the tick count and feed, and
 * written by ProgramText as rounded G1 moves after one G0 to the stroke's start. Each stroke keeps
 * both the fine curve and the rounded points as written.
 */
#include "bench/dense_families.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

namespace vantor::bench {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFeedInchesPerMinute = 100;
constexpr double kTickSeconds = 1.0 / 600;
// The smooth curve is sampled this finely: far below any tolerance, fine enough for curvature.
constexpr double kCurveSpacing = 2e-5;

// A smooth piece of a stroke, u running 0..1 from its start to its end.
using Primitive = std::function<Vector3(double u)>;
using Stroke = std::vector<Primitive>;

Primitive line(Vector3 from, Vector3 to) {
    // Captured by value, so the primitive stays valid after its arguments are gone; u = 0 gives
    // from and u = 1 gives to.
    return [=](double u) { return from + u * (to - from); };
}

// A circular arc in the XY plane at height z; `sweep` positive counterclockwise.
Primitive arc(double cx, double cy, double radius, double startAngle, double sweep, double z = 0) {
    // Angles are in radians: "arc R1" starts at (1, 0, 0) and sweeps 2pi/3, a third of the circle.
    return [=](double u) {
        const double a = startAngle + u * sweep;
        return Vector3{cx + radius * std::cos(a), cy + radius * std::sin(a), z};
    };
}

// Each inner list is one stroke, cut with no rapid between its primitives; a name outside
// denseShapes() throws std::invalid_argument.
std::vector<Stroke> strokesOf(const std::string& shape) {
    if (shape == "arc R0.25") return {{arc(0, 0, 0.25, 0, 2 * kPi)}};
    if (shape == "arc R1") return {{arc(0, 0, 1, 0, 2 * kPi / 3)}};
    if (shape == "arc R4") return {{arc(0, 0, 4, 0, kPi / 6)}};
    if (shape == "spiral") {
        // Three turns outwards from radius 0.25 to 0.4.
        return {{[](double u) {
            const double a = u * 6 * kPi;
            const double r = 0.25 + 0.15 * u;
            return Vector3{r * std::cos(a), r * std::sin(a), 0};
        }}};
    }
    if (shape == "raster") {
        // Passes along X over a wavy surface, 0.03 apart, joined by stepovers in Y: one block.
        auto height = [](double x, double y) {
            return -0.05 + 0.04 * std::sin(4 * x) * std::cos(3 * y);
        };
        // The stroke has five primitives: a forward pass at y = 0 to x = 1.5, a stepover at x =
        // 1.5, a return pass at y = 0.03 to x = 0, a stepover at x = 0, and a forward pass at y =
        // 0.06.
        Stroke stroke;
        for (int pass = 0; pass < 3; ++pass) {
            const double y = 0.03 * pass;
            const bool forward = pass % 2 == 0;
            stroke.push_back([=](double u) {
                const double x = forward ? 1.5 * u : 1.5 * (1 - u);
                return Vector3{x, y, height(x, y)};
            });
            if (pass < 2) {
                const double x = forward ? 1.5 : 0;
                stroke.push_back([=](double u) {
                    const double yy = y + 0.03 * u;
                    return Vector3{x, yy, height(x, yy)};
                });
            }
        }
        return {stroke};
    }
    if (shape == "text") {
        // Letters 0.4 high, one stroke each: S (two arcs meeting tangentially), O, Z (sharp
        // corners), D (lines and a half circle, tangent at two joints, sharp at two).
        const double d = 0.45;
        return {
            {arc(0.15, 0.3, 0.1, 0, 1.5 * kPi), arc(0.15, 0.1, 0.1, 0.5 * kPi, -1.5 * kPi)},
            {arc(d + 0.15, 0.2, 0.15, 0, 2 * kPi)},
            {line({2 * d, 0.4, 0}, {2 * d + 0.3, 0.4, 0}),
             line({2 * d + 0.3, 0.4, 0}, {2 * d, 0, 0}), line({2 * d, 0, 0}, {2 * d + 0.3, 0, 0})},
            {line({3 * d, 0, 0}, {3 * d, 0.4, 0}), line({3 * d, 0.4, 0}, {3 * d + 0.1, 0.4, 0}),
             arc(3 * d + 0.1, 0.2, 0.2, 0.5 * kPi, -kPi), line({3 * d + 0.1, 0, 0}, {3 * d, 0, 0})},
        };
    }
    throw std::invalid_argument("no such dense shape: " + shape);
}

// The primitive sampled every kCurveSpacing or less, start included.
std::vector<Vector3> sampled(const Primitive& primitive) {
    // The length is estimated from 1000 chords, then u is stepped evenly. For "arc R1" (length
    // about 2.0944) that gives ceil(2.0944 / 2e-5) = 104720 steps, or 104721 points.
    double roughLength = 0;
    for (int i = 0; i < 1000; ++i)
        roughLength += norm(primitive((i + 1) / 1000.0) - primitive(i / 1000.0));
    const int count = std::max(1, static_cast<int>(std::ceil(roughLength / kCurveSpacing)));
    std::vector<Vector3> points;
    points.reserve(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i <= count; ++i)
        points.push_back(primitive(static_cast<double>(i) / count));
    return points;
}

// Points every `spacing` of length along a finely sampled primitive, its end included.
std::vector<Vector3> everySpacing(const std::vector<Vector3>& fine, double spacing) {
    // The start is left out because the caller has already written it, and the last point is
    // exactly fine.back(). step = length / moves spreads any remainder evenly: a length of 0.01 at
    // spacing 0.0015 gives round(6.67) = 7 moves of about 0.00143, which is six interpolated
    // points plus the end.
    double length = 0;
    for (std::size_t i = 1; i < fine.size(); ++i)
        length += norm(fine[i] - fine[i - 1]);
    const int moves = std::max(1, static_cast<int>(std::lround(length / spacing)));
    const double step = length / moves;
    std::vector<Vector3> points;
    double walked = 0;
    double target = step;
    // Capping at moves - 1 interpolated points stops accumulated rounding from adding a point just
    // before the end point that is appended below.
    for (std::size_t i = 1; i < fine.size() && static_cast<int>(points.size()) < moves - 1; ++i) {
        const double piece = norm(fine[i] - fine[i - 1]);
        while (walked + piece >= target && static_cast<int>(points.size()) < moves - 1) {
            points.push_back(fine[i - 1] + ((target - walked) / piece) * (fine[i] - fine[i - 1]));
            target += step;
        }
        walked += piece;
    }
    points.push_back(fine.back());
    return points;
}

// Builds the program text and counts its lines; metric writes millimetres with 3 decimals,
// otherwise inches with 4.
class ProgramText {
  public:
    explicit ProgramText(bool metric) : metric_(metric) {}

    // The point as the program writes it, and back in inches.
    Vector3 rounded(const Vector3& inches) const {
        // Rounds on the written grid and converts back to inches: in metric, 0.12345 in is 3.13563
        // mm, written as 3.136, which is about 0.1234646 in again.
        Vector3 p{};
        for (std::size_t k = 0; k < 3; ++k)
            p[k] = std::round(inches[k] * scale() * decimals()) / decimals() / scale();
        return p;
    }

    void move(const char* code, const Vector3& inches) {
        text += code;
        for (std::size_t k = 0; k < 3; ++k) {
            text += " XYZ"[k + 1];
            // This is the same rounding as rounded(), so the text agrees with the programmed
            // points stored beside it.
            const double value = std::round(inches[k] * scale() * decimals()) / decimals();
            char buffer[32];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                           std::chars_format::fixed, metric_ ? 3 : 4)
                                 .ptr;
            text.append(buffer, end);
        }
        text += '\n';
        ++lines;
    }

    std::string text;
    long lines = 0;

  private:
    double scale() const { return metric_ ? 25.4 : 1; }
    double decimals() const { return metric_ ? 1000 : 10000; }
    bool metric_;
};

}  // namespace

const std::vector<std::string>& denseShapes() {
    static const std::vector<std::string> shapes = {"arc R0.25", "arc R1", "arc R4",
                                                    "raster",    "spiral", "text"};
    return shapes;
}

DenseProgram makeDenseProgram(const std::string& shape, double segmentTicks, bool metric) {
    DenseProgram program;
    program.feed = kFeedInchesPerMinute / 60;
    // At 100/60 = 1.667 in/s, 0.5 ticks gives 0.5 * 1.667 / 600 = 0.00139 in per move, and 3 ticks
    // gives about 0.00833 in.
    const double spacing = segmentTicks * program.feed * kTickSeconds;
    ProgramText out(metric);
    // F2540 mm/min is the same 100 in/min; each header is two lines, hence lines = 2.
    out.text = metric ? "G21 G90 G17 G64\nF2540\n" : "G20 G90 G17 G64\nF100\n";
    out.lines = 2;
    for (const Stroke& stroke : strokesOf(shape)) {
        DenseStroke dense;
        bool first = true;
        for (const Primitive& primitive : stroke) {
            const std::vector<Vector3> fine = sampled(primitive);
            if (first) {
                out.move("G0", fine.front());
                dense.programmed.push_back(out.rounded(fine.front()));
                dense.curve.push_back(fine.front());
                first = false;
            }
            // Later primitives begin where the previous one ended, so their first sample is
            // skipped to keep duplicate points out of the curve.
            dense.curve.insert(dense.curve.end(), fine.begin() + 1, fine.end());
            for (const Vector3& point : everySpacing(fine, spacing)) {
                const Vector3 written = out.rounded(point);
                if (written == dense.programmed.back()) continue;  // CAM writes no empty move
                out.move("G1", point);
                dense.programmed.push_back(written);
            }
        }
        program.strokes.push_back(std::move(dense));
    }
    out.text += "M30\n";
    program.gcode = std::move(out.text);
    // The extra one counts the M30 line, which was appended directly and not through ProgramText.
    program.lines = out.lines + 1;
    return program;
}

}  // namespace vantor::bench
