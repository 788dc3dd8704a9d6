/*
 * Turns the text of a virtual machine file into a MachineDescription. splitSections cuts the text
 * into [section] headers and 'key = value' entries, rejecting malformed lines and repeated keys.
 * parseMachineFile then takes the sections in file order and wraps each in a SectionReader, which
 * turns values into typed, range-checked fields and marks each key it takes; finish() then rejects
 * any key left over. Checks that span sections run only once every section is read.
 * readMachineFile reads the file from disk and resolves mesh file names against the machine file's
 * folder. Every error is a file error carrying a line number, or 0 where no single line applies.
 */
#include "sim/machine_file_reader.h"

#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include "platform/small_file.h"
#include "sim/file_error.h"
#include "sim/stl_reader.h"
#include "sim/text_fields.h"

namespace vantor::sim {

namespace {

// ---------------------------------------------------------------- lines and sections

struct Entry {
    std::string key;
    std::string value;
    // The entry's line in the file, so that an error about this value points at it.
    int line = 0;
    // Set by SectionReader::raw; finish() reports any entry still unused as an unknown key.
    bool used = false;
};

struct Section {
    std::string name;
    std::string argument;  // "0" of [axis 0]
    // The header's line: errors about a missing key and about a repeated section point here.
    int line = 0;
    std::vector<Entry> entries;
};

// Line numbers start at 1. Blank lines and comment-only lines are skipped but still counted, so
// reported lines match the file.
std::vector<Section> splitSections(std::string_view text, const std::string& file) {
    std::vector<Section> sections;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a further newline the rest is the last line and text becomes empty, which ends
        // the loop; a trailing newline therefore adds no extra line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        // Everything from the first '#' is dropped before trimming, so no value can contain a '#'.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                throw fileError(file, lineNumber, "a section header ends with ']'");
            // Example: "[ tool 12 ]" gives inner "tool 12", name "tool" and argument "12"; "[axis
            // 0 1]" keeps "0 1" as its argument, which the axis check later rejects.
            const std::string_view inner = trim(line.substr(1, line.size() - 2));
            const auto space = inner.find_first_of(" \t");
            Section section;
            section.name = std::string(inner.substr(0, space));
            if (space != std::string_view::npos)
                section.argument = std::string(trim(inner.substr(space)));
            section.line = lineNumber;
            if (section.name.empty()) throw fileError(file, lineNumber, "empty section name");
            sections.push_back(std::move(section));
            continue;
        }
        // The split is at the first '=', so "a = b = c" gives key "a" and value "b = c".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            throw fileError(file, lineNumber,
                            "expected 'key = value', found '" + shown(line) + "'");
        if (sections.empty()) throw fileError(file, lineNumber, "a key before the first [section]");
        Entry entry{std::string(trim(line.substr(0, equals))),
                    std::string(trim(line.substr(equals + 1))), lineNumber};
        if (entry.key.empty()) throw fileError(file, lineNumber, "a value without a key");
        if (entry.value.empty())
            throw fileError(file, lineNumber, "'" + shown(entry.key) + "' has no value");
        // Repeated keys are caught only within one section; a repeated section is caught later by
        // parseMachineFile.
        for (const Entry& other : sections.back().entries)
            if (other.key == entry.key)
                throw fileError(file, lineNumber,
                                "'" + shown(entry.key) + "' given twice (also on line " +
                                    std::to_string(other.line) + ")");
        sections.back().entries.push_back(std::move(entry));
    }
    return sections;
}

// ---------------------------------------------------------------- typed values

std::vector<std::string_view> words(std::string_view text) {
    // Splits on runs of spaces and tabs, so " below  2.5 " gives {"below", "2.5"} and blank text
    // gives an empty vector. The views point into the text passed in, so that text must outlive
    // the result.
    std::vector<std::string_view> out;
    while (true) {
        text = trim(text);
        if (text.empty()) return out;
        const auto space = text.find_first_of(" \t");
        out.push_back(text.substr(0, space));
        if (space == std::string_view::npos) return out;
        text = text.substr(space);
    }
}

// The keys of one section, taken one by one; what is left over at the end is an unknown key.
class SectionReader {
  public:
    // Keeps references to the section and the file name, so both must outlive the reader; the
    // section is not const because raw marks entries as used.
    SectionReader(Section& section, const std::string& file) : section_(section), file_(file) {}

    // Gives "[machine]" or "[axis 0]". parseMachineFile uses the same string as the key of its map
    // of singular sections, so lookups by title must spell it the same way.
    std::string title() const {
        return "[" + section_.name + (section_.argument.empty() ? "" : " " + section_.argument) +
               "]";
    }
    bool has(const std::string& key) const { return find(key) != nullptr; }
    int line() const { return section_.line; }

    // Points at the key's own line when the key is present, else at the section header.
    SimFileError error(const std::string& key, const std::string& text) const {
        const Entry* entry = find(key);
        return fileError(file_, entry ? entry->line : section_.line, text);
    }
    SimFileError sectionError(const std::string& text) const {
        return fileError(file_, section_.line, text);
    }

    // A key counts as taken as soon as it is read, even if converting its value then throws. The
    // optional accessors test has() first, so this throw is reached only for required keys.
    const std::string& raw(const std::string& key) {
        Entry* entry = find(key);
        if (entry == nullptr) throw sectionError(title() + " needs '" + key + "'");
        entry->used = true;
        return entry->value;
    }

    // The number of words must match count exactly, and each word must lie in the inclusive range
    // [low, high]. Example: travel "0 10" with count 2 gives {0, 10}; "0" alone fails with "takes
    // 2 numbers".
    std::vector<double> numbers(const std::string& key, std::size_t count, double low,
                                double high) {
        const auto parts = words(raw(key));
        if (parts.size() != count)
            throw error(key, "'" + key + "' takes " + std::to_string(count) +
                                 (count == 1 ? " number" : " numbers") + ", found '" +
                                 shown(raw(key)) + "'");
        std::vector<double> values;
        for (std::string_view part : parts)
            values.push_back(parse(key, part, low, high));
        return values;
    }
    double number(const std::string& key, double low, double high) {
        return numbers(key, 1, low, high).front();
    }
    // The fallback is returned as given, without the range check; only values present in the file
    // are checked.
    double number(const std::string& key, double low, double high, double fallback) {
        return has(key) ? number(key, low, high) : fallback;
    }
    // Each of the three coordinates must lie within [-limit, limit].
    Vec3 point(const std::string& key, double limit) {
        const auto v = numbers(key, 3, -limit, limit);
        return Vec3{v[0], v[1], v[2]};
    }
    // Takes decimal, or hex after a 0x or 0X prefix. "0x" alone is read as decimal, stops at the
    // 'x' and fails the whole-string check. An out-of-range status from from_chars (beyond 64
    // bits) also fails. The fallback skips the range check.
    std::int64_t integer(const std::string& key, std::int64_t low, std::int64_t high,
                         std::int64_t fallback) {
        if (!has(key)) return fallback;
        const std::string& text = raw(key);
        std::int64_t value = 0;
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const char* begin = text.data() + (hex ? 2 : 0);
        const auto [end, status] =
            std::from_chars(begin, text.data() + text.size(), value, hex ? 16 : 10);
        if (status != std::errc() || end != text.data() + text.size())
            throw error(key, "'" + key + "' takes a whole number, found '" + shown(text) + "'");
        if (value < low || value > high)
            throw error(key, "'" + key + "' must lie between " + std::to_string(low) + " and " +
                                 std::to_string(high));
        return value;
    }
    bool yesNo(const std::string& key, bool fallback) {
        if (!has(key)) return fallback;
        // Matching is exact and case-sensitive: "Yes" is rejected.
        return choice<bool>(key, {{"yes", true}, {"no", false}, {"on", true}, {"off", false}});
    }
    template <typename T>
    T choice(const std::string& key, const std::vector<std::pair<std::string, T>>& options) {
        const std::string& text = raw(key);
        std::string list;
        for (const auto& [name, value] : options) {
            if (text == name) return value;
            list += (list.empty() ? "" : ", ") + name;
        }
        throw error(key, "'" + key + "' takes one of " + list + "; found '" + shown(text) + "'");
    }
    template <typename T>
    T choice(const std::string& key, const std::vector<std::pair<std::string, T>>& options,
             T fallback) {
        // The fallback is used only when the key is absent; a present but unknown value still
        // throws.
        return has(key) ? choice(key, options) : fallback;
    }

    // Every key must have been taken.
    void finish() const {
        // Runs after a section's handler, so a misspelt key is reported at its own line, the first
        // such key in file order.
        for (const Entry& entry : section_.entries)
            if (!entry.used)
                throw fileError(file_, entry.line,
                                "unknown key '" + shown(entry.key) + "' in " + title());
    }

  private:
    const Entry* find(const std::string& key) const {
        // splitSections keeps keys unique per section, so the first match is the only one.
        for (const Entry& entry : section_.entries)
            if (entry.key == key) return &entry;
        return nullptr;
    }
    Entry* find(const std::string& key) {
        for (Entry& entry : section_.entries)
            if (entry.key == key) return &entry;
        return nullptr;
    }
    // std::from_chars also accepts "inf" and "nan", which is why isfinite is checked as well. It
    // does not take a leading '+', so "+2" is rejected.
    double parse(const std::string& key, std::string_view text, double low, double high) const {
        double value = 0;
        const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (status != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            throw error(key, "'" + key + "' takes numbers, found '" + shown(text) + "'");
        if (value < low || value > high)
            throw error(key, "'" + key + "' must lie between " + formatLimit(low) + " and " +
                                 formatLimit(high) + ", found " + shown(text));
        return value;
    }
    static std::string formatLimit(double value) {
        char buffer[32];
        // With %g, 1e5 prints as "100000" and 1e7 as "1e+07".
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }

    Section& section_;
    const std::string& file_;
};

// ---------------------------------------------------------------- limits of sensible values

constexpr double kLengthLimit = 1e5;         // any length or position in the file
constexpr double kCountsPerUnitLimit = 1e7;  // keeps positions in counts far inside 64 bits
constexpr double kTimeLimit = 600;           // seconds of any delay or ramp
constexpr double kRpmLimit = 1e6;
constexpr std::int64_t kHighestComPort = 255;

// ---------------------------------------------------------------- sections

SwitchPlacement switchPlacement(SectionReader& r, const std::string& key) {
    // An absent key or "none" gives Side::None, which is never active. "below 0.5" gives a switch
    // that reads active while the position is under 0.5.
    if (!r.has(key)) return {};
    const auto parts = words(r.raw(key));
    if (parts.size() == 1 && parts[0] == "none") return {};
    if (parts.size() != 2 || (parts[0] != "below" && parts[0] != "above"))
        throw r.error(key, "'" + key + "' takes 'below <position>', 'above <position>' or 'none'");
    double position = 0;
    // The same checks parse() makes, done inline because the number is the second of two words and
    // is bounded by kLengthLimit.
    const auto [end, status] =
        std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), position);
    if (status != std::errc() || end != parts[1].data() + parts[1].size() ||
        !std::isfinite(position) || std::abs(position) > kLengthLimit)
        throw r.error(key, "'" + key + "' has a bad position '" + shown(parts[1]) + "'");
    return SwitchPlacement{
        parts[0] == "below" ? SwitchPlacement::Side::Below : SwitchPlacement::Side::Above,
        position};
}

AxisDescription readAxis(SectionReader& r) {
    AxisDescription axis;
    // A negative count is accepted; only zero is rejected, right after the read.
    axis.countsPerUnit = r.number("counts_per_unit", -kCountsPerUnitLimit, kCountsPerUnitLimit);
    if (axis.countsPerUnit == 0) throw r.error("counts_per_unit", "'counts_per_unit' cannot be 0");
    const std::string& moves = r.raw("moves");
    const std::map<std::string, std::pair<int, double>> directions{
        {"+x", {0, 1.0}}, {"-x", {0, -1.0}}, {"+y", {1, 1.0}},     {"-y", {1, -1.0}},
        {"+z", {2, 1.0}}, {"-z", {2, -1.0}}, {"rotary", {-1, 1.0}}};
    // Exact lookup, so "X" or "+X" is rejected; "rotary" maps to world axis -1.
    const auto direction = directions.find(moves);
    if (direction == directions.end())
        throw r.error("moves", "'moves' takes +x, -x, +y, -y, +z, -z or rotary; found '" +
                                   shown(moves) + "'");
    axis.worldAxis = direction->second.first;
    axis.worldSign = direction->second.second;
    const bool rotary = axis.worldAxis < 0;
    if (r.has("travel")) {
        const auto travel = r.numbers("travel", 2, -kLengthLimit, kLengthLimit);
        // The low end must lie strictly below the high end, so an empty travel is rejected.
        if (travel[0] >= travel[1])
            throw r.error("travel", "'travel' gives the low end first, then the high end");
        axis.travelLow = travel[0];
        axis.travelHigh = travel[1];
    } else if (!rotary) {
        // Only a rotary axis may leave out 'travel'; it then has no hard stops.
        throw r.sectionError(r.title() + " needs 'travel' (only a rotary axis turns without end)");
    }
    // The default start is the middle of the travel, e.g. travel "-1 9" gives 4; a rotary axis
    // without travel starts at 0. A start outside the travel, ends included as valid, throws.
    axis.start = r.number("start", -kLengthLimit, kLengthLimit,
                          axis.travelLow ? (*axis.travelLow + *axis.travelHigh) / 2 : 0.0);
    if (axis.travelLow && (axis.start < *axis.travelLow || axis.start > *axis.travelHigh))
        throw r.error("start", "'start' lies outside the travel");
    axis.homeSwitch = switchPlacement(r, "home_switch");
    axis.overtravel = switchPlacement(r, "overtravel");
    axis.switchBounce = r.number("switch_bounce", 0, 1, 0);
    axis.brake = r.yesNo("brake", false);
    axis.indexEvery = r.integer("index_every", 0, std::int64_t{1} << 30, 0);
    // An absent motor key keeps MotorModel's own default value.
    axis.motor.maxSpeed = r.number("motor_max_speed", 1, 1e9, axis.motor.maxSpeed);
    axis.motor.timeConstant = r.number("motor_time_constant", 1e-4, 10, axis.motor.timeConstant);
    axis.motor.friction = r.number("motor_friction", 0, 0.9, axis.motor.friction);
    return axis;
}

void readSpindle(SectionReader& r, SpindleDescription& spindle) {
    spindle.speedControl = r.choice<SpeedControl>("speed_control",
                                                  {{"none", SpeedControl::None},
                                                   {"analog", SpeedControl::Analog},
                                                   {"digital", SpeedControl::Digital},
                                                   {"riser", SpeedControl::Riser},
                                                   {"serial", SpeedControl::Serial}},
                                                  SpeedControl::None);
    spindle.minRpm = r.number("min_rpm", 0, kRpmLimit, spindle.minRpm);
    spindle.maxRpm = r.number("max_rpm", 0, kRpmLimit, spindle.maxRpm);
    // Checked after both reads, so a default can clash with a given value: max_rpm = 5000 alone
    // fails against the default min_rpm of 6000.
    if (spindle.minRpm >= spindle.maxRpm)
        throw r.error("max_rpm", "'max_rpm' must be above 'min_rpm'");
    // The default is the max_rpm just read, not the struct's own fixed value.
    spindle.fixedRpm = r.number("fixed_rpm", 0, kRpmLimit, spindle.maxRpm);
    spindle.rampTime = r.number("ramp_time", 0, kTimeLimit, spindle.rampTime);
}

void readToolchanger(SectionReader& r, ToolchangerDescription& t) {
    // Once a [toolchanger] section exists, drive defaults to card. Without that section the struct
    // default stays none, which matters for the riser check in parseMachineFile.
    t.drive = r.choice<ChuckDrive>(
        "drive",
        {{"card", ChuckDrive::Card}, {"serial", ChuckDrive::Serial}, {"none", ChuckDrive::None}},
        ChuckDrive::Card);
    t.hsk = r.yesNo("hsk", false);
    t.chuckOpenTime = r.number("chuck_open_time", 0, kTimeLimit, t.chuckOpenTime);
    t.chuckCloseTime = r.number("chuck_close_time", 0, kTimeLimit, t.chuckCloseTime);
    t.slideTime = r.number("slide_time", 0, kTimeLimit, t.slideTime);
    t.standTolerance = r.number("stand_tolerance", 0, kLengthLimit, t.standTolerance);
    t.toolInChuck = static_cast<int>(r.integer("tool_in_chuck", 0, 100, 0));
    // Checked before the read, so a serial-only key on another drive is reported clearly instead
    // of being taken silently.
    if (r.has("com_port") && t.drive != ChuckDrive::Serial)
        throw r.error("com_port", "'com_port' is for a toolchanger with drive = serial");
    t.comPort = static_cast<int>(r.integer("com_port", 1, kHighestComPort, t.comPort));
}

void readCarousel(SectionReader& r, CarouselDescription& c) {
    c.present = true;
    // Both keys are required. They are tested first because integer() would otherwise return its
    // fallback of 0 when they are absent.
    if (!r.has("steps_per_turn")) throw r.sectionError("[carousel] needs 'steps_per_turn'");
    if (!r.has("pockets")) throw r.sectionError("[carousel] needs 'pockets'");
    c.stepsPerTurn = r.integer("steps_per_turn", 1, 10'000'000, 0);
    c.pockets = static_cast<int>(r.integer("pockets", 1, 100, 0));
    if (c.pockets > c.stepsPerTurn)
        throw r.error("pockets", "'pockets' cannot be more than 'steps_per_turn'");
    if (r.has("station")) c.station = r.point("station", kLengthLimit);
    // steps_per_turn must be read first because it bounds start; e.g. 16000 steps allows a start
    // of 0 to 15999.
    c.start = r.integer("start", 0, c.stepsPerTurn - 1, 0);
}

void readIoController(SectionReader& r, IoControllerDescription& io) {
    io.present = true;
    if (!r.has("com_port")) throw r.sectionError("[io_controller] needs 'com_port'");
    // The fallback 0 is never returned, because the key's presence was checked above.
    io.comPort = static_cast<int>(r.integer("com_port", 1, kHighestComPort, 0));
    io.coolantOutput = static_cast<int>(r.integer("coolant_output", 0, 8, 0));
}

// The serial devices and the carousel fit together: a carousel, its pockets and the serial
// spindle speed need the serial toolchanger controller; two devices need two ports.
void checkSerialDevices(const MachineDescription& m, const std::string& file,
                        const std::map<std::string, int>& lines) {
    const auto lineOf = [&lines](const std::string& title) {
        const auto found = lines.find(title);
        return found == lines.end() ? 0 : found->second;
    };
    const bool serialToolchanger = m.toolchanger.drive == ChuckDrive::Serial;
    if (m.carousel.present && !serialToolchanger)
        throw fileError(file, lineOf("[carousel]"),
                        "the carousel is turned by the serial toolchanger controller; it needs "
                        "[toolchanger] drive = serial");
    if (m.spindle.speedControl == SpeedControl::Serial && !serialToolchanger)
        throw fileError(file, lineOf("[spindle]"),
                        "speed_control = serial needs [toolchanger] drive = serial");
    if (m.ioController.present && serialToolchanger &&
        m.ioController.comPort == m.toolchanger.comPort)
        throw fileError(file, lineOf("[io_controller]"),
                        "the I/O controller and the toolchanger controller cannot share COM" +
                            std::to_string(m.ioController.comPort));
    // Maps each pocket to the first tool seen in it. Tools are in file order, so an error names
    // the earlier tool first.
    std::map<int, int> pocketHolders;
    for (const ToolDescription& tool : m.tools) {
        if (tool.pocket == 0) continue;
        const std::string title = "[tool " + std::to_string(tool.number) + "]";
        if (!m.carousel.present)
            throw fileError(file, lineOf(title),
                            title + " has a pocket but there is no [carousel]");
        if (tool.pocket > m.carousel.pockets)
            throw fileError(file, lineOf(title),
                            title + " names pocket " + std::to_string(tool.pocket) +
                                "; the carousel has " + std::to_string(m.carousel.pockets));
        const auto [holder, fresh] = pocketHolders.emplace(tool.pocket, tool.number);
        if (!fresh)
            throw fileError(file, lineOf(title),
                            "tools " + std::to_string(holder->second) + " and " +
                                std::to_string(tool.number) + " are both in pocket " +
                                std::to_string(tool.pocket));
    }
}

// kind is always one of the repeatable section names, so anything other than box, cylinder, sphere
// or plane is read as a mesh.
Solid readSolid(const std::string& kind, SectionReader& r, const StlLoader& loadStl) {
    if (kind == "box") {
        BoxSolid box{r.point("min", kLengthLimit), r.point("max", kLengthLimit)};
        // Equal coordinates pass, so a flat or zero-size box is accepted.
        if (box.low.x > box.high.x || box.low.y > box.high.y || box.low.z > box.high.z)
            throw r.error("max", "every coordinate of 'max' must be at least that of 'min'");
        return box;
    }
    if (kind == "cylinder") {
        const auto centre = r.numbers("centre", 2, -kLengthLimit, kLengthLimit);
        // A braced list runs its parts left to right, so missing keys are reported in the order
        // centre, radius, bottom, top.
        CylinderSolid c{centre[0], centre[1], r.number("radius", 0, kLengthLimit),
                        r.number("bottom", -kLengthLimit, kLengthLimit),
                        r.number("top", -kLengthLimit, kLengthLimit)};
        if (c.top < c.bottom) throw r.error("top", "'top' must not lie below 'bottom'");
        return c;
    }
    if (kind == "sphere")
        return SphereSolid{r.point("centre", kLengthLimit), r.number("radius", 0, kLengthLimit)};
    if (kind == "plane") {
        PlaneSolid plane{r.point("point", kLengthLimit), r.point("normal", kLengthLimit)};
        const double size = length(plane.normal);
        if (size < 1e-9) throw r.error("normal", "'normal' must not be zero");
        // The normal is scaled to unit length, e.g. (0, 0, 2) becomes (0, 0, 1).
        plane.normal = plane.normal * (1.0 / size);
        return plane;
    }
    // mesh
    const std::string& stl = r.raw("file");
    const Vec3 offset = r.has("offset") ? r.point("offset", kLengthLimit) : Vec3{};
    const double scale = r.number("scale", 1e-6, 1e6, 1.0);
    std::vector<Triangle> triangles;
    try {
        triangles = loadStl(stl);
    } catch (const SimFileError& e) {
        // A loader error is reported at the 'file' key's line and keeps the loader's own message.
        throw r.error("file", e.what());
    }
    // Checked again once scaled: a vertex the file gives as finite can end beyond any length.
    for (std::size_t i = 0; i < triangles.size(); ++i)
        for (Vec3& p : triangles[i]) {
            // Scale is applied before offset: vertex (1, 0, 0) with scale 2 and offset (0, 0, 5)
            // becomes (2, 0, 5). The negated '<=' test also rejects a NaN coordinate.
            p = p * scale + offset;
            if (!(std::abs(p.x) <= kLengthLimit && std::abs(p.y) <= kLengthLimit &&
                  std::abs(p.z) <= kLengthLimit))
                throw r.error("file", "triangle " + std::to_string(i + 1) + " of " + shown(stl) +
                                          " lies beyond " +
                                          std::to_string(static_cast<long long>(kLengthLimit)) +
                                          " units once scaled and offset");
        }
    // The triangles are moved into a shared const mesh, so copies of this Solid share one mesh.
    return MeshSolid{std::make_shared<const TriangleMesh>(std::move(triangles))};
}

// Inputs that two parts of the machine cannot share.
void checkWiring(const MachineDescription& m, const std::string& file, int inputsLine) {
    // The fourth chip's switches share the Home 4 and OT4 inputs; remote box modes 2 and 4 also
    // sit on encoder 4.
    const auto& fourth = m.axes[3];
    const bool fourthHasHome = fourth && fourth->homeSwitch.side != SwitchPlacement::Side::None;
    const bool fourthHasOvertravel =
        fourth && fourth->overtravel.side != SwitchPlacement::Side::None;
    const bool boxOnEncoder4 = m.remoteBoxMode == 2 || m.remoteBoxMode == 4;
    if (m.touchpadWiring == TouchpadWiring::Encoder4 && (fourthHasHome || boxOnEncoder4))
        throw fileError(file, inputsLine,
                        "the touchpad on encoder 4 needs the 'Home 4' input that the fourth "
                        "axis' home switch or the remote box already uses");
    if (boxOnEncoder4 && (fourthHasHome || fourthHasOvertravel))
        throw fileError(file, inputsLine,
                        "a remote box on encoder 4 needs the 'Home 4' and 'OT4' inputs that the "
                        "fourth axis' switches already use");
    std::array<int, 3> worldUsers{-1, -1, -1};
    for (std::size_t chip = 0; chip < m.axes.size(); ++chip) {
        if (!m.axes[chip] || m.axes[chip]->worldAxis < 0) continue;
        int& user = worldUsers[static_cast<std::size_t>(m.axes[chip]->worldAxis)];
        if (user >= 0)
            throw fileError(file, 0,
                            "[axis " + std::to_string(user) + "] and [axis " +
                                std::to_string(chip) + "] both move the same world direction");
        user = static_cast<int>(chip);
    }
}

}  // namespace

// Each section is read and checked by itself in file order; the checks across sections run only
// after the loop, once every part is known.
MachineDescription parseMachineFile(std::string_view text, const std::string& file,
                                    const StlLoader& loadStl) {
    std::vector<Section> sections = splitSections(text, file);
    MachineDescription m;
    // Keyed by title, so [axis 0] and [axis 1] both pass while a second [tool 3] throws.
    // checkSerialDevices also uses this map to find section lines.
    std::map<std::string, int> seen;  // singular sections and where they were
    bool haveMachine = false;
    int inputsLine = 0;
    int toolchangerLine = 0;

    for (Section& section : sections) {
        SectionReader r(section, file);
        const std::string title = r.title();
        const bool repeatable = section.name == "box" || section.name == "cylinder" ||
                                section.name == "sphere" || section.name == "plane" ||
                                section.name == "mesh";
        if (!repeatable) {
            const auto [where, fresh] = seen.emplace(title, section.line);
            if (!fresh)
                throw fileError(
                    file, section.line,
                    title + " given twice (also on line " + std::to_string(where->second) + ")");
        }
        // Solids are told apart by order, not by name, so they take no argument.
        if (repeatable && !section.argument.empty())
            throw fileError(file, section.line, "[" + section.name + "] takes no name");

        if (section.name == "machine" && section.argument.empty()) {
            haveMachine = true;
            // 'units' has no fallback, so every [machine] section must state it.
            m.metric = r.choice<bool>("units", {{"inch", false}, {"mm", true}});
            m.time = r.choice<TimeMode>(
                "time", {{"real", TimeMode::Real}, {"virtual", TimeMode::Virtual}}, TimeMode::Real);
        } else if (section.name == "controller" && section.argument.empty()) {
            m.powerOn = r.yesNo("power", true);
            m.isaBase = static_cast<int>(r.integer("isa_base", 0, 0x7FF0, 0));
        } else if (section.name == "axis") {
            int chip = -1;
            // Only one digit from 0 to 3 is accepted: "[axis]", "[axis 4]" and "[axis 00]" are all
            // rejected.
            if (section.argument.size() == 1 && section.argument[0] >= '0' &&
                section.argument[0] <= '3')
                chip = section.argument[0] - '0';
            if (chip < 0)
                throw fileError(file, section.line, "an axis section is [axis 0] to [axis 3]");
            m.axes[static_cast<std::size_t>(chip)] = readAxis(r);
        } else if (section.name == "spindle" && section.argument.empty()) {
            readSpindle(r, m.spindle);
        } else if (section.name == "door" && section.argument.empty()) {
            m.door.present = true;
            m.door.closed = r.yesNo("closed", true);
            m.door.lockTime = r.number("lock_time", 0, kTimeLimit, m.door.lockTime);
        } else if (section.name == "inputs" && section.argument.empty()) {
            inputsLine = section.line;
            m.touchpadWiring = r.choice<TouchpadWiring>("touchpad",
                                                        {{"none", TouchpadWiring::None},
                                                         {"encoder4", TouchpadWiring::Encoder4},
                                                         {"accessory", TouchpadWiring::Accessory}},
                                                        TouchpadWiring::None);
            m.remoteBoxMode = static_cast<int>(r.integer("remote_box", 0, 4, 0));
        } else if (section.name == "probe" && section.argument.empty()) {
            m.probe.present = true;
            m.probe.offset = r.point("offset", kLengthLimit);
            // The file gives a diameter and the description keeps the radius: 0.125 becomes
            // 0.0625.
            m.probe.ballRadius = r.number("ball_diameter", 1e-6, kLengthLimit) / 2;
        } else if (section.name == "touchpad" && section.argument.empty()) {
            m.touchpad.present = true;
            const auto centre = r.numbers("centre", 2, -kLengthLimit, kLengthLimit);
            const auto size = r.numbers("size", 2, 1e-6, kLengthLimit);
            m.touchpad.centreX = centre[0];
            m.touchpad.centreY = centre[1];
            m.touchpad.sizeX = size[0];
            m.touchpad.sizeY = size[1];
            m.touchpad.bottom = r.number("bottom", -kLengthLimit, kLengthLimit, 0.0);
            m.touchpad.thickness = r.number("thickness", 0, kLengthLimit);
        } else if (section.name == "toolchanger" && section.argument.empty()) {
            toolchangerLine = section.line;
            readToolchanger(r, m.toolchanger);
        } else if (section.name == "carousel" && section.argument.empty()) {
            readCarousel(r, m.carousel);
        } else if (section.name == "io_controller" && section.argument.empty()) {
            readIoController(r, m.ioController);
        } else if (section.name == "tool") {
            int number = 0;
            // The whole argument must be a whole number from 1 to 100.
            const auto [end, status] = std::from_chars(
                section.argument.data(), section.argument.data() + section.argument.size(), number);
            if (status != std::errc() || end != section.argument.data() + section.argument.size() ||
                number < 1 || number > 100)
                throw fileError(file, section.line, "a tool section is [tool 1] to [tool 100]");
            ToolDescription tool;
            tool.number = number;
            tool.length = r.number("length", 0, kLengthLimit);
            if (r.has("stand")) tool.stand = r.point("stand", kLengthLimit);
            // stand is read first, so a tool that also gives 'pocket' is rejected here. Without
            // 'pocket', integer() returns 0, meaning no pocket.
            if (r.has("pocket") && tool.stand)
                throw r.error("pocket", "a tool sits in a stand or in a carousel pocket, not both");
            tool.pocket = static_cast<int>(r.integer("pocket", 1, 100, 0));
            m.tools.push_back(tool);
        } else if (repeatable) {
            m.solids.push_back(readSolid(section.name, r, loadStl));
        } else {
            throw fileError(file, section.line, "unknown section " + title);
        }
        // Runs after every handler, including that of a solid, so an unknown key in any section is
        // reported.
        r.finish();
    }

    if (!haveMachine) throw fileError(file, 0, "the file has no [machine] section");
    if (m.toolchanger.toolInChuck != 0 && m.tool(m.toolchanger.toolInChuck) == nullptr)
        throw fileError(file, toolchangerLine,
                        "'tool_in_chuck' names tool " + std::to_string(m.toolchanger.toolInChuck) +
                            ", which has no [tool] section");
    // Without a [toolchanger] section the drive stays none, so riser speed control alone passes.
    if (m.spindle.speedControl == SpeedControl::Riser && m.toolchanger.drive == ChuckDrive::Card)
        throw fileError(file, toolchangerLine,
                        "the riser card's speed lines are the tool outputs that a chuck driven by "
                        "the card needs; use drive = serial or none");
    // inputsLine stays 0 when the file has no [inputs] section.
    checkWiring(m, file, inputsLine);
    checkSerialDevices(m, file, seen);
    return m;
}

MachineDescription readMachineFile(const std::filesystem::path& path) {
    // Files longer than 1 MiB (1 << 20 bytes) are refused.
    constexpr std::size_t kLargestMachineFile = 1 << 20;
    std::string text;
    const Outcome read = readSmallFile(path, kLargestMachineFile, text);
    if (read.failed())
        throw fileError(path.string(), 0, "cannot read the virtual machine file: " + read.reason());
    const std::filesystem::path folder = path.parent_path();
    // A relative mesh name is resolved against the machine file's folder; an absolute one is used
    // as given. The lambda holds folder by reference, which works because parseMachineFile returns
    // before folder goes out of scope.
    return parseMachineFile(text, path.string(), [&folder](const std::string& file) {
        const std::filesystem::path named(file);
        return readStlFile(named.is_absolute() ? named : folder / named);
    });
}

}  // namespace vantor::sim
