/*
 * Preprocesses a G-code program in two passes over the file. The first runs the interpreter into a
 * ProgramSurvey to learn which axes feed moves use; the second runs it again into a ProgramWriter
 * that fills the op, motion data and event files through StagedFile. The axis mask from the first
 * pass goes into the writer, so the passes must run in that order. ProgressReporter maps both
 * passes onto phases 0 to 5, and preprocessProgram turns each kind of exception into an exit code
 * and message and removes the outputs of a failed run.
 */
#include "preprocessor/preprocessor.h"

#include <cmath>
#include <new>
#include <optional>

#include "platform/temporary_files.h"
#include "preprocessor/gcode_interpreter.h"
#include "preprocessor/line_reader.h"
#include "preprocessor/machine_settings.h"
#include "preprocessor/preprocess_errors.h"
#include "preprocessor/program_survey.h"
#include "preprocessor/staged_file.h"
#include "program_files/program_files.h"

namespace vantor {

namespace {

// Reports each (phase, amount) once, in order.
class ProgressReporter {
  public:
    explicit ProgressReporter(const PreprocessProgress& progress) : progress_(progress) {}

    void report(int phase, int amount) {
        // A repeat is detected only against the previous report, so the check relies on the
        // reports arriving in order.
        if (!progress_ || (phase == phase_ && amount == amount_)) return;
        phase_ = phase;
        amount_ = amount;
        progress_(phase, amount);
    }

    // The checking pass spreads over phases 1..4, the writing pass over phase 5.
    void checking(double fraction) {
        // Each quarter of the fraction is one phase: 0.3 gives quarters 1.2, phase 2, amount 20;
        // 1.0 gives phase 4 at 100, since the min keeps it from becoming a fifth phase.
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

// Runs the interpreter over the whole file, reporting progress.
long interpretFile(const std::string& programPath, GCodeInterpreter& interpreter,
                   const std::function<void(double)>& progress) {
    LineReader reader(programPath);
    // Clamped to 1 so that an empty file does not divide by zero.
    const double size = static_cast<double>(std::max<std::uint64_t>(reader.fileSize(), 1));
    std::string_view line;
    std::uint64_t nextReport = 0;
    // Reading stops once the interpreter reports it has ended, even with lines left, and endOfFile
    // then gets the last line number read.
    while (!interpreter.ended() && reader.next(line)) {
        interpreter.interpretLine(line, reader.lineNumber());
        if (reader.bytesRead() >= nextReport) {
            progress(static_cast<double>(reader.bytesRead()) / size);
            // The next report comes after another two-hundredth of the file; the + 1 keeps the
            // step above zero when the file is under 200 bytes.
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
        // Errors are ignored: a file that was never written is not a failure of the cleanup.
        std::error_code ignored;
        std::filesystem::remove(name, ignored);
    }
}

PreprocessOutcome run(const std::string& programPath, const std::filesystem::path& programFolder,
                      ProgressReporter& progress, const std::optional<std::string>& base) {
    PreprocessOutcome outcome;
    progress.report(0, 0);
    // What a preprocess of this program left when it was killed half way (it may be gigabytes)
    // goes first.
    const ProgramFileNames files = programFileNames(*base);
    for (const std::string& name : {files.opFile, files.motionDataFile, files.eventFile})
        removeStaleTemporaries(name);
    const MachineSettings settings = readMachineSettings(programFolder);
    progress.report(0, 100);

    ProgramSurvey survey(settings);
    {
        // Each interpreter lives only for its own pass, so the writing pass starts from a fresh
        // interpreter state.
        GCodeInterpreter interpreter(settings, survey);
        interpretFile(programPath, interpreter, [&](double f) { progress.checking(f); });
    }
    progress.report(4, 100);
    // The writer takes this mask when it is constructed, which is why the whole file is
    // interpreted once before any output is written.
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

    // All three files are closed before any of them is committed.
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
    // Reached only after a caught exception: it deletes the three output names, so a failed run
    // leaves none of them behind.
    removeOutputs(base);
    return failed;
}

}  // namespace vantor
