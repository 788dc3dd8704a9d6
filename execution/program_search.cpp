/*
 * Searches folder trees for program files a slice at a time, so the window's thread can call step
 * repeatedly within a time budget. pending_ is a stack of folders still to open, and current_
 * iterates the folder open now. Files found go to found_, which takeFound drains between steps,
 * while subfolders seen in the open folder wait in subfolders_ until it is finished. Then they go
 * onto the stack, so the walk is depth first. stop ends the search at any point, and visited_
 * keeps any folder reached twice from being listed again.
 */
#include "execution/program_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "program_files/program_files.h"

namespace vantor {

namespace {

// How many entries pass between two looks at the clock.
constexpr int kEntriesPerClockRead = 32;

std::string lowerCase(std::string_view text) {
    std::string out(text);
    // Lowers byte by byte, so only single-byte letters change case.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string folderText(const std::filesystem::path& folder) {
    std::string text = folder.string();
    // An empty path becomes "/", and a trailing slash is never doubled.
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

}  // namespace

bool foundBefore(const FoundProgram& a, const FoundProgram& b) {
    const std::string an = lowerCase(a.name);
    const std::string bn = lowerCase(b.name);
    // Names compare case-blind first, then by bytes so "ABC" sorts before "abc", and last by
    // folder, which keeps the order total.
    if (an != bn) return an < bn;
    if (a.name != b.name) return a.name < b.name;
    return a.folder < b.folder;
}

bool isProgramFileName(std::string_view name) {
    return programBaseName(name).has_value();
}

ProgramSearch::ProgramSearch(std::vector<std::filesystem::path> roots,
                             std::vector<std::filesystem::path> skipped)
    : skipped_(std::move(skipped)) {
    // Roots are pushed in reverse so the first root is popped and searched first.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root)
        pending_.push_back(root->lexically_normal());
    for (std::filesystem::path& s : skipped_)
        s = s.lexically_normal();
    stopped_ = pending_.empty();
}

void ProgramSearch::stop() {
    stopped_ = true;
    current_.reset();
    pending_.clear();
    subfolders_.clear();
}

std::vector<FoundProgram> ProgramSearch::takeFound() {
    std::vector<FoundProgram> taken;
    taken.swap(found_);
    return taken;
}

bool ProgramSearch::openNextFolder() {
    while (!pending_.empty()) {
        std::filesystem::path folder = std::move(pending_.back());
        pending_.pop_back();
        ++entriesSeen_;
        // Skipped folders are compared after lexical normalisation, so "a/./b" matches "a/b"; the
        // count still includes them.
        if (std::find(skipped_.begin(), skipped_.end(), folder) != skipped_.end()) continue;
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        // Folders are keyed by device and inode, so one reached through two paths is opened only
        // once, which stops loops.
        if (!visited_.insert({info.st_dev, info.st_ino}).second) continue;
        std::error_code error;
        std::filesystem::directory_iterator it(
            folder, std::filesystem::directory_options::skip_permission_denied, error);
        if (error) continue;
        current_ = std::move(it);
        currentFolderText_ = folderText(folder);
        return true;
    }
    return false;
}

void ProgramSearch::visitEntry(const std::filesystem::directory_entry& entry) {
    ++entriesSeen_;
    std::error_code error;
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink(error)) {
        // A link to a program is listed; a link to a folder is never followed.
        if (isProgramFileName(name) && entry.is_regular_file(error) && entry.file_size(error) > 0 &&
            !error)
            found_.push_back({name, currentFolderText_});
        return;
    }
    if (entry.is_directory(error)) {
        // Folders whose names start with a dot are not searched.
        if (!name.empty() && name[0] != '.') subfolders_.push_back(entry.path());
        return;
    }
    if (!isProgramFileName(name) || !entry.is_regular_file(error)) return;
    const std::uintmax_t size = entry.file_size(error);
    if (!error && size > 0) found_.push_back({name, currentFolderText_});
}

void ProgramSearch::finishFolder() {
    current_.reset();
    // Subfolders are pushed in reverse so they are popped in the order the listing gave them.
    for (auto sub = subfolders_.rbegin(); sub != subfolders_.rend(); ++sub)
        pending_.push_back(std::move(*sub));
    subfolders_.clear();
}

bool ProgramSearch::step(Clock& clock, double budgetSeconds) {
    if (stopped_) return false;
    const double until = clock.monotonicSeconds() + budgetSeconds;
    int sinceClockRead = 0;
    for (;;) {
        if (!current_) {
            if (!openNextFolder()) {
                stopped_ = true;
                return false;
            }
        } else if (*current_ == std::filesystem::directory_iterator()) {
            finishFolder();
            continue;
        } else {
            visitEntry(**current_);
            std::error_code error;
            current_->increment(error);
            // A failed increment abandons the rest of the folder, but its subfolders already seen
            // are still searched.
            if (error) finishFolder();
        }
        // The clock is read every 32 entries, so a step can overrun its budget by up to 31
        // entries, and a zero budget still does 32.
        if (++sinceClockRead >= kEntriesPerClockRead) {
            sinceClockRead = 0;
            if (clock.monotonicSeconds() >= until) return true;
        }
    }
}

}  // namespace vantor
