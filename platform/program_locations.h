#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"

namespace vantor {

// Where the program's files are.
//
// A program run from its build tree, or copied into a folder of its own, keeps everything in
// the folder of its executable: that folder is the program folder, as it always was.
//
// An installed program is run by users who cannot write where it is installed. It is installed
// when the executable (or library) lies in <prefix>/bin, <prefix>/sbin or the package folder
// <prefix>/lib/<multiarch>/vantor, and both the package folder and <prefix>/share/vantor are
// folders (installationLayout() names them). Then:
//   - each user's program folder is $XDG_DATA_HOME/vantor (~/.local/share/vantor when
//     XDG_DATA_HOME is unset or not absolute): "default.cfg", "log.dat", "recover.dat", the
//     scan settings, notes and the COM links live there, where upgrades never reach them;
//   - the run-time libraries and the toolpath viewer come from the package folder, but a
//     library in the program folder is taken first (a real card's driver library dropped in);
//   - <prefix>/share/vantor/program-folder holds the files a program folder starts with (the
//     notes template, the simulated machine): each missing one is copied in at every start;
//   - the shop's master password is root's, for every user: /etc/vantor (<prefix>/etc/vantor
//     for a prefix other than /usr).
struct ProgramLocations {
    bool installed = false;
    // The operator's files. Empty only when an installed program finds no home folder
    // (`problem` says why).
    std::filesystem::path programFolder;
    // The libraries and helper programs shipped with the program (the program folder itself
    // when not installed).
    std::filesystem::path packageFolder;
    // Files a new program folder starts with; empty when not installed.
    std::filesystem::path templateFolder;
    // The folder of the shop's master password.
    std::filesystem::path shopFolder;
    std::string problem;
};

// The user's folders the decision needs, read from the environment by
// userFoldersFromEnvironment (tests hand in their own).
struct UserFolders {
    std::string dataHome;  // $XDG_DATA_HOME as set: ignored when empty or relative
    std::string home;      // $HOME, else the home folder in the password database
};

inline constexpr std::string_view kProgramFolderName = "vantor";

// The folders of an installation relative to its prefix, as the build's install rules name them
// (VANTOR_INSTALL_* in the top-level CMakeLists.txt).
struct InstallationLayout {
    std::filesystem::path bin;               // bin
    std::filesystem::path sbin;              // sbin
    std::filesystem::path packageLibraries;  // lib/<multiarch>/vantor
    std::filesystem::path packageData;       // share/vantor
    std::filesystem::path templates;         // share/vantor/program-folder
};
const InstallationLayout& installationLayout();

UserFolders userFoldersFromEnvironment();

// Where the files of the program whose executable or library is `programFile` are.
ProgramLocations locateProgram(const std::filesystem::path& programFile, const UserFolders& user);

// The same for this process' own executable (/proc/self/exe) and the user running it.
ProgramLocations locateRunningProgram();

// Where to look for the run-time library `fileName`, in order: the program folder, then the
// package folder (once when they are the same).
std::vector<std::filesystem::path> librarySearch(const ProgramLocations& locations,
                                                 std::string_view fileName);

// The first of `candidates` that exists, else the first (so that the loader's error names the
// program folder, where a library belongs).
std::filesystem::path firstExistingFile(const std::vector<std::filesystem::path>& candidates);

// Makes an installed program's folder ready before anything reads or writes it: made (for this
// user only) when missing, and every file of the template folder that is not there copied in
// whole. A program that is not installed is left as it is.
Outcome prepareProgramFolder(const ProgramLocations& locations);

}  // namespace vantor
