/*
 * Checks the mount table parser in two ways: against a hand-written table in the mountinfo line
 * format, and against the live table of the running system. The first test feeds seven good lines
 * and one malformed line with a removable-device predicate, then checks each parsed entry, how
 * removable is decided and which type names count as virtual. The second test reads the real table
 * through MountInfoFileSystems.
 */
#include "platform/file_systems.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

TEST(MountInfo, ReadsMountPointsTypesAndRemovableMedia) {
    const std::string text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "23 22 0:5 / /proc rw,nosuid - proc proc rw\n"
        "24 22 0:6 / /sys rw shared:2 master:3 - sysfs sysfs rw\n"
        "40 22 8:17 / /media/op/MY\\040STICK rw,nosuid - vfat /dev/sdb1 rw\n"
        "41 22 8:33 / /run/media/op/CARD rw - exfat /dev/sdc1 rw\n"
        "42 22 8:49 / /mnt/usb rw - vfat /dev/sdd1 rw\n"
        "43 22 8:2 / /home rw - ext4 /dev/sda2 rw\n"
        "broken line\n";
    const auto removable = [](const std::string& source) { return source == "/dev/sdd1"; };
    // The unary plus turns the captureless lambda into a plain function pointer before it is
    // passed to parseMountInfo.
    const std::vector<MountedFileSystem> mounts = parseMountInfo(text, +removable);
    // Seven of the eight lines parse; "broken line" yields no entry.
    ASSERT_EQ(mounts.size(), 7u);
    EXPECT_EQ(mounts[0], (MountedFileSystem{"/", "ext4", "/dev/sda1", false}));
    EXPECT_EQ(mounts[1].type, "proc");
    EXPECT_EQ(mounts[2].type, "sysfs");  // optional fields before the separator are passed over
    // The \040 escape in the mount point becomes a space. The predicate rejects /dev/sdb1, so
    // removable here and at index 4 follows from mount points under /media and /run/media.
    EXPECT_EQ(mounts[3], (MountedFileSystem{"/media/op/MY STICK", "vfat", "/dev/sdb1", true}));
    EXPECT_TRUE(mounts[4].removable);
    EXPECT_TRUE(mounts[5].removable);  // the block device says so
    // /home on /dev/sda2 is neither under a media path nor accepted by the predicate.
    EXPECT_FALSE(mounts[6].removable);
    EXPECT_TRUE(isVirtualFileSystemType("proc"));
    EXPECT_TRUE(isVirtualFileSystemType("sysfs"));
    EXPECT_TRUE(isVirtualFileSystemType("devtmpfs"));
    EXPECT_FALSE(isVirtualFileSystemType("ext4"));
    EXPECT_FALSE(isVirtualFileSystemType("tmpfs"));  // /tmp holds real files
}

TEST(MountInfo, TheRealTableHasTheRoot) {
    MountInfoFileSystems table;
    const std::vector<MountedFileSystem> mounts = table.mounted();
    EXPECT_TRUE(std::any_of(mounts.begin(), mounts.end(),
                            [](const MountedFileSystem& m) { return m.mountPoint == "/"; }));
    // Only absoluteness is checked, so the test holds for any user running it.
    EXPECT_TRUE(table.homeFolder().is_absolute());
}

}  // namespace
}  // namespace vantor
