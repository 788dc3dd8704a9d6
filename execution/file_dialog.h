#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "core/operator_dialogs.h"
#include "core/run_state.h"
#include "core/window_model.h"
#include "execution/program_search.h"
#include "execution/toolpath_viewer.h"
#include "platform/clock.h"
#include "platform/file_systems.h"
#include "platform/operator_interface.h"
#include "platform/outcome.h"
#include "scan/scan_windows.h"

namespace vantor {

// A file system the operator can browse: the home folder, the root, a removable medium.
struct Drive {
    std::string label;
    std::filesystem::path root;
    bool removable = false;
    friend bool operator==(const Drive&, const Drive&) = default;
};

// One line of the folder tree: the folders from the drive's root down to the open folder, then
// the open folder's subfolders.
struct FolderTreeEntry {
    std::string name;
    std::filesystem::path path;
    int depth = 0;
    bool open = false;  // the open folder or one above it
};

// What the file dialog needs.
struct FileDialogEnvironment {
    ConfigStore& configStore;
    OperatorDialogs& dialogs;
    OperatorInterface& ui;
    Clock& clock;
    FileSystemTable& fileSystems;
    ToolpathViewer& viewer;
    std::filesystem::path programFolder;
    const RunState& run;       // no levelling while a program runs or is paused
    ScanWindows* scanWindows;  // picks the scan to level with; none: no levelling
};

// The file dialog's controls (names as the window gives them), at their design places.
namespace fileform {
inline constexpr double kDesignWidth = 7560;
inline constexpr double kDesignHeight = 4620;
inline constexpr std::string_view kDrives = "Drive1";
inline constexpr std::string_view kFolderTree = "Dir1";
inline constexpr std::string_view kFileList = "File1";
inline constexpr std::string_view kFoundList = "LISTTEXT";
inline constexpr std::string_view kFind = "Check1";
inline constexpr std::string_view kOk = "Command1";
inline constexpr std::string_view kCancel = "Command2";
inline constexpr std::string_view kPreview = "Command3";
inline constexpr std::string_view kRemember = "Command4";
inline constexpr std::string_view kCopyNotice = "Command5";
inline constexpr std::string_view kLevel = "Command6";
inline constexpr std::string_view kCopyNoticeCaption = "PLEASE WAIT\r\nCOPYING FILE...";
// The search's share of the window's time: one slice, then the window takes its events.
inline constexpr double kSearchSliceSeconds = 0.008;
// How long the copy notice stays up after a copy.
inline constexpr double kCopyNoticeSeconds = 0.6;
}  // namespace fileform

// The file dialog ("fileform", caption "File"): browse the file systems for part programs, or
// find them all in the background, and choose one. A program on a removable medium is copied
// into the remembered program folder first and the copy is chosen.
class FileDialog {
  public:
    explicit FileDialog(FileDialogEnvironment environment);

    // The dialog's controls at their design places; `applyProportionalLayout` scales them.
    WindowModel& layout() { return layout_; }
    // The dialog's size: its design size times the main window's present size over its design
    // size, per direction.
    static Rect sizeFor(double mainWidthRatio, double mainHeightRatio);

    // Opening: the drive, folder tree and file list take the remembered program folder, or the
    // program folder when that cannot be shown.
    void open();

    // ---- drives
    const std::vector<Drive>& drives() const { return drives_; }
    std::size_t driveIndex() const { return driveIndex_; }
    // Reads the mount table again; true when the list changed (a medium came or went).
    bool refreshDrives();
    // The folder tree moves to the drive's root; on failure the operator may retry or give up.
    void chooseDrive(std::size_t index);

    // ---- folders and files
    const std::filesystem::path& folder() const { return folder_; }
    std::vector<FolderTreeEntry> folderTree() const;
    // The folder tree and the file list move to `folder`; on failure the operator may retry or
    // give up (the tree stays where it was).
    void chooseFolder(const std::filesystem::path& folder);
    // Reads the file list again (when the dialog is activated).
    void refreshFiles();
    const std::vector<std::string>& files() const { return files_; }
    void selectFile(std::optional<std::size_t> index);
    std::optional<std::size_t> selectedFile() const { return selectedFile_; }

    // ---- the background search
    bool findOn() const { return findOn_; }
    void setFind(bool on);
    const std::vector<FoundProgram>& found() const { return found_; }
    // Bumped whenever the found list changes.
    long foundRevision() const { return foundRevision_; }
    // Selecting an entry moves the folder tree to its folder.
    void selectFound(std::optional<std::size_t> index);
    std::optional<std::size_t> selectedFound() const;
    // Starts the search over the home folder and the removable media.
    void startSearch();
    // Walks one slice of the search; true while there is more. What it finds waits until
    // publishFound (or the search's end) puts it into the found list, so the list a window
    // shows does not change under it between two of its refreshes.
    bool continueSearch();
    // Merges the programs found since into the found list; true when it changed.
    bool publishFound();
    bool foundWaiting() const { return !pending_.empty(); }
    bool searching() const { return search_ && search_->running(); }
    // The search ran and has ended (walked everything or was stopped).
    bool searchEnded() const { return search_ && !search_->running(); }
    long entriesSearched() const { return search_ ? search_->entriesSeen() : 0; }

    // ---- buttons
    // Stores the file list's folder as the remembered program folder (not a removable one).
    void rememberFolder();
    // Shows the selected program in the toolpath viewer.
    void preview();
    // "Level...": levels the selected program with a scan points file the operator picks into a
    // new program beside it (execution/levelled_program.h), which the file list then selects;
    // the operator is told its name, or why nothing was written. Not while a program runs or
    // is paused.
    void levelSelected();
    // The chosen program, or nothing to keep the one chosen before. Ends the search.
    std::optional<std::string> ok();
    // What ok() chose, for whoever opened the dialog.
    const std::optional<std::string>& chosen() const { return chosen_; }
    // Cancel, or the window closed any other way: the search ends at once.
    void close();

    bool copyNoticeVisible() const { return copyNoticeVisible_; }
    // Paints the dialog now (the copy notice is seen before the copy starts).
    std::function<void()> repaint;

  private:
    Outcome listFolder(const std::filesystem::path& folder);
    // True when `folder` is now shown; a failure asks Retry/Cancel when `askOnFailure`, and
    // otherwise the dialog stays where it was.
    bool moveTo(const std::filesystem::path& folder, bool askOnFailure);
    std::size_t driveOf(const std::filesystem::path& folder) const;
    bool onRemovableMedium(const std::filesystem::path& folder) const;
    std::optional<std::filesystem::path> selectedPath() const;
    std::optional<std::string> copyFromMedium(const std::filesystem::path& source);
    void tell(const std::string& text);
    std::vector<Drive> readDrives();

    FileDialogEnvironment env_;
    WindowModel layout_;
    std::vector<Drive> drives_;
    std::size_t driveIndex_ = 0;
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> subfolders_;
    std::vector<std::string> files_;
    std::optional<std::size_t> selectedFile_;
    bool findOn_ = false;
    std::filesystem::path folderBeforeFind_;
    std::vector<FoundProgram> found_;
    std::vector<FoundProgram> pending_;
    std::optional<FoundProgram> selectedFound_;
    long foundRevision_ = 0;
    std::optional<ProgramSearch> search_;
    bool copyNoticeVisible_ = false;
    std::optional<std::string> chosen_;
};

}  // namespace vantor
