#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace vantor {

// Reads a program file line by line through a fixed buffer, so that memory does not grow with
// the file. Lines end in LF or CR LF; a line longer than kMaxLineLength is an error (ProgramError
// naming it), as no G-code line is that long. Throws FileError when the file cannot be read.
class LineReader {
  public:
    static constexpr std::size_t kMaxLineLength = 1 << 16;

    explicit LineReader(const std::filesystem::path& path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its line end; false at the end of the file. The view lasts until
    // the next call.
    bool next(std::string_view& line);

    long lineNumber() const { return lineNumber_; }
    std::uint64_t bytesRead() const { return consumed_; }
    std::uint64_t fileSize() const { return fileSize_; }

  private:
    bool fill();

    std::filesystem::path path_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // first unread byte in the buffer
    std::size_t end_ = 0;    // end of the valid bytes
    bool eof_ = false;
    long lineNumber_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint64_t fileSize_ = 0;
};

}  // namespace vantor
