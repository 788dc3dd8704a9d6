#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "preprocessor/byte_sink.h"

namespace vantor {

// A file written beside its final name and renamed over it only when complete, so that a
// failed or interrupted preprocess never leaves a half-written file under the real name. Writes
// are buffered; every failure throws FileError. An uncommitted file is removed on destruction.
// The temporary is named as platform/temporary_files.h says, so that one left by a killed
// process is swept at the next preprocess of the same program.
class StagedFile final : public ByteSink {
  public:
    explicit StagedFile(std::filesystem::path target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    void write(const std::uint8_t* data, std::size_t size) override;
    void overwriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override;
    std::uint64_t size() const override { return written_ + buffer_.size(); }

    // Flushes and closes the temporary file; the data is on the disk when this returns.
    void close();
    // Renames the closed temporary file over the target.
    void commit();

    const std::filesystem::path& target() const { return target_; }

  private:
    void flush();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t written_ = 0;
    bool committed_ = false;
};

}  // namespace vantor
