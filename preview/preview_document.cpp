/*
 * Gathers what the viewer shows for one program and formats it as text. loadDocument reads the
 * settings, the toolpath and the scan, and when a plot file sits beside the program it builds the
 * overlay with a tolerance in the program's units. runTime is left empty for estimateRunTime to
 * fill in later. formatDuration and documentFacts turn the document into the lines shown beside
 * the view.
 */
#include "preview/preview_document.h"

#include <cmath>
#include <cstdio>

#include "program_files/program_files.h"
#include "program_files/run_time_estimate.h"

namespace vantor::preview {

namespace {

std::string number(double value, int decimals) {
    char text[64];
    // Longer output is truncated to the 64-byte buffer.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

PreviewDocument loadDocument(const std::filesystem::path& program,
                             const std::filesystem::path& programFolder) {
    PreviewDocument document;
    document.program = program;
    document.settings = loadPreviewSettings(programFolder);
    document.path = readToolpath(program, document.settings.machine);
    document.surface = loadScannedSurface(program);
    // The extension is appended to the whole file name, so "part.nc" keeps its own extension
    // before it.
    const std::filesystem::path plotFile = program.string() + std::string(kPlotFileExtension);
    std::error_code error;
    // The error_code overload does not throw; a failed check counts as no plot file.
    if (std::filesystem::is_regular_file(plotFile, error)) {
        // An unreadable plot leaves hasPlot false, so no plot line is shown.
        if (const auto plot = readPlotFile(plotFile)) {
            document.hasPlot = true;
            const double tolerance =
                document.settings.metric() ? kPlotMatchInches * 25.4 : kPlotMatchInches;
            document.plot =
                buildPlotOverlay(*plot, document.settings.machine, document.path, tolerance);
        }
    }
    return document;
}

std::string formatDuration(double seconds) {
    // Rounds to whole seconds, with a negative input shown as zero. Example: 90061.4 s gives 1 day
    // plus 3661 s, shown as "1 d 01:01:01".
    long total = std::lround(std::max(0.0, seconds));
    const long days = total / 86400;
    total %= 86400;
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", total / 3600, (total / 60) % 60,
                  total % 60);
    return days > 0 ? std::to_string(days) + " d " + text : std::string(text);
}

std::vector<std::string> documentFacts(const PreviewDocument& d) {
    const bool metric = d.settings.metric();
    // Three decimals of a millimetre or four of an inch are about the same resolution.
    const int decimals = metric ? 3 : 4;
    const std::string unit = metric ? " mm" : " in";
    const Toolpath& p = d.path;
    std::vector<std::string> facts;
    facts.push_back("Program: " + d.program.filename().string());
    facts.push_back("Folder: " + d.program.parent_path().string());
    facts.push_back("Machine: " + d.settings.source + (metric ? ", millimetres" : ", inches"));
    facts.push_back("Lines: " + std::to_string(p.lines) + ", arcs: " + std::to_string(p.arcs));
    facts.push_back("Feed length: " + number(p.feedLength, 2) + unit +
                    ", rapids: " + number(p.rapidLength, 2) + unit);
    if (p.all.empty) {
        facts.push_back("Extents: no motion");
    } else {
        const char letters[] = {'X', 'Y', 'Z'};
        for (std::size_t k = 0; k < 3; ++k)
            facts.push_back(std::string(1, letters[k]) + ": " + number(p.all.low[k], decimals) +
                            " to " + number(p.all.high[k], decimals) + " (" +
                            number(p.all.high[k] - p.all.low[k], decimals) + unit + ")");
    }
    // runTime stays empty until the estimate arrives, so the first view shows "estimating".
    if (!d.runTime) {
        facts.push_back("Run time: estimating...");
    } else {
        const RunTimeEstimate& t = *d.runTime;
        facts.push_back("Run time: " + formatDuration(t.totalSeconds()) +
                        (t.complete ? "" : " (up to the error)"));
        facts.push_back("  feed motion " + formatDuration(t.motionSeconds) + ", rapids " +
                        formatDuration(t.rapidSeconds) + ", dwells " +
                        formatDuration(t.dwellSeconds));
        // The main window's estimate after the preprocess counts the feed motion and the dwells
        // only; said here, so the operator who sees both figures knows why they differ.
        facts.push_back(
            "  the main window's estimate leaves out the rapids: " +
            formatDuration(static_cast<double>(roundHalfToEven(t.motionSeconds + t.dwellSeconds))));
    }
    // The view draws X, Y and Z only.
    if (p.aMoves) facts.push_back("The A axis moves: its motion is not drawn.");
    if (d.hasPlot) {
        // An empty overlay means building it failed early, and its note says why.
        if (d.plot.empty()) {
            facts.push_back("Plot: " + d.plot.note);
        } else {
            facts.push_back("Plot: " + std::to_string(d.plot.commanded.size()) + " ticks");
            facts.push_back("Following error: largest " + number(d.plot.maxError, decimals) + unit +
                            ", mean " + number(d.plot.meanError, decimals) + unit);
            // An unaligned plot is drawn in machine coordinates; the note says so.
            if (!d.plot.aligned) facts.push_back("Plot: " + d.plot.note);
        }
    }
    const ScannedSurface& s = d.surface;
    if (!s.empty()) {
        facts.push_back("Surface: the scan " + s.scanName + ", " + std::to_string(s.columns) +
                        " x " + std::to_string(s.rows) + " points, Z " +
                        number(s.extents.low[2], decimals) + " to " +
                        number(s.extents.high[2], decimals) + unit);
    }
    // A note is shown even when no surface was loaded.
    if (!s.note.empty()) facts.push_back("Surface: " + s.note);
    // Toolpath errors come last, after whatever was read before the error.
    if (!p.error.empty()) facts.push_back("Error: " + p.error);
    return facts;
}

}  // namespace vantor::preview
