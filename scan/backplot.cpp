/*
 * Replays a preprocessed program's op file and motion data from the machine's current position to
 * draw its toolpath. readProgramPicture walks the ops in order. Point-to-point moves set the
 * machine position, and continuous blocks sum sample deltas read in sequence from the motion data
 * file. Each position goes, in view coordinates, to a PathBuilder that decides what enters the
 * picture's path and bounds. Backplot::showProgram gathers the start position, work origin, scales
 * and axis swap, and passes the finished picture to the view.
 */
#include "scan/backplot.h"

#include <cmath>
#include <fstream>
#include <vector>

#include "motion/motion_chips.h"
#include "motion/motion_environment.h"
#include "program_files/motion_data.h"
#include "program_files/op_file.h"
#include "program_files/program_files.h"

namespace vantor {

namespace {

// Collects the path, leaving out vertices within the tolerance of the last one kept (the last
// position of a block is kept all the same) and thinning what was kept when there are too many.
class PathBuilder {
  public:
    PathBuilder(ProgramPicture& picture, double tolerance)
        : picture_(picture), tolerance_(tolerance) {}

    // Cut points closer than the tolerance to the last kept vertex are held back as skipped_. A
    // rapid point is always kept, after first flushing any held point so the previous cut ends
    // where it really ended.
    void add(const ScanPoint& at, bool rapid) {
        std::vector<ProgramPicture::Vertex>& path = picture_.path;
        if (!rapid && !path.empty() && distance(path.back().at, at) < tolerance_) {
            skipped_ = at;
            haveSkipped_ = true;
            return;
        }
        if (rapid) finish();
        keep({at, rapid});
    }
    void finish() {
        if (haveSkipped_) keep({skipped_, false});
    }

  private:
    static double distance(const ScanPoint& a, const ScanPoint& b) {
        return std::sqrt((a.u - b.u) * (a.u - b.u) + (a.v - b.v) * (a.v - b.v) +
                         (a.w - b.w) * (a.w - b.w));
    }
    void keep(const ProgramPicture::Vertex& vertex) {
        haveSkipped_ = false;
        picture_.path.push_back(vertex);
        picture_.bounds.include(vertex.at);
        // Each push past kMaxBackplotVertices thins again and doubles the tolerance once more.
        if (picture_.path.size() > kMaxBackplotVertices) thin();
    }
    void thin() {
        // The doubled tolerance also applies to later adds. The first vertex and every rapid
        // survive; at 0.004, a cut vertex 0.003 from the last survivor is dropped.
        tolerance_ *= 2;
        std::vector<ProgramPicture::Vertex> kept;
        kept.reserve(picture_.path.size() / 2);
        for (const ProgramPicture::Vertex& v : picture_.path)
            if (kept.empty() || v.rapid || distance(kept.back().at, v.at) >= tolerance_)
                kept.push_back(v);
        picture_.path = std::move(kept);
    }

    ProgramPicture& picture_;
    double tolerance_;
    ScanPoint skipped_;
    bool haveSkipped_ = false;
};

}  // namespace

ProgramPicture readProgramPicture(const std::string& programPath, const BackplotStart& start,
                                  double tolerance) {
    ProgramPicture picture;
    const auto base = programBaseName(programPath);
    // A path that is not a part program, or an op file without a readable header, gives an empty
    // picture.
    if (!base) return picture;
    const ProgramFileNames names = programFileNames(*base);
    std::ifstream ops(names.opFile, std::ios::binary);
    const auto header = readOpFileHeader(ops);
    if (!header) return picture;
    std::ifstream motion(names.motionDataFile, std::ios::binary);

    std::array<double, 4> machine = start.machine;
    auto viewPoint = [&] {
        // View coordinates turn the plane a quarter: machine X 3 and Y 1 with a zero origin give u
        // 1 and v -3; A is not drawn.
        return ScanPoint{machine[1] - start.workOrigin[1], -(machine[0] - start.workOrigin[0]),
                         machine[2] - start.workOrigin[2]};
    };
    PathBuilder path(picture, tolerance);
    path.add(viewPoint(), true);
    std::vector<std::uint8_t> block;
    for (;;) {
        const Op op = readOp(ops);
        if (op.code == OpEndOfProgram) break;
        if (op.code == OpNonContinuousMove) {
            auto set = [&](int axis, double program) {
                const auto a = static_cast<std::size_t>(axis);
                // Axes with a zero scale keep their position.
                if (start.axisScale[a] != 0) machine[a] = program + start.workOrigin[a];
            };
            const NonContinuousMove& m = op.move;
            if (!start.swapXY) {
                if ((m.which & 1) != 0) set(0, m.endp[0]);
                if ((m.which & 2) != 0) set(1, m.endp[1]);
            } else {
                if ((m.which & 1) != 0) set(1, m.endp[0]);
                if ((m.which & 2) != 0) set(0, -m.endp[1]);
            }
            if ((m.which & 4) != 0) set(2, m.endp[2]);
            if ((m.which & 8) != 0) set(3, m.endp[3]);
            path.add(viewPoint(), true);
        } else if (op.code == OpContinuousBlock && op.value > 0) {
            block.resize(static_cast<std::size_t>(op.value));
            // Motion data is read in op order, and a short read keeps only the bytes that arrived.
            motion.read(reinterpret_cast<char*>(block.data()), op.value);
            block.resize(static_cast<std::size_t>(std::max<std::streamsize>(motion.gcount(), 0)));
            std::array<std::int64_t, 4> counts{};
            for (std::size_t a = 0; a < 4; ++a)
                counts[a] = std::llround(machine[a] * start.axisScale[a]);
            std::size_t index = 0;
            // A tick takes one sample of each axis of the mask; the last byte alone is no tick.
            while (index + 1 < block.size() || (index == 0 && !block.empty())) {
                for (std::size_t a = 0; a < 4; ++a) {
                    // Only axes in the header's mask have samples, one each per tick, in X, Y, Z,
                    // A order.
                    if ((header->axisMask & (1u << a)) == 0) continue;
                    const DecodedSample sample = decodeSample(block, index);
                    index = sample.next;
                    counts[a] += sample.value;
                }
                for (std::size_t a = 0; a < 4; ++a)
                    if (start.axisScale[a] != 0 && (header->axisMask & (1u << a)) != 0)
                        machine[a] = static_cast<double>(counts[a]) / start.axisScale[a];
                path.add(viewPoint(), false);
            }
            path.finish();
        }
    }
    path.finish();
    return picture;
}

void Backplot::showProgram(const std::string& programPath) {
    if (!enabled_) return;
    const MachineConfig& c = env_.config();
    BackplotStart start;
    for (int axis = 0; axis < 4; ++axis) {
        const auto a = static_cast<std::size_t>(axis);
        start.machine[a] = chips_.desiredPosition(axis);
        start.workOrigin[a] = env_.coordinates.workOrigin[a];
        start.axisScale[a] = c.axisScale[a];
    }
    start.swapXY = c.swapXY;
    const double unit = c.metricUnits ? 25.4 : 1.0;
    // The tolerance is 0.002 in inches or 0.0508 in millimetres, the same length.
    view_.showProgram(readProgramPicture(programPath, start, 0.002 * unit), unit);
    // Drawn now, before the stream starts: while it streams only the tool moves on the picture.
    env_.ui.repaintMainWindow();
}

}  // namespace vantor
