#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "preview/plot_overlay.h"
#include "preview/preview_settings.h"
#include "preview/scanned_surface.h"
#include "preview/toolpath.h"

namespace vantor::preview {

// Everything the viewer shows of one program.
struct PreviewDocument {
    std::filesystem::path program;
    PreviewSettings settings;
    Toolpath path;
    PlotOverlay plot;
    bool hasPlot = false;    // the run's plot file (program path + ".NCP") was there
    ScannedSurface surface;  // the scan a levelled program follows
    // Planned beside the window (estimateRunTime); nothing until it is done.
    std::optional<RunTimeEstimate> runTime;
};

// How far a tick may lie off the program's path and still place the plot on it: the default
// blending tolerance cuts corners by 0.0005 in; ten times that leaves room for a program's own.
inline constexpr double kPlotMatchInches = 0.005;

// Reads the program (its plot file when there is one, the scan it was levelled with) with the
// settings of the machine in `programFolder`; the run time is left to estimateRunTime.
PreviewDocument loadDocument(const std::filesystem::path& program,
                             const std::filesystem::path& programFolder);

// The facts shown beside the view, one line each: program, machine, lines and moves, extents,
// run-time estimate, plot and following error, the scanned surface, and any error reading the
// program.
std::vector<std::string> documentFacts(const PreviewDocument& document);

// "hh:mm:ss", with whole days before it ("2 d 01:00:00") when there are any.
std::string formatDuration(double seconds);

}  // namespace vantor::preview
