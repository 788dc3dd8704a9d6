#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/main_window_model.h"
#include "scan/scan_settings.h"
#include "scan/scan_state.h"
#include "scan/scan_supervision.h"
#include "scan/scan_view.h"
#include "scan/work_files.h"

namespace vantor {

// What the probing routines are handed: the machine below them, the main window they lock while
// they run, the scan settings, the state and view they fill, and the folder of the work files.
struct ScanServices {
    MotionEnvironment& env;
    MotionChips& chips;
    AxisMotion& motion;
    MachineIo& io;
    MainWindowModel& window;
    ScanSettingsStore& settings;
    ScanState& state;
    ScanView& view;
    std::filesystem::path programFolder;
};

// One sideways touch: 0 a contact at (x, y) (machine coordinates), 1 the probe did not come
// free while backing off, 2 no contact within reach (or stopped), 3 a controller error.
struct TouchResult {
    int code = 2;
    bool stopped = false;  // the operator stopped it
    double x = 0;
    double y = 0;
};

// One touch downwards: 0 a height (the contact, or the limit when nothing was found), 1 the
// operator gave up on a trapped probe, 2 stopped, 3 end of travel or a controller error.
struct DepthResult {
    int code = 2;
    double height = 0;
};

// The digitiser: the 2D outline trace and the 3D grid scan with their touches, the side bar's
// "2D TRACE", "3D SCAN" and "Stop". Every point is drawn in the view, kept in the state and
// written to the work files as it is measured.
class ProbeScanner {
  public:
    explicit ProbeScanner(ScanServices services);

    // "2D TRACE" and "3D SCAN": only after a passed probe test, and only while the machine does
    // nothing else; the window's commands are locked while the run lasts.
    void traceButton();
    void scanButton();
    // The side bar's "Stop": the run ends at its next step, a pause ends.
    void stopButton();

    TouchResult probeInDirection(double angleDegrees);
    DepthResult probeDown(int axis);
    void traceOutline();
    void scanSurface();

    // "X" is axis 0 and "Y" axis 1 (exchanged with swapXY), "Z" 2, "A" 3; anything else 0.
    static int axisIndexOfLetter(std::string_view letter, bool swapXY);

    const ScanWorkFiles& workFiles() const { return files_; }

    static constexpr const char* kNotTested =
        "You must first test the Zephrinax before scanning.  Close this box, then click 'Setup' "
        "and 'Diagnostics'.";
    static constexpr const char* kProbeInContact =
        "Probe is in contact with part.  Jog it away and try again.";
    static constexpr const char* kTrapped =
        "Possible problem (error 1).  Check if the probe is trapped in a sharp corner, still "
        "touching the part, or if there is some other problem.";
    static constexpr const char* kTrappedStepping =
        "Possible problem (error 1a).  Check if the probe is trapped in a sharp corner, still "
        "touching the part, or if there is some other problem.";
    static constexpr const char* kEndOfTravel = "The system has hit the end of travel.";
    static constexpr const char* kClosedQuestion = "Scan completed?";
    static constexpr const char* kCompleted = "Scan completed";
    static constexpr const char* kCancelled = "Scan cancelled";
    static constexpr const char* kAbortedPrefix = "Scan aborted (error ";
    static constexpr const char* kUnexpectedContact =
        "Scan aborted: the probe touched the part on a move that should have kept it clear.";
    static constexpr const char* kZeroStep = "The scan steps must not be 0.  Check them in Setup.";
    static constexpr const char* kNotWritten = "The scan points could not be written: ";

  private:
    struct XY {
        double x = 0;
        double y = 0;
    };

    // Runs a trace or a scan with the window's commands locked, when one may start.
    template <typename Run>
    void runLocked(Run run);
    bool mayStart();
    double unitFactor() const;
    bool demo() const { return s_.env.board.demoMode(); }
    SystemAnswer tell(const std::string& text, SystemIcon icon = SystemIcon::None,
                      SystemButtons buttons = SystemButtons::Ok,
                      SystemAnswer defaultAnswer = SystemAnswer::Ok);
    // Clears the run's stop and pause requests and creates the work files; false (and the
    // operator told) when they cannot be created.
    bool beginRun(bool surface);
    // Ends the run with `message` shown at its end (the first reason given wins).
    void endRun(std::string message);
    // A move that did not arrive ends the run with the reason; true when it arrived.
    bool arrived(MoveEnd end, const char* stoppedMessage);
    void write(const PointRecords& records);
    // Holds while the operator's pause lasts (the remote box's stop sets it).
    void holdWhilePaused();

    // 2D
    bool stepOn(double& theta, XY lastFree);
    void recordTracePoint(XY p);
    void closingTest();
    // 3D
    // The back-off's edge once more at a tenth of its speed (down until the probe closes, up
    // until it opens): at that speed the polls lie a fraction of a count apart, and `height`
    // becomes the edge found.
    MoveEnd touchAgainSlowly(int axis, double& height);
    MoveEnd stepTo(int axis1, int axis3, double u);
    MoveEnd liftUntilFree(int axis3);
    // A climb of the probe goes no higher than the axis' upper travel limit.
    double belowTravelLimit(int axis, double position) const;
    void recordSurfacePoint(double x, double y, double z, double u, double v, bool facets,
                            std::size_t perRow, double s1, double s2, double g1, double g2);

    ScanServices s_;
    ScanSupervision supervision_;
    ScanWorkFiles files_;
    std::string ending_;
    bool writeFailed_ = false;
    SurfaceLetters letters_;
};

}  // namespace vantor
