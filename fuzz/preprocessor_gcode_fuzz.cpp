// Any bytes as a G-code program, through both passes of the preprocessor into memory: nothing
// may crash, and when the first pass accepts the program the second must write files that read
// back consistently (ops up to the end op, blocks adding up to the motion data, one event line
// per event mark). A program whose motion would outgrow a small output budget is cut short.
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "preprocessor/gcode_interpreter.h"
#include "preprocessor/preprocess_errors.h"
#include "preprocessor/program_survey.h"
#include "preprocessor/program_writer.h"
#include "program_files/motion_data.h"
#include "program_files/op_file.h"

using namespace vantor;

namespace {

struct OutputBudgetSpent {};

class MemorySink final : public ByteSink {
  public:
    explicit MemorySink(std::size_t budget) : budget_(budget) {}
    void write(const std::uint8_t* data, std::size_t size) override {
        if (bytes.size() + size > budget_) throw OutputBudgetSpent{};
        bytes.insert(bytes.end(), data, data + size);
    }
    void overwriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override {
        if (offset + size > bytes.size()) std::abort();
        std::copy(data, data + size, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    std::uint64_t size() const override { return bytes.size(); }
    std::vector<std::uint8_t> bytes;

  private:
    std::size_t budget_;
};

MachineSettings fuzzMachine() {
    MachineSettings s;
    s.programAxisScale = {1000, -500, -2000, 100};
    s.rotaryA = true;
    s.rapidSpeed = 600;
    s.cutSpeed = 300;
    s.plungeSpeed = 100;
    s.cutAccel = 50;
    s.rapidAccel = 100;
    s.metricUnits = false;
    return s;
}

std::vector<std::string> linesOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += static_cast<char>(data[i]);
        }
    }
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    return lines;
}

void interpretAll(const std::vector<std::string>& lines, GCodeInterpreter& interpreter) {
    long number = 0;
    for (const std::string& line : lines) {
        if (interpreter.ended()) break;
        interpreter.interpretLine(line, ++number);
    }
    interpreter.endOfFile(number);
}

// The written files must read back the way the run loop reads them.
void checkFiles(const MemorySink& ops, const MemorySink& motion, const MemorySink& events) {
    const std::string opText(ops.bytes.begin(), ops.bytes.end());
    std::istringstream opFile(opText);
    const auto header = readOpFileHeader(opFile);
    if (!header) std::abort();
    std::uint64_t blocks = 0;
    std::size_t marks = 0;
    for (;;) {
        const Op op = readOp(opFile);
        if (op.code == OpEndOfProgram) {
            if (opFile.eof()) std::abort();  // the end op must be there
            break;
        }
        if (op.code != OpContinuousBlock) continue;
        if (op.value <= 0 || blocks + static_cast<std::uint64_t>(op.value) > motion.bytes.size())
            std::abort();
        const std::span<const std::uint8_t> block(motion.bytes.data() + blocks,
                                                  static_cast<std::size_t>(op.value));
        std::size_t index = 0;
        while (index < block.size()) {
            const DecodedSample sample = decodeSample(block, index);
            if (sample.next > block.size()) std::abort();  // a block ends on a whole sample
            marks += sample.eventMark ? 1 : 0;
            index = sample.next;
        }
        blocks += static_cast<std::uint64_t>(op.value);
    }
    if (blocks != motion.bytes.size()) std::abort();
    std::size_t eventLines = 0;
    for (std::uint8_t byte : events.bytes)
        eventLines += byte == '\n' ? 1 : 0;
    if (eventLines != marks) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = linesOf(data, size);
    const MachineSettings settings = fuzzMachine();
    ProgramSurvey survey(settings);
    try {
        GCodeInterpreter interpreter(settings, survey);
        interpretAll(lines, interpreter);
    } catch (const ProgramError&) {
        return 0;  // a bad program is reported, not written
    }

    MemorySink ops(1 << 20), motion(1 << 18), events(1 << 18);
    try {
        ProgramWriter writer(settings, chipMaskFor(settings, survey.feedAxes), ops, motion, events);
        GCodeInterpreter interpreter(settings, writer);
        interpretAll(lines, interpreter);
        writer.finish();
    } catch (const OutputBudgetSpent&) {
        return 0;
    } catch (const ProgramError&) {
        std::abort();  // the second pass failed where the first accepted the program
    }
    checkFiles(ops, motion, events);
    return 0;
}
