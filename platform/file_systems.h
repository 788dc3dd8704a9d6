#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

// One mounted file system as the mount table gives it.
struct MountedFileSystem {
    std::filesystem::path mountPoint;
    std::string type;    // "ext4", "vfat", "proc", ...
    std::string source;  // "/dev/sdb1", "proc", ...
    bool removable = false;
    friend bool operator==(const MountedFileSystem&, const MountedFileSystem&) = default;
};

// Kernel and pseudo file systems: they hold no part programs and some never end (/proc).
bool isVirtualFileSystemType(std::string_view type);

// The file systems of this computer as the operator browses them: the home folder, and what is
// mounted (the root, removable media). Read afresh on every call, so a medium plugged in since
// shows up.
class FileSystemTable {
  public:
    virtual ~FileSystemTable() = default;

    virtual std::vector<MountedFileSystem> mounted() = 0;
    virtual std::filesystem::path homeFolder() = 0;
};

// The real table: /proc/self/mountinfo; a medium is removable when it is mounted under /media or
// /run/media (where the desktop mounts what is plugged in) or its block device says so in
// /sys/class/block. The home folder is $HOME, else the password database's.
class MountInfoFileSystems final : public FileSystemTable {
  public:
    std::vector<MountedFileSystem> mounted() override;
    std::filesystem::path homeFolder() override;
};

// Parses the text of a mountinfo file (one mount per line, octal escapes in the paths).
// `removableDevice` says whether a block device ("/dev/sdb1") is removable.
std::vector<MountedFileSystem> parseMountInfo(
    std::string_view text, bool (*removableDevice)(const std::string& source) = nullptr);

}  // namespace vantor
