#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace vantor {

// A part program the search found: its file name and its folder exactly as found (ending in
// '/'; on a file system that tells upper and lower case apart no other spelling names it).
struct FoundProgram {
    std::string name;
    std::string folder;

    std::string path() const { return folder + name; }
    // The found list's text: the name, four tabs, the folder.
    std::string entryText() const { return name + "\t\t\t\t" + folder; }
    friend bool operator==(const FoundProgram&, const FoundProgram&) = default;
};

// The found list's order: by name without regard to case, then by folder.
bool foundBefore(const FoundProgram& a, const FoundProgram& b);

// A ".nc" or ".ncd" file name (without regard to case); "part.nc1" is not one.
bool isProgramFileName(std::string_view name);

// The background search for part programs. It walks the given folders a slice at a time, so the
// window that drives it keeps taking events between slices: each folder's programs first, then
// its subfolders in the order the folder lists them. Programs of 0 bytes are left out. It never
// enters a skipped folder (the kernel's virtual file systems), a hidden folder, or a folder
// reached through a symbolic link, and it enters no folder twice (a bind mount cannot loop it).
class ProgramSearch {
  public:
    ProgramSearch(std::vector<std::filesystem::path> roots,
                  std::vector<std::filesystem::path> skipped);

    // Walks on until `budgetSeconds` have passed on the clock (at least one entry). True while
    // there is more to walk.
    bool step(Clock& clock, double budgetSeconds);

    // Ends the search at once; step does nothing more.
    void stop();
    bool running() const { return !stopped_; }

    // The programs found since the last call, in the order found.
    std::vector<FoundProgram> takeFound();

    long entriesSeen() const { return entriesSeen_; }

  private:
    bool openNextFolder();
    void visitEntry(const std::filesystem::directory_entry& entry);
    void finishFolder();

    std::vector<std::filesystem::path> pending_;  // a stack: the next folder is at the back
    std::vector<std::filesystem::path> skipped_;
    std::set<std::pair<dev_t, ino_t>> visited_;
    std::optional<std::filesystem::directory_iterator> current_;
    std::string currentFolderText_;  // ending in '/'
    std::vector<std::filesystem::path> subfolders_;
    std::vector<FoundProgram> found_;
    long entriesSeen_ = 0;
    bool stopped_ = false;
};

}  // namespace vantor
