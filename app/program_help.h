/*
 * Holds the text vantor prints for --help and the test that decides whether the command line asks
 * for it; main prints kProgramHelp and returns 0 when asksForHelp holds, before Qt or any signal
 * handling starts.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What "vantor --help" prints. Its manual page is made from this text (packaging/), so the two
// say the same.
namespace vantor {

// A raw string literal, so the text goes out exactly as laid out here: it starts at "Usage:" and
// ends with the newline after the example. As an inline constexpr variable it is one object,
// shared by every file that includes this header.
inline constexpr std::string_view kProgramHelp =
    R"(Usage: vantor [PROGRAM [/home] [/zero] [/x|/y|/z|/a COORD]... [/preprocess] [/run] [/exit]]
  or:  vantor --help
Control a gantry CNC router or mill (servo axes X, Y, Z and A) and its touch probe: jog and home
the machine, run part programs, change tools and digitise parts.

PROGRAM (a .nc or .ncd file) becomes the current part program. The options after it run once,
in order, when the program has started; only their first two letters count, in any case.
  /home          home all axes
  /zero          make the current position the work origin of every axis
  /x COORD       go to X = COORD; /y, /z and /a the same for their axes. The coordinates given
                 make one move, made before the next /zero, /home or /run.
  /preprocess    preprocess the current program
  /run           start the current program
  /exit          close the program when the batch is done
  --help         show this text and end

Files:
The program folder holds the machine's configuration (default.cfg), the event log (log.dat),
origin recovery (recover.dat), the scan settings (zephrinax.txt), the notes and the COM<n> links
to the serial devices. An installed vantor keeps one for each user in $XDG_DATA_HOME/vantor
(~/.local/share/vantor), made at the user's first start, when the first-time setup asks for the
machine model. Run from a build, the program folder is the folder of the vantor executable.

The driver library libvantorpnp.so (the controller card's, or the simulated card of the
vantor-sim package) and the preprocessor library libvantorcm1.so are taken from the program
folder first, else from the installation (/usr/lib/<arch>/vantor). Without a driver library the
program runs in demo mode; a file demo.demo in the program folder, or Shift held at the start,
asks for demo mode.

The shop's master password for the setup dialog is /etc/vantor/setup-master.pwd for an installed
vantor (see vantor-master-password), else setup-master.pwd in the program folder.

Examples:
  vantor ~/parts/bracket.nc /home /zero /x 2 /y -4 /z -1 /zero /preprocess /run /home /exit
)";

// "--help" (or "-h") as the only argument; any other command line is the operator's.
inline bool asksForHelp(const std::vector<std::string>& arguments) {
    // The vector holds only the arguments after the program name, so plain "vantor" gives an empty
    // vector and false. "vantor --help bracket.nc" and "vantor bracket.nc -h" also give false and
    // go to the operator's batch, and the comparison is case-sensitive, so "--HELP" does not
    // count.
    return arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h");
}

}  // namespace vantor
