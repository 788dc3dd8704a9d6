/*
 * Keeps the state of a file-choosing dialog: a drive list read from the mount table, one listed
 * folder at a time, and a sorted list of programs found by a background search. It also turns the
 * selection into the chosen program path. folder_, subfolders_, files_ and selectedFile_ change
 * together only inside listFolder, which every folder move goes through; after a move, driveIndex_
 * is worked out again by driveOf. Search hits collect in pending_ through continueSearch and reach
 * found_ only through publishFound, which bumps foundRevision_. ok() stops the search first, then
 * returns the selected path, or copies a removable-medium program into the remembered folder and
 * returns the copy.
 */
#include "execution/file_dialog.h"

#include <algorithm>
#include <cctype>

#include "execution/levelled_program.h"
#include "platform/atomic_file.h"

namespace vantor {

namespace {

// True when folder is root itself or lies below it: equal paths give ".", and a path outside root
// gives a result starting with "..". For example, "/media/op/x" under "/media/op" gives "x", which
// is true. The test is purely lexical and follows no symlinks; an empty relative result counts as
// false.
bool isWithin(const std::filesystem::path& folder, const std::filesystem::path& root) {
    const std::filesystem::path relative =
        folder.lexically_normal().lexically_relative(root.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Compares lower-cased names first and breaks ties on the original bytes, so names differing only
// in case still get a strict order: "b.nc", "a.nc", "A.nc" sort to "A.nc", "a.nc", "b.nc".
void sortWithoutCase(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lowerCase(a);
        const std::string lb = lowerCase(b);
        return la != lb ? la < lb : a < b;
    });
}

// The folder as a path without a trailing separator ("/media/op/" is "/media/op").
std::filesystem::path folderPath(const std::string& text) {
    std::filesystem::path p = std::filesystem::path(text).lexically_normal();
    // The has_relative_path test keeps "/" itself, which has an empty filename but no parent to
    // step up to.
    if (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
    return p;
}

void buildLayout(WindowModel& w) {
    using namespace fileform;
    // Every control gets the same design font size; only the copy notice is changed afterwards.
    // The two lists share one rectangle, and the copy notice starts hidden.
    auto add = [&](std::string_view name, ControlKind kind, Rect at, std::string caption) {
        ControlState c;
        c.name = std::string(name);
        c.kind = kind;
        c.design = at;
        c.caption = std::move(caption);
        c.designFontSize = 9.75;
        w.add(std::move(c));
    };
    add(kDrives, ControlKind::Panel, {120, 120, 7200, 360}, "");
    add(kFolderTree, ControlKind::Panel, {120, 600, 2880, 3120}, "");
    add(kFileList, ControlKind::Panel, {3120, 600, 4200, 3120}, "");
    add(kFoundList, ControlKind::Panel, {3120, 600, 4200, 3120}, "");
    add(kRemember, ControlKind::Button, {120, 3840, 2160, 420}, "&Remember this Folder");
    add(kFind, ControlKind::Button, {2400, 3840, 720, 420}, "Find");
    add(kLevel, ControlKind::Button, {3240, 3840, 1080, 420}, "&Level...");
    add(kPreview, ControlKind::Button, {4440, 3840, 960, 420}, "&Preview");
    add(kOk, ControlKind::Button, {5520, 3840, 840, 420}, "&OK");
    add(kCancel, ControlKind::Button, {6480, 3840, 840, 420}, "&Cancel");
    add(kCopyNotice, ControlKind::Button, {1380, 1320, 4800, 1560},
        std::string(kCopyNoticeCaption));
    w[kCopyNotice].visible = false;
    w[kCopyNotice].designFontSize = 18;
    w[kCopyNotice].bold = true;
    // Runs after every control has been added and the copy notice has been changed.
    w.applyProportionalLayout(kDesignWidth, kDesignHeight);
}

}  // namespace

// Only the layout is built here; drives and the folder stay empty until open().
FileDialog::FileDialog(FileDialogEnvironment environment)
    : env_(std::move(environment)), layout_(fileform::kDesignWidth, fileform::kDesignHeight) {
    buildLayout(layout_);
}

// Scales each direction separately: ratios 1.5 and 1.2 give 11340 by 5544.
Rect FileDialog::sizeFor(double mainWidthRatio, double mainHeightRatio) {
    return {0, 0, fileform::kDesignWidth * mainWidthRatio,
            fileform::kDesignHeight * mainHeightRatio};
}

// Home and "/" are always entries 0 and 1. Non-virtual removable mounts follow, sorted by mount
// point, so two reads compare equal unless a medium came or went.
std::vector<Drive> FileDialog::readDrives() {
    std::vector<Drive> drives;
    const std::filesystem::path home = env_.fileSystems.homeFolder();
    drives.push_back({"Home  (" + home.string() + ")", home, false});
    drives.push_back({"/  (File System)", "/", false});
    std::vector<MountedFileSystem> mounts = env_.fileSystems.mounted();
    std::sort(mounts.begin(), mounts.end(),
              [](const auto& a, const auto& b) { return a.mountPoint < b.mountPoint; });
    for (const MountedFileSystem& m : mounts) {
        if (!m.removable || isVirtualFileSystemType(m.type)) continue;
        drives.push_back(
            {"Removable: " + m.mountPoint.filename().string() + "  (" + m.mountPoint.string() + ")",
             m.mountPoint, true});
    }
    return drives;
}

void FileDialog::open() {
    drives_ = readDrives();
    const std::string remembered = env_.configStore.config.lastProgramFolder.text();
    // The remembered folder and the fallback are both tried without a prompt; if both fail, the
    // folder state stays as it was.
    if (remembered.empty() || !moveTo(folderPath(remembered), false))
        moveTo(env_.programFolder, false);
    layout_[fileform::kCopyNotice].visible = false;
}

bool FileDialog::refreshDrives() {
    std::vector<Drive> drives = readDrives();
    if (drives == drives_) return false;
    drives_ = std::move(drives);
    // Indices shift when a medium before the open one appears or disappears, so the index is
    // looked up again from folder_.
    driveIndex_ = driveOf(folder_);
    return true;
}

// Of all drives whose root contains folder, picks the one with the longest normalized root, so
// "/media/op/USB/x" maps to "/media/op/USB" (13 characters) rather than "/" (1). Equal lengths
// keep the earlier drive, and no match returns 0.
std::size_t FileDialog::driveOf(const std::filesystem::path& folder) const {
    std::size_t best = 0;
    std::size_t bestLength = 0;
    bool matched = false;
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        const std::size_t length = drives_[i].root.lexically_normal().string().size();
        if (isWithin(folder, drives_[i].root) && (!matched || length > bestLength)) {
            best = i;
            bestLength = length;
            matched = true;
        }
    }
    return best;
}

bool FileDialog::onRemovableMedium(const std::filesystem::path& folder) const {
    if (drives_.empty()) return false;
    const Drive& drive = drives_[driveOf(folder)];
    // isWithin is checked again because driveOf returns 0 when no root matches.
    return drive.removable && isWithin(folder, drive.root);
}

// The dialog's state is replaced only after a complete, error-free read; any error leaves the
// previous folder, lists and selection alone. Subfolders starting with "." are skipped. Type-query
// errors count as "not that type".
Outcome FileDialog::listFolder(const std::filesystem::path& folder) {
    std::error_code code;
    std::filesystem::directory_iterator it(folder, code);
    if (code) return Outcome::failure(folder.string() + ": " + code.message());
    std::vector<std::filesystem::path> subfolders;
    std::vector<std::string> files;
    for (; it != std::filesystem::directory_iterator(); it.increment(code)) {
        if (code) break;
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if (it->is_directory(ignored)) {
            if (!name.empty() && name[0] != '.') subfolders.push_back(it->path());
        } else if (isProgramFileName(name) && it->is_regular_file(ignored)) {
            files.push_back(name);
        }
    }
    if (code) return Outcome::failure(folder.string() + ": " + code.message());
    // Subfolders are ordered by lower-cased name only, with no tie-break, unlike files.
    std::sort(subfolders.begin(), subfolders.end(), [](const auto& a, const auto& b) {
        return lowerCase(a.filename().string()) < lowerCase(b.filename().string());
    });
    sortWithoutCase(files);
    folder_ = folder;
    subfolders_ = std::move(subfolders);
    files_ = std::move(files);
    selectedFile_.reset();
    return Outcome::success();
}

// Retry reads the folder again; any other answer, or a failure with no prompt, returns false and
// leaves the state unchanged.
bool FileDialog::moveTo(const std::filesystem::path& folder, bool askOnFailure) {
    for (;;) {
        const Outcome listed = listFolder(folder);
        if (listed.succeeded()) {
            driveIndex_ = driveOf(folder_);
            return true;
        }
        if (!askOnFailure) return false;
        const SystemAnswer answer =
            env_.ui.systemMessageBox({.title = "File",
                                      .text = listed.reason(),
                                      .icon = SystemIcon::Warning,
                                      .buttons = SystemButtons::RetryCancel,
                                      .defaultAnswer = SystemAnswer::Retry});
        if (answer != SystemAnswer::Retry) return false;
    }
}

// Gives the drive root at depth 0, then each component down to folder_ at one deeper each, then
// the subfolders. Example: root "/home/op" with folder "/home/op/parts/a" gives "/home/op" at 0,
// "parts" at 1 and "a" at 2, with subfolders at 3. A folder outside the drive's root falls back to
// "/".
std::vector<FolderTreeEntry> FileDialog::folderTree() const {
    std::vector<FolderTreeEntry> tree;
    std::filesystem::path root =
        drives_.empty() ? std::filesystem::path("/") : drives_[driveIndex_].root.lexically_normal();
    if (!isWithin(folder_, root)) root = "/";
    tree.push_back({root.string(), root, 0, true});
    std::filesystem::path at = root;
    int depth = 0;
    for (const auto& part : folder_.lexically_normal().lexically_relative(root)) {
        // "." appears when folder_ is the root itself.
        if (part == "." || part.empty()) continue;
        at /= part;
        tree.push_back({part.string(), at, ++depth, true});
    }
    for (const std::filesystem::path& sub : subfolders_)
        tree.push_back({sub.filename().string(), sub, depth + 1, false});
    return tree;
}

void FileDialog::chooseFolder(const std::filesystem::path& folder) {
    moveTo(folder, true);
}

void FileDialog::chooseDrive(std::size_t index) {
    if (index >= drives_.size()) return;
    // Leaving find mode moves back to the folder held before find, before the drive's root is
    // tried.
    if (drives_[index].removable) setFind(false);
    // driveIndex_ is set to index over what driveOf chose, so the picked drive stays marked even
    // when another root also contains the folder.
    if (moveTo(drives_[index].root, true)) driveIndex_ = index;
}

void FileDialog::refreshFiles() {
    const std::optional<std::size_t> selected = selectedFile_;
    // The name is taken before listFolder clears the selection, so the same file can be selected
    // again if it is still listed.
    const std::string name = selected ? files_[*selected] : std::string();
    // A folder that cannot be read now keeps the list it showed.
    if (listFolder(folder_).failed()) return;
    const auto again = std::find(files_.begin(), files_.end(), name);
    if (selected && again != files_.end())
        selectedFile_ = static_cast<std::size_t>(again - files_.begin());
}

void FileDialog::selectFile(std::optional<std::size_t> index) {
    selectedFile_ = (index && *index < files_.size()) ? index : std::nullopt;
}

void FileDialog::setFind(bool on) {
    // A repeated call does nothing, so turning find off twice does not move the folder twice.
    if (on == findOn_) return;
    findOn_ = on;
    if (on) {
        folderBeforeFind_ = folder_;
    } else {
        moveTo(folderBeforeFind_, true);
    }
}

// Stores a copy of the entry rather than its index, because later merges in publishFound shift
// indices.
void FileDialog::selectFound(std::optional<std::size_t> index) {
    if (!index || *index >= found_.size()) {
        selectedFound_.reset();
        return;
    }
    selectedFound_ = found_[*index];
    moveTo(folderPath(selectedFound_->folder), true);
}

// found_ stays sorted by foundBefore, so a binary search finds the stored entry's present index.
// The result is nullopt once the entry is gone, as it is after startSearch clears the list.
std::optional<std::size_t> FileDialog::selectedFound() const {
    if (!selectedFound_) return std::nullopt;
    const auto at = std::lower_bound(found_.begin(), found_.end(), *selectedFound_, foundBefore);
    if (at == found_.end() || !(*at == *selectedFound_)) return std::nullopt;
    return static_cast<std::size_t>(at - found_.begin());
}

// Roots are home plus non-virtual removable mounts. Virtual mounts join the skipped set even when
// removable, because the virtual test comes first.
void FileDialog::startSearch() {
    std::vector<std::filesystem::path> roots{env_.fileSystems.homeFolder()};
    std::vector<std::filesystem::path> skipped{"/proc", "/sys", "/dev"};
    for (const MountedFileSystem& m : env_.fileSystems.mounted()) {
        if (isVirtualFileSystemType(m.type)) {
            skipped.push_back(m.mountPoint);
        } else if (m.removable) {
            roots.push_back(m.mountPoint);
        }
    }
    found_.clear();
    pending_.clear();
    selectedFound_.reset();
    // Bumped so a window redraws the now empty list.
    ++foundRevision_;
    // emplace replaces any earlier search.
    search_.emplace(std::move(roots), std::move(skipped));
}

bool FileDialog::continueSearch() {
    if (!search_) return false;
    const bool more = search_->step(env_.clock, fileform::kSearchSliceSeconds);
    std::vector<FoundProgram> batch = search_->takeFound();
    pending_.insert(pending_.end(), std::make_move_iterator(batch.begin()),
                    std::make_move_iterator(batch.end()));
    // At the search's end, hits still waiting are published without a separate call.
    if (!more) publishFound();
    return more;
}

// Sorts the batch, appends it, then merges the two sorted runs, so found_ stays sorted. Example:
// found_ [a, c] and batch [d, b] become [a, c, b, d], then [a, b, c, d].
bool FileDialog::publishFound() {
    if (pending_.empty()) return false;
    std::vector<FoundProgram> batch;
    batch.swap(pending_);
    std::sort(batch.begin(), batch.end(), foundBefore);
    const auto before = static_cast<std::ptrdiff_t>(found_.size());
    found_.insert(found_.end(), std::make_move_iterator(batch.begin()),
                  std::make_move_iterator(batch.end()));
    std::inplace_merge(found_.begin(), found_.begin() + before, found_.end(), foundBefore);
    ++foundRevision_;
    return true;
}

void FileDialog::rememberFolder() {
    if (onRemovableMedium(folder_)) return;
    ConfigStore& store = env_.configStore;
    const std::string text = folder_.string();
    // lastProgramFolder is a fixed-size byte field; longer text is refused with a notice rather
    // than stored.
    if (text.size() > store.config.lastProgramFolder.bytes.size()) {
        env_.dialogs.showOperatorMessage(
            "This folder's name is too long to remember (at most " +
                std::to_string(store.config.lastProgramFolder.bytes.size()) + " characters):\r\n" +
                text,
            MessageLevel::Notice);
        return;
    }
    // The config is read again just before the field is assigned and saved.
    store.loadConfig();
    store.config.lastProgramFolder.assign(text);
    store.saveConfig();
}

std::optional<std::filesystem::path> FileDialog::selectedPath() const {
    // In find mode the selection comes from the found entry; otherwise it comes from the file list
    // of the listed folder.
    if (findOn_) {
        if (!selectedFound_) return std::nullopt;
        return std::filesystem::path(selectedFound_->path());
    }
    if (!selectedFile_) return std::nullopt;
    return folder_ / files_[*selectedFile_];
}

void FileDialog::preview() {
    if (const auto path = selectedPath()) {
        // A viewer that cannot start shows nothing; the operator sees no window and goes on.
        // A viewer that cannot start shows nothing: the operator sees no window come up.
        (void)env_.viewer.show(path->string());
    }
}

void FileDialog::tell(const std::string& text) {
    env_.dialogs.showOperatorMessage(text, MessageLevel::Notice);
}

void FileDialog::levelSelected() {
    // With no scan windows the button does nothing and tells the operator nothing.
    if (env_.scanWindows == nullptr) return;
    if (env_.run.phase != RunPhase::Idle) {
        tell("A program cannot be levelled while one runs or is paused.");
        return;
    }
    const std::optional<std::filesystem::path> program = selectedPath();
    if (!program) {
        tell("Select the program to level first.");
        return;
    }
    const std::string scan = env_.scanWindows->chooseOpenFile(
        {.title = "Level " + program->filename().string() + " with the scan",
         .folder = program->parent_path().string(),
         .filter = "Coordinates file (*.txt)|*.txt|All files (*)|*"});
    // An empty answer means the operator cancelled the scan choice.
    if (scan.empty()) return;
    const LevelBesideResult result =
        levelProgramBeside(*program, scan, env_.configStore.config.metricUnits);
    if (result.levelled) {
        // The new program is the one selected, so that OK chooses it.
        setFind(false);
        // Moves without a prompt: if the new program's folder cannot be read, the previous view
        // stays and only the message is shown.
        if (moveTo(result.levelled->parent_path(), false)) {
            const auto at =
                std::find(files_.begin(), files_.end(), result.levelled->filename().string());
            if (at != files_.end()) selectedFile_ = static_cast<std::size_t>(at - files_.begin());
        }
    }
    tell(result.text);
}

void FileDialog::close() {
    if (search_) search_->stop();
}

std::optional<std::string> FileDialog::ok() {
    // Stops the search before any copy starts.
    close();
    const std::optional<std::filesystem::path> path = selectedPath();
    if (!path) {
        // chosen_ is nullopt when nothing is selected or when the copy from the medium fails.
        chosen_.reset();
    } else if (!onRemovableMedium(path->parent_path())) {
        // A program on a removable medium is copied first whichever way it was chosen, browsed
        // or found: the medium may be gone while the program runs.
        chosen_ = path->string();
    } else {
        chosen_ = copyFromMedium(*path);
    }
    return chosen_;
}

std::optional<std::string> FileDialog::copyFromMedium(const std::filesystem::path& source) {
    const std::string target = env_.configStore.config.lastProgramFolder.text();
    std::error_code error;
    // The copy target must be an existing folder; an empty remembered folder fails here too.
    if (target.empty() || !std::filesystem::is_directory(target, error)) {
        env_.dialogs.showOperatorMessage(
            "The program cannot be copied from the medium: the remembered program folder \"" +
                target +
                "\" is not there.\r\nOpen a folder on this computer and press \"Remember this "
                "Folder\" first.",
            MessageLevel::Notice);
        return std::nullopt;
    }
    const std::filesystem::path copy = folderPath(target) / source.filename();
    layout_[fileform::kCopyNotice].visible = copyNoticeVisible_ = true;
    // The dialog is repainted before the copy starts, so the notice is on screen during it.
    if (repaint) repaint();
    // When source and copy are the same file, the copy is skipped. An error from equivalent counts
    // as "not the same", so the copy is still tried.
    const Outcome copied = std::filesystem::equivalent(source, copy, error)
                               ? Outcome::success()
                               : replaceFileWithCopy(copy, source);
    // Keeps the notice up for kCopyNoticeSeconds even after a quick copy.
    pauseFor(env_.clock, fileform::kCopyNoticeSeconds);
    layout_[fileform::kCopyNotice].visible = copyNoticeVisible_ = false;
    if (repaint) repaint();
    if (copied.failed()) {
        env_.dialogs.showOperatorMessage(
            "The program was not copied from the medium:\r\n" + copied.reason(),
            MessageLevel::Notice);
        return std::nullopt;
    }
    return copy.string();
}

}  // namespace vantor
