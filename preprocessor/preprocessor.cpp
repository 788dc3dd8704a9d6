#include "preprocessor/preprocessor.h"

#include <cmath>
#include <new>
#include <optional>

#include "preprocessor/gcode_interpreter.h"
#include "preprocessor/line_reader.h"
#include "preprocessor/machine_settings.h"
#include "preprocessor/preprocess_errors.h"
#include "preprocessor/staged_file.h"
#include "run/program_files.h"

namespace vantor {

namespace {

// Reports each (phase, amount) once, in order.
class ProgressReporter {
  public:
    explicit ProgressReporter(const PreprocessProgress& progress) : progress_(progress) {}

    void report(int phase, int amount) {
        if (!progress_ || (phase == phase_ && amount == amount_)) return;
        phase_ = phase;
        amount_ = amount;
        progress_(phase, amount);
    }

    // The checking pass spreads over phases 1..4, the writing pass over phase 5.
    void checking(double fraction) {
        const double quarters = std::fmin(fraction, 1.0) * 4;
        const int phase = std::min(4, 1 + static_cast<int>(quarters));
        report(phase, static_cast<int>(std::lround((quarters - (phase - 1)) * 100)));
    }
    void writing(double fraction) {
        report(5, static_cast<int>(std::lround(std::fmin(fraction, 1.0) * 100)));
    }

  private:
    const PreprocessProgress& progress_;
    int phase_ = -1;
    int amount_ = -1;
};

// Surveys the program in the first pass: which program axes the feed moves use.
class ProgramSurvey final : public MotionSink {
  public:
    std::uint8_t feedAxes = 0;

    void rapid(const AxisVector&, const AxisVector&, std::uint8_t, long) override {}
    void feedLine(const AxisVector& from, const AxisVector& to, const FeedStyle&, long) override {
        note(from, to);
    }
    void feedArc(const ArcPath& arc, const FeedStyle&, long) override {
        for (int axis = 0; axis < 3; ++axis)
            if (arc.e1[axis] != 0 || arc.e2[axis] != 0 || (arc.n[axis] != 0 && arc.rise != 0))
                feedAxes |= static_cast<std::uint8_t>(1u << axis);
    }
    void spindle(bool, long) override {}
    void spindleSpeed(double, long) override {}
    void coolant(bool, long) override {}
    void toolChange(int, long) override {}
    void pause(long) override {}
    void dwell(double, long) override {}
    void synchronizedOutput(int, bool, long) override {}
    void endOfProgram(long) override {}

  private:
    void note(const AxisVector& from, const AxisVector& to) {
        for (int axis = 0; axis < kAxisCount; ++axis)
            if (from[axis] != to[axis]) feedAxes |= static_cast<std::uint8_t>(1u << axis);
    }
};

// The chips that carry a sample in every tick: those driven by an axis that feed moves use
// (all present chips when there is no feed move at all).
std::uint8_t chipMaskFor(const MachineSettings& settings, std::uint8_t feedAxes) {
    const auto chips = chipAxesOf(settings);
    std::uint8_t present = 0;
    std::uint8_t used = 0;
    for (int chip = 0; chip < kAxisCount; ++chip) {
        const ChipAxis& c = chips[static_cast<std::size_t>(chip)];
        if (c.countsPerUnit == 0) continue;
        present |= static_cast<std::uint8_t>(1u << chip);
        if (feedAxes & (1u << c.programAxis)) used |= static_cast<std::uint8_t>(1u << chip);
    }
    return used != 0 ? used : present;
}

// Runs the interpreter over the whole file, reporting progress.
long interpretFile(const std::string& programPath, GCodeInterpreter& interpreter,
                   const std::function<void(double)>& progress) {
    LineReader reader(programPath);
    const double size = static_cast<double>(std::max<std::uint64_t>(reader.fileSize(), 1));
    std::string_view line;
    std::uint64_t nextReport = 0;
    while (!interpreter.ended() && reader.next(line)) {
        interpreter.interpretLine(line, reader.lineNumber());
        if (reader.bytesRead() >= nextReport) {
            progress(static_cast<double>(reader.bytesRead()) / size);
            nextReport = reader.bytesRead() + reader.fileSize() / 200 + 1;
        }
    }
    interpreter.endOfFile(reader.lineNumber());
    return reader.lineNumber();
}

void removeOutputs(const std::optional<std::string>& base) {
    if (!base) return;
    const ProgramFileNames names = programFileNames(*base);
    for (const std::string& name : {names.opFile, names.motionDataFile, names.eventFile}) {
        std::error_code ignored;
        std::filesystem::remove(name, ignored);
    }
}

PreprocessOutcome run(const std::string& programPath, const std::filesystem::path& programFolder,
                      ProgressReporter& progress, const std::optional<std::string>& base) {
    PreprocessOutcome outcome;
    progress.report(0, 0);
    const MachineSettings settings = readMachineSettings(programFolder);
    progress.report(0, 100);

    ProgramSurvey survey;
    {
        GCodeInterpreter interpreter(settings, survey);
        interpretFile(programPath, interpreter, [&](double f) { progress.checking(f); });
    }
    progress.report(4, 100);
    outcome.axisMask = chipMaskFor(settings, survey.feedAxes);

    const ProgramFileNames names = programFileNames(*base);
    StagedFile opFile(names.opFile);
    StagedFile motionData(names.motionDataFile);
    StagedFile events(names.eventFile);
    ProgramWriter writer(settings, outcome.axisMask, opFile, motionData, events);
    {
        GCodeInterpreter interpreter(settings, writer);
        outcome.lines =
            interpretFile(programPath, interpreter, [&](double f) { progress.writing(f); });
    }
    writer.finish();
    outcome.totals = writer.totals();

    opFile.close();
    motionData.close();
    events.close();
    // The op file goes last: until it is in place no stale op file can pair with the new data.
    std::error_code ignored;
    std::filesystem::remove(names.opFile, ignored);
    motionData.commit();
    events.commit();
    opFile.commit();
    progress.report(5, 100);
    return outcome;
}

}  // namespace

PreprocessOutcome preprocessProgram(const std::string& programPath,
                                    const std::filesystem::path& programFolder,
                                    const PreprocessProgress& progress) {
    ProgressReporter reporter(progress);
    const std::optional<std::string> base = programBaseName(programPath);
    PreprocessOutcome failed;
    if (!base) {
        failed.exitCode = kPreprocessBadArguments;
        failed.message = "not a part program (.nc or .ncd): " + programPath;
        return failed;
    }
    try {
        return run(programPath, programFolder, reporter, base);
    } catch (const ProgramError& error) {
        failed.exitCode = kPreprocessProgramError;
        failed.message = error.what();
    } catch (const SettingsError& error) {
        failed.exitCode = kPreprocessSettingsError;
        failed.message = error.what();
    } catch (const FileError& error) {
        failed.exitCode = kPreprocessFileError;
        failed.message = error.what();
    } catch (const std::bad_alloc&) {
        failed.exitCode = kPreprocessInternalError;
        failed.message = "out of memory";
    } catch (const std::exception& error) {
        failed.exitCode = kPreprocessInternalError;
        failed.message = std::string("internal error: ") + error.what();
    }
    removeOutputs(base);
    return failed;
}

}  // namespace vantor
