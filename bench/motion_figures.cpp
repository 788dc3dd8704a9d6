/*
 * Replays a preprocessed program's files tick by tick and compares the motion with the fastest
 * motion the machine's limits allow. timeOptimalSeconds estimates a tangent and curvature at each
 * sample of every stroke, caps the squared speed there by feed, plunge and acceleration, then
 * sweeps forward and backward so that speed changes stay reachable, and sums the time per step.
 * measureMotion walks the op file: non-continuous moves set absolute counts, and each continuous
 * block's motion bytes are decoded into per-tick counts. Those counts carry over from block to
 * block, and measureBlock checks them against the block's stroke of the same index.
 * writeBenchSettings writes the settings the preprocessor plans with.
 */
#include "bench/motion_figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>

#include "config/machine_config.h"
#include "program_files/motion_data.h"
#include "program_files/op_file.h"
#include "program_files/program_files.h"
#include "program_files/ziridiv_config.h"

namespace vantor::bench {

namespace {

// One run-loop tick in seconds; tick counts times this give the seconds in measureMotion.
constexpr double kTick = 1.0 / 600;
// Speeds are taken over this many ticks and accelerations over twice this many on either side,
// so that the counts' rounding (one count per position) weighs little against the limits.
constexpr int kSpeedWindow = 6;
constexpr int kAccelWindow = 12;

// ---- The time-optimal bound ----

struct CurvePoint {
    Vector3 tangent{};    // d P / d s
    Vector3 curvature{};  // d2 P / d s2
};

// Sign-normalised: the constraint |a t + w c| <= A is the same for (t, c) and (-t, -c).
struct AxisTerm {
    double t, c;
};

// Flipping both signs makes every tangent component non-negative, so the interval formulas below
// need no case on the tangent's sign.
std::array<AxisTerm, 3> termsOf(const CurvePoint& p) {
    std::array<AxisTerm, 3> terms{};
    for (std::size_t k = 0; k < 3; ++k) {
        const double sign = p.tangent[k] < 0 ? -1 : 1;
        terms[k] = {sign * p.tangent[k], sign * p.curvature[k]};
    }
    return terms;
}

// The highest squared speed w at which some tangential acceleration keeps every axis within A.
double curvatureLimit(const CurvePoint& p, double accel) {
    const auto terms = termsOf(p);
    // Stays infinite on a straight stretch, where curvature is zero, and the feed bound in
    // strokeSeconds decides.
    double w = std::numeric_limits<double>::infinity();
    // With no tangent on an axis its acceleration is w·c alone, so w <= A/|c|: on a circle of
    // radius 0.5 in with A = 10, w <= 5, about 2.24 in/s.
    for (const AxisTerm& k : terms)
        if (k.t < 1e-12 && std::fabs(k.c) > 0) w = std::min(w, accel / std::fabs(k.c));
    for (const AxisTerm& j : terms)
        for (const AxisTerm& k : terms) {
            if (j.t < 1e-12 || k.t < 1e-12) continue;
            // lower end of j's interval below the upper end of k's
            const double slope = k.c * j.t - j.c * k.t;
            if (slope > 0) w = std::min(w, accel * (j.t + k.t) / slope);
        }
    return w;
}

// The tangential accelerations every axis allows at squared speed w.
std::pair<double, double> accelerationRange(const CurvePoint& p, double w, double accel) {
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    for (const AxisTerm& k : termsOf(p)) {
        // Axes with almost no tangent do not constrain tangential acceleration; curvatureLimit
        // already bounded them.
        if (k.t < 1e-12) continue;
        lo = std::max(lo, (-accel - w * k.c) / k.t);
        hi = std::min(hi, (accel - w * k.c) / k.t);
    }
    return {lo, hi};
}

// Works on squared speed w because at constant tangential acceleration a over a step h, w changes
// by exactly 2ah. A curve with fewer than two points takes no time.
double strokeSeconds(const std::vector<Vector3>& curve, double feed, const BenchMachine& m) {
    const std::size_t n = curve.size();
    if (n < 2) return 0;
    std::vector<double> h(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i)
        h[i] = norm(curve[i + 1] - curve[i]);
    std::vector<CurvePoint> points(n);
    for (std::size_t i = 0; i < n; ++i) {
        // End points use one-sided chords and keep zero curvature; interior points use the centred
        // chord.
        const std::size_t before = i == 0 ? 0 : i - 1;
        const std::size_t after = i + 1 == n ? i : i + 1;
        const Vector3 chord = curve[after] - curve[before];
        points[i].tangent = (1.0 / norm(chord)) * chord;
        if (i > 0 && i + 1 < n) {
            const Vector3 out = (1.0 / h[i]) * (curve[i + 1] - curve[i]);
            const Vector3 in = (1.0 / h[i - 1]) * (curve[i] - curve[i - 1]);
            // Change of unit direction over the mean neighbouring step, so unevenly spaced samples
            // still give the curvature.
            points[i].curvature = (2.0 / (h[i] + h[i - 1])) * (out - in);
        }
    }
    std::vector<double> w(n);
    for (std::size_t i = 0; i < n; ++i) {
        double limit = feed * feed;
        const double tz = std::fabs(points[i].tangent[2]);
        // Path speed times |tz| is the Z speed: with tz = 0.5 and plunge 50/60 in/s, path speed is
        // capped at 100/60 in/s.
        if (tz > 0) limit = std::min(limit, (m.plunge / tz) * (m.plunge / tz));
        w[i] = std::min(limit, curvatureLimit(points[i], m.accel));
    }
    // Each stroke starts and ends at rest.
    w.front() = 0;
    w.back() = 0;
    // Forward pass: the largest acceleration allowed at point i limits how fast point i+1 can be
    // reached. The max with zero keeps w non-negative when hi is negative.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double hi = accelerationRange(points[i], w[i], m.accel).second;
        w[i + 1] = std::min(w[i + 1], std::max(0.0, w[i] + 2 * h[i] * hi));
    }
    // Backward pass, run after the forward one, leaves room to brake with the most negative
    // allowed acceleration before every slow point.
    for (std::size_t i = n - 1; i > 0; --i) {
        const double lo = accelerationRange(points[i], w[i], m.accel).first;
        w[i - 1] = std::min(w[i - 1], std::max(0.0, w[i] - 2 * h[i - 1] * lo));
    }
    double seconds = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Constant acceleration over a step takes 2h/(v_i + v_{i+1}): h = 0.01 in at 1 in/s both
        // ends gives 0.01 s. A step between two rests adds nothing.
        const double v = std::sqrt(w[i]) + std::sqrt(w[i + 1]);
        if (v > 0) seconds += 2 * h[i] / v;
    }
    return seconds;
}

// ---- Replaying the files ----

std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double distanceToSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = b - a;
    const double length2 = dot(ab, ab);
    // The projection is clamped to the segment; a zero-length segment measures the distance to a.
    const double t = length2 > 0 ? std::clamp(dot(p - a, ab) / length2, 0.0, 1.0) : 0;
    return norm(p - (a + t * ab));
}

// The figures of one block: `counts` holds the chips' counts from the block's start (at rest)
// to its end, one entry per tick.
void measureBlock(const std::vector<std::array<long long, 3>>& counts, const DenseStroke& stroke,
                  double feed, const BenchMachine& m, MotionFigures& figures, double& pathLength,
                  double& pathAtFeed) {
    const std::array<double, 3> scale{m.countsPerInch, m.countsPerInch, m.countsPerInchZ};
    // Z may move at no more than the smaller of the feed and the plunge speed.
    const std::array<double, 3> axisSpeed{feed, feed, std::min(feed, m.plunge)};
    const auto n = static_cast<long>(counts.size());
    // Before the block and after it the machine rests.
    auto at = [&](long i) {
        const auto& c = counts[static_cast<std::size_t>(std::clamp(i, 0L, n - 1))];
        return Vector3{c[0] / scale[0], c[1] / scale[1], c[2] / scale[2]};
    };
    auto countAt = [&](long i, std::size_t k) {
        return counts[static_cast<std::size_t>(std::clamp(i, 0L, n - 1))][k];
    };
    // Squared length of a step off by one count on every axis; with the default machine its root
    // is about 1.5e-4 in.
    double slack2 = 0;
    for (double s : scale)
        slack2 += 1 / (s * s);
    std::size_t segment = 0;
    const auto& polyline = stroke.programmed;
    // Runs kAccelWindow ticks past each end so that speeding up from rest and stopping are
    // measured too.
    for (long i = 1 - kAccelWindow; i < n + kAccelWindow; ++i) {
        // The run loop's own limits, tick by tick, up to the rounding of the counts.
        double step2 = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const long long increment = countAt(i, k) - countAt(i - 1, k);
            const long long before = countAt(i - 1, k) - countAt(i - 2, k);
            // With the defaults the X limit is 100/60 · 1/600 · 10160 ≈ 28.2 counts per tick plus
            // one count of rounding.
            const bool tooFast =
                static_cast<double>(std::llabs(increment)) > axisSpeed[k] * kTick * scale[k] + 1;
            // The change of increment allowed is 10 · (1/600)² · 10160 ≈ 0.28 counts plus two, so
            // a change of 3 counts counts as a fault.
            const bool tooSudden = static_cast<double>(std::llabs(increment - before)) >=
                                   m.accel * kTick * kTick * scale[k] + 2;
            // One tick can add up to four faults: each axis here, plus the path step below.
            if (tooFast || tooSudden) ++figures.tickLimitFaults;
            step2 += (increment / scale[k]) * (increment / scale[k]);
        }
        if (std::sqrt(step2) > feed * kTick + std::sqrt(slack2)) ++figures.tickLimitFaults;

        // Centred difference over 6 ticks, that is 0.01 s.
        const Vector3 span = at(i + kSpeedWindow / 2) - at(i - kSpeedWindow / 2);
        const double speed = norm(span) / (kSpeedWindow * kTick);
        figures.speedRatio = std::max(figures.speedRatio, speed / feed);
        figures.speedRatio = std::max(figures.speedRatio,
                                      std::fabs(span[2]) / (kSpeedWindow * kTick) / axisSpeed[2]);
        // Second difference over ±12 ticks (0.02 s); dividing by the window squared gives each
        // axis' acceleration.
        const Vector3 second = at(i + kAccelWindow) - 2.0 * at(i) + at(i - kAccelWindow);
        const double window2 = (kAccelWindow * kTick) * (kAccelWindow * kTick);
        for (std::size_t k = 0; k < 3; ++k)
            figures.accelRatio =
                std::max(figures.accelRatio, std::fabs(second[k]) / window2 / m.accel);

        // Path length and deviation use only the block's own ticks, not the padded rest on either
        // side.
        if (i < 1 || i >= n) continue;
        const double step = norm(at(i) - at(i - 1));
        pathLength += step;
        if (speed >= 0.95 * feed) pathAtFeed += step;

        // The motion runs along the polyline: look a little back and a stretch ahead.
        const Vector3 p = at(i);
        double best = std::numeric_limits<double>::infinity();
        std::size_t bestSegment = segment;
        // The search starts 8 segments behind and reaches 2000 ahead of the last match, which
        // bounds the cost on long polylines.
        const std::size_t from = segment > 8 ? segment - 8 : 0;
        for (std::size_t s = from; s + 1 < polyline.size() && s < segment + 2000; ++s) {
            const double d = distanceToSegment(p, polyline[s], polyline[s + 1]);
            if (d < best) best = d, bestSegment = s;
        }
        segment = bestSegment;
        figures.maxDeviation = std::max(figures.maxDeviation, best);
    }
}

}  // namespace

// Speeds are turned from inches per second into per minute; rapids and the rapid acceleration are
// fixed, and the fourth axis is zero. A failed write throws.
void writeBenchSettings(const std::filesystem::path& folder, const BenchMachine& machine) {
    MachineConfig config;
    config.axisScale = {static_cast<float>(machine.countsPerInch),
                        static_cast<float>(machine.countsPerInch),
                        static_cast<float>(machine.countsPerInchZ), 0};
    config.rapidSpeed = {200, 200, 100, 0};
    config.cutSpeed = {static_cast<float>(machine.feed * 60), static_cast<float>(machine.feed * 60),
                       static_cast<float>(machine.plunge * 60), 0};
    config.cutAccel = {static_cast<float>(machine.accel), static_cast<float>(machine.accel),
                       static_cast<float>(machine.accel), 0};
    config.rapidAccel = {20, 20, 20, 0};
    // Without its settings the preprocessor would plan for some other machine.
    if (const Outcome written = writeZiridivConfig(folder, config); written.failed())
        throw std::runtime_error(written.reason());
}

// Each stroke is timed from rest to rest; nothing is added for travel between strokes.
double timeOptimalSeconds(const std::vector<DenseStroke>& strokes, double feed,
                          const BenchMachine& machine) {
    double seconds = 0;
    for (const DenseStroke& stroke : strokes)
        seconds += strokeSeconds(stroke.curve, feed, machine);
    return seconds;
}

MotionFigures measureMotion(const std::string& base, const DenseProgram& program,
                            const BenchMachine& machine) {
    MotionFigures figures;
    const ProgramFileNames names = programFileNames(base);
    std::ifstream opFile(names.opFile, std::ios::binary);
    const auto header = readOpFileHeader(opFile);
    // Without a readable header every figure stays zero.
    if (!header) return figures;
    const std::vector<std::uint8_t> motion = fileBytes(names.motionDataFile);
    const std::array<double, 3> scale{machine.countsPerInch, machine.countsPerInch,
                                      machine.countsPerInchZ};
    std::array<long long, 3> counts{};
    std::size_t motionAt = 0;
    std::size_t block = 0;
    double pathLength = 0;
    double pathAtFeed = 0;
    long ticks = 0;
    for (;;) {
        const Op op = readOp(opFile);
        if (op.code == OpEndOfProgram) break;
        if (op.code == OpNonContinuousMove) {
            for (std::size_t k = 0; k < 3; ++k)
                if (op.move.which & (1u << k)) counts[k] = std::llround(scale[k] * op.move.endp[k]);
        }
        if (op.code != OpContinuousBlock) continue;
        // op.value is the block's byte length; blocks are consecutive slices of the motion data,
        // clamped to the bytes left.
        const auto size = static_cast<std::size_t>(op.value);
        const std::span<const std::uint8_t> bytes(motion.data() + motionAt,
                                                  std::min(size, motion.size() - motionAt));
        motionAt += size;
        // The first entry is the position at the block's start.
        std::vector<std::array<long long, 3>> blockCounts{counts};
        std::size_t index = 0;
        // Each tick decodes one sample per chip in axisMask. A block with fewer than two bytes
        // still gets one tick if it has any bytes.
        while (index + 2 <= bytes.size() || (blockCounts.size() == 1 && !bytes.empty())) {
            for (std::size_t chip = 0; chip < 4; ++chip) {
                if (!(header->axisMask & (1u << chip))) continue;
                const DecodedSample sample = decodeSample(bytes, index);
                index = sample.next;
                // The fourth chip's sample is decoded to keep the index in step, but it changes no
                // count.
                if (chip < 3) counts[chip] += sample.value;
            }
            blockCounts.push_back(counts);
            ++ticks;
        }
        // Block k is measured against stroke k; extra blocks still count toward the seconds.
        if (block < program.strokes.size())
            measureBlock(blockCounts, program.strokes[block], program.feed, machine, figures,
                         pathLength, pathAtFeed);
        ++block;
    }
    // Only ticks of continuous blocks count toward the seconds.
    figures.seconds = static_cast<double>(ticks) * kTick;
    figures.shareAtFeed = pathLength > 0 ? pathAtFeed / pathLength : 0;
    return figures;
}

}  // namespace vantor::bench
