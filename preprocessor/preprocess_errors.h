#pragma once

#include <stdexcept>
#include <string>

namespace vantor {

// The ways a preprocess can fail, each with the exit code the library returns for it.

// The G-code program itself is wrong; the message names the line.
class ProgramError : public std::runtime_error {
  public:
    ProgramError(long line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}
    long line() const { return line_; }

  private:
    long line_;
};

// "ziridiv.cfg" is missing or malformed; the message names the line of that file.
class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file could not be read or written.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace vantor
