#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

// Where the preprocessor writes a file's bytes: a staged file on disk, or memory in tests.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void write(const std::uint8_t* data, std::size_t size) = 0;
    // Overwrites bytes already written (the op file's header, once its values are known).
    virtual void overwriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) = 0;
    virtual std::uint64_t size() const = 0;
};

}  // namespace vantor
