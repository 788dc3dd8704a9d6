/*
 * Levels a G-code program against a scanned height map one line at a time. levelLine parses each
 * line and lets applyCodes update the modal state: motion, plane, units, distance modes and G64 P.
 * Lines are copied unchanged except feed moves with axis words. Those go to feed, which turns arcs
 * into lines with arcPoints, cuts every line at grid crossings and at maxPiece_ with addPiece, and
 * writes each point raised by the map's height. position_, known_, levelOffset_ and written_ carry
 * the tool's place from line to line, so lines must come in program order. levelProgramFile runs
 * the leveller over a whole file into a staged output that is committed only after the last line.
 */
#include "preprocessor/program_levelling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <system_error>

#include "preprocessor/line_reader.h"
#include "preprocessor/preprocess_errors.h"
#include "preprocessor/staged_file.h"

namespace vantor {
namespace {

constexpr double kMillimetresPerInch = 25.4;
// Arcs become lines this close to the circle when the program sets no G64 P.
constexpr double kDefaultToleranceInches = 0.0005;
// An arc whose end lies farther than this off its circle is a mistake in the program.
constexpr double kArcEndSlackInches = 0.002;

// Indices into Point and known_, in the order of kLevelledAxes.
constexpr std::size_t X = 0, Y = 1, Z = 2, A = 3;
constexpr std::array<char, 4> kLevelledAxes{'X', 'Y', 'Z', 'A'};

bool hasAxisWord(const GCodeLine& words) {
    return words.has('X') || words.has('Y') || words.has('Z') || words.has('A');
}

// G codes are held in tenths (G1 as 10, G64 as 640), so `code` must be given the same way; only
// the first gCount entries belong to the line.
bool hasG(const GCodeLine& words, int code) {
    return std::find(words.gCodes.begin(), words.gCodes.begin() + words.gCount, code) !=
           words.gCodes.begin() + words.gCount;
}

// M0, M1, M2 and M30: feed writes these after the levelled move instead of before it.
bool isStop(int m) {
    return m == 0 || m == 1 || m == 2 || m == 30;
}

// A number as the levelled program writes it: five decimals at most, no trailing zeros.
void appendNumber(std::string& out, double value) {
    // Example: 1.25 prints as "1.25000" and trims to "1.25"; 3 trims to "3." and then "3";
    // -0.000001 prints as "-0.00000", trims to "-0" and is written as "0".
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.5f", value);
    std::string_view text = buffer;
    while (text.back() == '0')
        text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
    if (text == "-0") text = "0";
    out += text;
}

// Rounds to the five decimals appendNumber prints, so the relative differences in writePoint are
// taken between the values actually written.
double rounded(double value) {
    return std::round(value * 1e5) / 1e5;
}

// Writes a code given in tenths: 640 gives G64 and 641 gives G64.1; a space goes before it unless
// the line so far is empty or ends a line.
void appendCode(std::string& out, char letter, int tenths) {
    if (!out.empty() && out.back() != '\n') out += ' ';
    out += letter;
    appendNumber(out, tenths / 10.0);
}

}  // namespace

// With no maxPiece set, the smallest gap between neighbouring grid lines of either axis is found,
// starting from the column span, and a quarter of it is used; e.g. columns 0, 5, 10 and rows 0, 4,
// 8 give a smallest gap of 4 and pieces of 1.
ProgramLeveller::ProgramLeveller(const HeightMap& map, const LevelSettings& settings)
    : map_(map), settings_(settings) {
    maxPiece_ = settings.maxPiece;
    if (maxPiece_ <= 0) {
        double step = map.columns().back() - map.columns().front();
        for (const auto* lines : {&map.columns(), &map.rows()})
            for (std::size_t i = 1; i < lines->size(); ++i)
                step = std::min(step, (*lines)[i] - (*lines)[i - 1]);
        maxPiece_ = step / 4;
    }
}

// Returns 1 while either side's units are unknown or both agree; otherwise 25.4 for a millimetre
// program on an inch machine and 1/25.4 the other way round. Dividing program coordinates by it
// gives machine units, the units of the scan.
double ProgramLeveller::programUnitsPerMachineUnit() const {
    if (!programMetric_ || !settings_.machineMetric || *programMetric_ == *settings_.machineMetric)
        return 1;
    return *programMetric_ ? kMillimetresPerInch : 1 / kMillimetresPerInch;
}

void ProgramLeveller::levelLine(std::string_view text, long number, std::string& out) {
    ++totals_.lines;
    auto verbatim = [&] {
        out += text;
        out += '\n';
    };
    // After M2 or M30 every further line is copied unchanged.
    if (ended_) return verbatim();
    try {
        parseGCodeLine(text, words_);
    } catch (const std::invalid_argument& error) {
        throw ProgramError(number, error.what());
    }
    // A block-deleted line is skipped by the machine, and "%" marks carry nothing to level.
    if (words_.kind != GCodeLine::Kind::Words) return verbatim();
    // Modal codes act before the move, so a G1 or G21 on a line already governs that same line's
    // axis words.
    applyCodes(words_, number);
    // ended_ takes effect from the next line, so this line is still levelled.
    for (int i = 0; i < words_.mCount; ++i)
        if (words_.mCodes[static_cast<std::size_t>(i)] == 2 ||
            words_.mCodes[static_cast<std::size_t>(i)] == 30)
            ended_ = true;

    // G28 and G53 are held in tenths as 280 and 530.
    const bool machineMove = hasG(words_, 280) || hasG(words_, 530);
    if (machineMove) {
        // The named axes (every axis for a bare G28) end somewhere the scan's coordinates do not
        // say: the program must tell where it goes next before a feed move.
        const bool bare = !hasAxisWord(words_);
        for (std::size_t axis = 0; axis < 4; ++axis)
            if (bare || words_.has(kLevelledAxes[axis])) known_[axis] = false;
        return verbatim();
    }
    // Lines without axis words, and axis words before any motion mode, pass through unchanged.
    if (!hasAxisWord(words_) || motion_ == Motion::None) return verbatim();
    // Rapids are kept as written but still move position_, so a later feed starts from the right
    // place.
    if (motion_ == Motion::Rapid) {
        rapid(words_);
        return verbatim();
    }
    feed(words_, number, out);
}

void ProgramLeveller::applyCodes(const GCodeLine& words, long number) {
    for (int i = 0; i < words.gCount; ++i) {
        const int code = words.gCodes[static_cast<std::size_t>(i)];
        // Each G code changes the modal state in the order written on the line.
        switch (code) {
            case 0:
                motion_ = Motion::Rapid;
                break;
            case 10:
                motion_ = Motion::Linear;
                break;
            case 20:
                motion_ = Motion::Clockwise;
                break;
            case 30:
                motion_ = Motion::CounterClockwise;
                break;
            case 170:
                plane_ = 17;
                break;
            case 180:
                plane_ = 18;
                break;
            case 190:
                plane_ = 19;
                break;
            case 200:
            case 210: {
                if (!settings_.machineMetric)
                    throw ProgramError(number, std::string(code == 200 ? "G20" : "G21") +
                                                   " names the program's units, but the "
                                                   "machine's units are not known (ziridiv.cfg)");
                // What the program said so far stays where it is: in the new units.
                const double before = programUnitsPerMachineUnit();
                programMetric_ = code == 210;
                // Example: on an inch machine with no units said yet, before is 1; G21 makes the
                // factor 25.4, so ratio is 25.4 and an X of 2 becomes 50.8.
                const double ratio = programUnitsPerMachineUnit() / before;
                for (std::size_t axis : {X, Y, Z}) {
                    position_[axis] *= ratio;
                    written_[axis] *= ratio;
                }
                levelOffset_ *= ratio;
                break;
            }
            case 900:
                absolute_ = true;
                break;
            case 910:
                absolute_ = false;
                break;
            case 901:
                arcCentreAbsolute_ = true;
                break;
            case 911:
                arcCentreAbsolute_ = false;
                break;
            case 640:
                // A G64 without P keeps the earlier tolerance.
                if (words.has('P')) tolerance_ = words.get('P');
                break;
            case 920:
            case 921:
                throw ProgramError(number,
                                   "G92 shifts the coordinates the scan was measured in; "
                                   "a levelled program cannot use it");
            case 730:
            case 810:
            case 820:
            case 830:
            case 850:
            case 890:
                throw ProgramError(number, "a drilling cycle (G" + std::to_string(code / 10) +
                                               ") cannot be levelled; write its moves out");
            default:
                break;
        }
    }
}

void ProgramLeveller::rapid(const GCodeLine& words) {
    for (std::size_t axis = 0; axis < 4; ++axis) {
        const char letter = kLevelledAxes[axis];
        if (!words.has(letter)) continue;
        // Absolute words set the position and mark the axis known; relative words only shift it,
        // so they never make an unknown axis known.
        if (absolute_) {
            position_[axis] = words.get(letter);
            known_[axis] = true;
            // The machine goes to the Z written: no surface height is added any more.
            if (axis == Z) levelOffset_ = 0;
        } else {
            position_[axis] += words.get(letter);
        }
    }
}

void ProgramLeveller::feed(const GCodeLine& words, long number, std::string& out) {
    try {
        checkWordLetters(words);
    } catch (const std::invalid_argument& error) {
        throw ProgramError(number, error.what());
    }
    const bool arc = motion_ == Motion::Clockwise || motion_ == Motion::CounterClockwise;
    if (arc && plane_ != 17)
        throw ProgramError(number, "only arcs in the XY plane (G17) can be levelled");
    // A is written on every piece when the line names it or its position is already known.
    const bool withA = words.has('A') || known_[A];
    for (std::size_t axis = 0; axis < 3; ++axis)
        if (!known_[axis])
            throw ProgramError(number,
                               "a feed move from a position the program has not set (at its "
                               "start, or after G28 or G53): move to X, Y and Z with G0 first");
    if (words.has('A') && !known_[A])
        throw ProgramError(number, "a feed move of A from an A position the program has not set");

    // end keeps the start's value on every axis the line does not name.
    const Point start = position_;
    Point end = position_;
    for (std::size_t axis = 0; axis < 4; ++axis)
        if (words.has(kLevelledAxes[axis]))
            end[axis] = absolute_ ? words.get(kLevelledAxes[axis])
                                  : position_[axis] + words.get(kLevelledAxes[axis]);

    // points_ receives only the points after start, from arcPoints or addPiece.
    points_.clear();
    if (arc)
        arcPoints(words, start, end, number);
    else
        addPiece(start, end, number);

    // The line's other words (feed, spindle, modes) go first, on a line of their own; a stop or
    // the program's end comes after the move.
    std::string before;
    // N goes through appendCode in tenths: N12 becomes 120 and prints as N12.
    if (words.has('N')) appendCode(before, 'N', static_cast<int>(words.get('N') * 10));
    for (int i = 0; i < words.gCount; ++i) {
        const int code = words.gCodes[static_cast<std::size_t>(i)];
        // The motion codes G0 to G3 are dropped because writePoint starts the first piece with G1.
        if (code != 0 && code != 10 && code != 20 && code != 30) appendCode(before, 'G', code);
    }
    // Every other letter word (F, S, P and the like) is copied in alphabetical order; axis,
    // arc-centre, radius and N words are left out.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (!words.has(letter) ||
            std::string_view("XYZAIJKRN").find(letter) != std::string_view::npos)
            continue;
        if (!before.empty()) before += ' ';
        before += letter;
        appendNumber(before, words.get(letter));
    }
    for (int i = 0; i < words.mCount; ++i) {
        const int code = words.mCodes[static_cast<std::size_t>(i)];
        // M codes are held whole, so they are multiplied by 10 for appendCode's tenths.
        if (!isStop(code)) appendCode(before, 'M', code * 10);
    }
    if (!before.empty()) {
        out += before;
        out += '\n';
    }

    // written_ starts at the machine's real Z: the program's Z plus the height the previous feed
    // added.
    written_ = start;
    written_[Z] += levelOffset_;
    const double scale = programUnitsPerMachineUnit();
    bool first = true;
    Point machine{};
    for (const Point& p : points_) {
        machine = p;
        // The height is looked up in machine units and converted back: for a millimetre program on
        // an inch machine, X 25.4 is looked up at 1, and a height of 0.01 becomes 0.254.
        machine[Z] += map_.heightAt(p[X] / scale, p[Y] / scale) * scale;
        writePoint(machine, withA, first, out);
        first = false;
    }
    position_ = end;
    // levelOffset_ keeps the height added at the end, so the next feed's written_ starts where the
    // machine's Z really is; an absolute rapid Z clears it.
    levelOffset_ = machine[Z] - end[Z];
    ++totals_.feedMoves;

    std::string after;
    for (int i = 0; i < words.mCount; ++i) {
        const int code = words.mCodes[static_cast<std::size_t>(i)];
        if (isStop(code)) appendCode(after, 'M', code * 10);
    }
    if (!after.empty()) {
        out += after;
        out += '\n';
    }
}

void ProgramLeveller::writePoint(const Point& p, bool withA, bool first, std::string& out) {
    // Only the first piece carries G1; the others follow as modal G1 lines.
    if (first) out += "G1 ";
    for (std::size_t axis = 0; axis < (withA ? 4u : 3u); ++axis) {
        if (axis > 0) out += ' ';
        out += kLevelledAxes[axis];
        // Relative pieces are differences of rounded positions, so that their rounding does not
        // add up along a long move.
        appendNumber(out, absolute_ ? p[axis] : rounded(p[axis]) - rounded(written_[axis]));
    }
    out += '\n';
    written_ = p;
    ++totals_.piecesWritten;
}

void ProgramLeveller::arcPoints(const GCodeLine& words, const Point& start, const Point& end,
                                long number) {
    const bool clockwise = motion_ == Motion::Clockwise;
    // inch is the number of program units in an inch. It scales the inch-based slack and the
    // default tolerance, and inches are assumed when no units are known.
    const double inch =
        programMetric_.value_or(settings_.machineMetric.value_or(false)) ? kMillimetresPerInch : 1;
    double cx = 0, cy = 0;
    if (words.has('R')) {
        const double dx = end[X] - start[X], dy = end[Y] - start[Y];
        const double chord = std::hypot(dx, dy);
        const double r = words.get('R');
        if (chord == 0) throw ProgramError(number, "an arc by R cannot end where it starts");
        // h2 is the squared distance from the chord's midpoint to the centre; a slightly negative
        // value within the slack is clamped to 0, giving a half circle.
        const double h2 = r * r - chord * chord / 4;
        if (h2 < -kArcEndSlackInches * inch * std::abs(r))
            throw ProgramError(number, "the arc's radius R is shorter than half its chord");
        // The centre lies right of the chord for a short clockwise arc, left for counterclockwise;
        // a negative R asks for the long way round.
        const double h = std::sqrt(std::max(0.0, h2)) * ((clockwise == (r > 0)) ? 1 : -1);
        // Example: clockwise from (0,0) to (2,0) with R 2: chord 2, h2 3, h +1.732, so the centre
        // is (1, -1.732) and the arc passes over the top.
        cx = (start[X] + end[X]) / 2 + h * dy / chord;
        cy = (start[Y] + end[Y]) / 2 - h * dx / chord;
    } else {
        const double i = words.has('I') ? words.get('I') : 0;
        const double j = words.has('J') ? words.get('J') : 0;
        cx = arcCentreAbsolute_ ? i : start[X] + i;
        cy = arcCentreAbsolute_ ? j : start[Y] + j;
    }
    const double r0 = std::hypot(start[X] - cx, start[Y] - cy);
    const double r1 = std::hypot(end[X] - cx, end[Y] - cy);
    if (r0 == 0) throw ProgramError(number, "the arc's centre lies on its start");
    // The start and end radii may differ by the larger of the inch slack and 0.1% of the radius;
    // within that, the pieces blend the radius linearly.
    if (std::abs(r0 - r1) > std::max(kArcEndSlackInches * inch, 0.001 * r0))
        throw ProgramError(number, "the arc's end does not lie on its circle");
    const double a0 = std::atan2(start[Y] - cy, start[X] - cx);
    const double a1 = std::atan2(end[Y] - cy, end[X] - cx);
    constexpr double kTurn = 2 * std::numbers::pi;
    double sweep = clockwise ? a0 - a1 : a1 - a0;
    while (sweep <= 1e-12)
        sweep += kTurn;
    if (std::abs(end[X] - start[X]) + std::abs(end[Y] - start[Y]) == 0 && !words.has('R'))
        sweep = kTurn;
    const double tolerance =
        tolerance_ && *tolerance_ > 0 ? *tolerance_ : kDefaultToleranceInches * inch;
    const double r = std::max(r0, r1);
    // The angle whose chord strays from the circle by exactly the tolerance: with tolerance 0.0005
    // and radius 1, the step is about 0.063 rad, so a quarter circle takes 25 pieces.
    const double step = tolerance >= r
                            ? std::numbers::pi / 2
                            : std::min(std::numbers::pi / 2, 2 * std::acos(1 - tolerance / r));
    const int pieces = std::max(1, static_cast<int>(std::ceil(sweep / step)));
    Point from = start;
    for (int k = 1; k <= pieces; ++k) {
        const double f = static_cast<double>(k) / pieces;
        Point to = end;
        // Intermediate points lie on the blended radius, with Z and A interpolated linearly; the
        // last point is the end itself, so rounding never moves it.
        if (k < pieces) {
            const double angle = a0 + (clockwise ? -sweep : sweep) * f;
            const double radius = r0 + (r1 - r0) * f;
            to[X] = cx + radius * std::cos(angle);
            to[Y] = cy + radius * std::sin(angle);
            to[Z] = start[Z] + (end[Z] - start[Z]) * f;
            to[A] = start[A] + (end[A] - start[A]) * f;
        }
        addPiece(from, to, number);
        from = to;
    }
}

// Both ends must lie inside the map's coverage in machine units. The piece is cut where it crosses
// column and row lines, and each span is split further into parts no longer than maxPiece_.
void ProgramLeveller::addPiece(const Point& from, const Point& to, long number) {
    const double scale = programUnitsPerMachineUnit();
    const double x0 = from[X] / scale, y0 = from[Y] / scale;
    const double x1 = to[X] / scale, y1 = to[Y] / scale;
    auto refuse = [&](double x, double y) {
        char where[160];
        std::snprintf(where, sizeof where,
                      "X%.4f Y%.4f lies outside the scanned area (X %.4f to %.4f, Y %.4f to "
                      "%.4f, and half a step around)",
                      x * scale, y * scale, map_.columns().front() * scale,
                      map_.columns().back() * scale, map_.rows().front() * scale,
                      map_.rows().back() * scale);
        throw ProgramError(number, where);
    };
    if (!map_.covers(x0, y0)) refuse(x0, y0);
    if (!map_.covers(x1, y1)) refuse(x1, y1);

    // Where the piece crosses the grid's lines, as fractions of it.
    std::vector<double> cuts{0.0, 1.0};
    auto crossings = [&cuts](const std::vector<double>& lines, double a, double b) {
        if (a == b) return;
        // upper_bound and lower_bound leave out grid lines at the ends themselves, so no cut falls
        // on 0 or 1.
        const auto low = std::upper_bound(lines.begin(), lines.end(), std::min(a, b));
        const auto high = std::lower_bound(lines.begin(), lines.end(), std::max(a, b));
        for (auto line = low; line < high; ++line)
            cuts.push_back((*line - a) / (b - a));
    };
    // Example: x from 1 to 7 over columns 0, 5, 10 cuts at 4/6; with maxPiece_ 1 the spans of
    // length 4 and 2 become 4 and 2 pieces.
    crossings(map_.columns(), x0, x1);
    crossings(map_.rows(), y0, y1);
    std::sort(cuts.begin(), cuts.end());

    const double length = std::hypot(x1 - x0, y1 - y0);
    for (std::size_t i = 1; i < cuts.size(); ++i) {
        const double span = cuts[i] - cuts[i - 1];
        // Crossings that meet at the same fraction give a zero span, which is skipped.
        if (span <= 0) continue;
        // The 1e-9 keeps a span that is an exact multiple of maxPiece_ from gaining an extra piece
        // through rounding.
        const int pieces =
            std::max(1, static_cast<int>(std::ceil(length * span / maxPiece_ - 1e-9)));
        for (int k = 1; k <= pieces; ++k) {
            const double f = cuts[i - 1] + span * k / pieces;
            Point p;
            for (std::size_t axis = 0; axis < 4; ++axis)
                p[axis] = f >= 1.0 ? to[axis] : from[axis] + (to[axis] - from[axis]) * f;
            points_.push_back(p);
        }
    }
}

LevelOutcome levelProgramFile(const std::filesystem::path& scanFile,
                              const std::filesystem::path& program,
                              const std::filesystem::path& output, const LevelSettings& settings) {
    LevelOutcome outcome;
    // Compares file identity first; when that fails (for example, the output does not exist yet),
    // it compares the normalised paths.
    auto same = [](const std::filesystem::path& a, const std::filesystem::path& b) {
        std::error_code error;
        if (std::filesystem::equivalent(a, b, error)) return true;
        return std::filesystem::weakly_canonical(a, error) ==
               std::filesystem::weakly_canonical(b, error);
    };
    if (same(output, program) || same(output, scanFile)) {
        outcome.exitCode = kPreprocessBadArguments;
        outcome.message = "the levelled program must be a new file beside the original, not " +
                          std::string(same(output, program) ? "the program" : "the scan") +
                          " itself";
        return outcome;
    }
    try {
        const HeightMap map = readHeightMap(scanFile, outcome.scan);
        ProgramLeveller leveller(map, settings);
        LineReader reader(program);
        StagedFile file(output);
        std::string text;
        std::string_view line;
        bool first = true;
        auto put = [&file](const std::string& bytes) {
            file.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        };
        // The header is built from the scan's identity and the program's file name.
        const std::string header = levelledHeader(outcome.scan, program.filename().string()) + "\n";
        while (reader.next(line)) {
            text.clear();
            // A leading % line stays first, with the header right after it; otherwise the header
            // comes before the first line.
            const bool percent = first && line.substr(0, 1) == "%";
            if (first && !percent) text = header;
            leveller.levelLine(line, reader.lineNumber(), text);
            if (percent) text += header;
            first = false;
            put(text);
        }
        // An empty program still yields a file holding only the header.
        if (first) put(header);
        file.close();
        // commit is reached only after every line is levelled and the file is closed; any throw
        // before it skips the commit.
        file.commit();
        outcome.totals = leveller.totals();
    } catch (const HeightMapError& error) {
        outcome.exitCode = kLevelScanNotAGrid;
        outcome.message = scanFile.filename().string() + ": " + error.what();
    } catch (const ProgramError& error) {
        outcome.exitCode = kPreprocessProgramError;
        outcome.message = error.what();
    } catch (const FileError& error) {
        outcome.exitCode = kPreprocessFileError;
        outcome.message = error.what();
    } catch (const std::bad_alloc&) {
        outcome.exitCode = kPreprocessInternalError;
        outcome.message = "out of memory";
    }
    return outcome;
}

}  // namespace vantor
