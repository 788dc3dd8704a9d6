#pragma once

#include <filesystem>
#include <vector>

#include "platform/file_systems.h"

namespace vantor {

// A test mount table: the file systems and the home folder the test says, changed at will (a
// medium plugged in or pulled out).
class FakeFileSystems final : public FileSystemTable {
  public:
    std::vector<MountedFileSystem> mounts;
    std::filesystem::path home = "/";
    int reads = 0;

    std::vector<MountedFileSystem> mounted() override {
        ++reads;
        return mounts;
    }
    std::filesystem::path homeFolder() override { return home; }
};

}  // namespace vantor
