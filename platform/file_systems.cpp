/*
 * Reads the kernel's mount table, decides which mounts are removable media, and finds the user's
 * home folder. mounted reads /proc/self/mountinfo whole and passes the text to parseMountInfo.
 * That parser splits each line into blank-separated fields and undoes octal escapes in the mount
 * point and source. It marks a mount removable by the folder it is mounted under or, failing that,
 * by asking removableBlockDevice about its source.
 */
#include "platform/file_systems.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vantor {

namespace {

// "\040" is a blank, "\011" a tab, "\012" a line feed, "\134" a backslash.
std::string unescapeMountPath(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The condition ensures that three characters follow the backslash. A backslash that is
        // not followed by three octal digits is kept as it is.
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string_view digits = text.substr(i + 1, 3);
            bool octal = true;
            for (char d : digits)
                octal = octal && d >= '0' && d <= '7';
            if (octal) {
                // For example "\040" gives 0*64 + 4*8 + 0 = 32, a blank, so "My\040Disk" becomes
                // "My Disk".
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 +
                                         (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool underFolder(const std::filesystem::path& path, std::string_view folder) {
    const std::string text = path.string();
    // A '/' must follow the prefix, so "/media/usb" matches but "/media" itself and
    // "/mediafiles/x" do not.
    return text.size() > folder.size() && text.compare(0, folder.size(), folder) == 0 &&
           text[folder.size()] == '/';
}

std::string readFirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    // A missing or unreadable file yields an empty line.
    std::getline(in, line);
    return line;
}

// /sys/class/block/<name>/removable, or the whole disk's for a partition.
bool removableBlockDevice(const std::string& source) {
    if (source.rfind("/dev/", 0) != 0) return false;
    std::error_code error;
    // Resolves links such as a by-uuid name to the real node, whose file name ("sdb1") names the
    // sysfs entry.
    const std::filesystem::path device =
        std::filesystem::canonical(std::filesystem::path(source), error);
    if (error) return false;
    const std::filesystem::path entry =
        std::filesystem::path("/sys/class/block") / device.filename();
    const std::filesystem::path node = std::filesystem::canonical(entry, error);
    if (error) return false;
    // The resolved sysfs folder of a partition sits inside its disk's folder. When the partition
    // has no "removable" file, its empty first line moves the check on to the parent.
    for (const std::filesystem::path& folder : {node, node.parent_path()}) {
        const std::string flag = readFirstLine(folder / "removable");
        if (!flag.empty()) return flag == "1";
    }
    return false;
}

}  // namespace

bool isVirtualFileSystemType(std::string_view type) {
    static constexpr std::array<std::string_view, 24> kVirtual{
        "proc",       "sysfs",      "devtmpfs",  "devpts",          "cgroup",      "cgroup2",
        "securityfs", "debugfs",    "tracefs",   "pstore",          "bpf",         "mqueue",
        "hugetlbfs",  "configfs",   "fusectl",   "autofs",          "binfmt_misc", "efivarfs",
        "nsfs",       "rpc_pipefs", "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "ramfs"};
    // Matching is exact, so "fuse.gvfsd-fuse" counts but plain "fuse" does not.
    for (std::string_view v : kVirtual)
        if (type == v) return true;
    return false;
}

std::vector<MountedFileSystem> parseMountInfo(std::string_view text,
                                              bool (*removableDevice)(const std::string&)) {
    std::vector<MountedFileSystem> mounts;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        // id parent major:minor root mount-point options [optional fields...] - type source ...
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        // Fields 0..5 are fixed and a variable number of optional fields follows, so the search
        // for "-" starts at 6. In "36 35 98:0 /mnt1 /mnt2 rw master:1 - ext3 /dev/root rw" the
        // dash is field 7, the type is "ext3" and the source is "/dev/root".
        std::size_t dash = 6;
        while (dash < words.size() && words[dash] != "-")
            ++dash;
        // Lines without a mount point, or with no type and source after the separator, are
        // skipped.
        if (words.size() < 5 || dash + 2 >= words.size()) continue;
        MountedFileSystem m;
        m.mountPoint = unescapeMountPath(words[4]);
        m.type = words[dash + 1];
        m.source = unescapeMountPath(words[dash + 2]);
        m.removable =
            underFolder(m.mountPoint, "/media") || underFolder(m.mountPoint, "/run/media");
        // The device is asked about only when the folder test said no and a callback was given;
        // parseMountInfo's default passes none.
        if (!m.removable && removableDevice != nullptr) m.removable = removableDevice(m.source);
        mounts.push_back(std::move(m));
    }
    return mounts;
}

std::vector<MountedFileSystem> MountInfoFileSystems::mounted() {
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return parseMountInfo(text.str(), removableBlockDevice);
}

std::filesystem::path MountInfoFileSystems::homeFolder() {
    // HOME counts only when it is an absolute path. Otherwise the password entry for the real user
    // id is used, and "/" is the last resort.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return "/";
}

}  // namespace vantor
