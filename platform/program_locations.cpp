#include "platform/program_locations.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

#include "platform/atomic_file.h"
#include "platform/small_file.h"

// The folders of an installation, relative to its prefix; the build's install rules use the
// same names (packaging/CMakeLists.txt), so the two cannot drift apart.
#ifndef VANTOR_INSTALL_BINDIR
#error "the build defines the installation's folders"
#endif

namespace vantor {

namespace fs = std::filesystem;

namespace {

// A program folder's templates are a few small text files.
constexpr std::size_t kTemplateSizeLimit = 4 * 1024 * 1024;

// The installation prefix when `folder` is <prefix>/<relative>.
std::optional<fs::path> prefixOf(const fs::path& folder, const fs::path& relative) {
    const std::vector<fs::path> parts(relative.begin(), relative.end());
    fs::path at = folder;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (at.filename() != *part) return std::nullopt;
        at = at.parent_path();
    }
    return at;
}

// The prefix of the installation `folder` belongs to, if it belongs to one.
std::optional<fs::path> installationPrefix(const fs::path& folder) {
    const InstallationLayout& layout = installationLayout();
    for (const fs::path& relative : {layout.bin, layout.sbin, layout.packageLibraries}) {
        const std::optional<fs::path> prefix = prefixOf(folder, relative);
        if (!prefix) continue;
        std::error_code error;
        if (fs::is_directory(*prefix / layout.packageLibraries, error) &&
            fs::is_directory(*prefix / layout.packageData, error))
            return prefix;
    }
    return std::nullopt;
}

fs::path absoluteFile(const fs::path& file) {
    std::error_code error;
    fs::path absolute = fs::weakly_canonical(file, error);
    if (error) absolute = fs::absolute(file, error).lexically_normal();
    return absolute;
}

}  // namespace

const InstallationLayout& installationLayout() {
    static const InstallationLayout layout{
        VANTOR_INSTALL_BINDIR, VANTOR_INSTALL_SBINDIR, VANTOR_INSTALL_PACKAGE_LIBDIR,
        VANTOR_INSTALL_PACKAGE_DATADIR, VANTOR_INSTALL_TEMPLATEDIR};
    return layout;
}

UserFolders userFoldersFromEnvironment() {
    UserFolders user;
    if (const char* dataHome = std::getenv("XDG_DATA_HOME")) user.dataHome = dataHome;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        user.home = home;
        return user;
    }
    // Started without HOME (from a service or with a cleared environment): the account's own.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr)
        user.home = found->pw_dir;
    return user;
}

ProgramLocations locateProgram(const fs::path& programFile, const UserFolders& user) {
    const fs::path folder = absoluteFile(programFile).parent_path();
    ProgramLocations locations;
    const std::optional<fs::path> prefix = installationPrefix(folder);
    if (!prefix) {
        locations.programFolder = folder;
        locations.packageFolder = folder;
        locations.shopFolder = folder;
        return locations;
    }
    locations.installed = true;
    locations.packageFolder = *prefix / installationLayout().packageLibraries;
    locations.templateFolder = *prefix / installationLayout().templates;
    locations.shopFolder =
        (*prefix == "/usr" ? fs::path("/etc") : *prefix / "etc") / kProgramFolderName;
    // Relative values of XDG_DATA_HOME are to be ignored, as the desktop's base directory rules
    // say; a relative HOME would make the folder depend on where the program was started.
    const fs::path dataHome = user.dataHome;
    const fs::path home = user.home;
    if (dataHome.is_absolute())
        locations.programFolder = dataHome / kProgramFolderName;
    else if (home.is_absolute())
        locations.programFolder = home / ".local" / "share" / kProgramFolderName;
    else
        locations.problem =
            "There is no folder for this user's machine files: no home folder is known "
            "(HOME is not set).";
    return locations;
}

ProgramLocations locateRunningProgram() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    // Without /proc the program can only be where it was started from.
    return locateProgram(error ? fs::current_path(error) / "vantor" : executable,
                         userFoldersFromEnvironment());
}

std::vector<fs::path> librarySearch(const ProgramLocations& locations, std::string_view fileName) {
    std::vector<fs::path> candidates{locations.programFolder / fileName};
    if (locations.packageFolder != locations.programFolder)
        candidates.push_back(locations.packageFolder / fileName);
    return candidates;
}

fs::path firstExistingFile(const std::vector<fs::path>& candidates) {
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::exists(candidate, error)) return candidate;
    }
    return candidates.empty() ? fs::path() : candidates.front();
}

Outcome prepareProgramFolder(const ProgramLocations& locations) {
    if (!locations.installed) return Outcome::success();
    const fs::path& folder = locations.programFolder;
    if (folder.empty()) return Outcome::failure(locations.problem);
    const std::string cannotMake =
        "The folder for this user's machine files, " + folder.string() + ", cannot be made: ";
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    if (error) return Outcome::failure(cannotMake + error.message());
    // The machine's configuration and log are this user's own.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Outcome::failure(cannotMake + std::strerror(errno));
    if (!fs::is_directory(folder, error))
        return Outcome::failure(cannotMake + "there is a file of that name");

    if (!fs::is_directory(locations.templateFolder, error)) return Outcome::success();
    std::error_code listing;
    for (fs::directory_iterator entry(locations.templateFolder, listing), end;
         !listing && entry != end; entry.increment(listing)) {
        std::error_code ignored;
        if (!entry->is_regular_file(ignored)) continue;
        const fs::path target = folder / entry->path().filename();
        // Never over a file (or link) of the user's: an edited machine file stays as it is.
        if (fs::exists(fs::symlink_status(target, ignored))) continue;
        std::string contents;
        Outcome copied = readSmallFile(entry->path(), kTemplateSizeLimit, contents);
        if (!copied.failed())
            copied = replaceFileContents(
                target,
                std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()));
        if (copied.failed())
            return Outcome::failure("The file " + target.string() + " cannot be made from " +
                                    entry->path().string() + ": " + copied.reason());
    }
    if (listing)
        return Outcome::failure("The folder " + locations.templateFolder.string() +
                                " cannot be read: " + listing.message());
    return Outcome::success();
}

}  // namespace vantor
