#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace vantor {

// The shop's master password for the setup dialog. It is no word fixed in the program: it is a
// salted hash in crypt(3) form in a file beside the program, and only a file that the required
// owner (root in the program) owns and nobody else may write counts, so an operator who can
// write the program folder cannot plant one. No such file, no master password.
class MasterPassword {
  public:
    static constexpr const char* kFileName = "setup-master.pwd";

    MasterPassword(std::filesystem::path file, unsigned requiredOwner)
        : file_(std::move(file)), requiredOwner_(requiredOwner) {}

    // Whether `answer` is the master password. Always false while no valid file is there.
    bool matches(std::string_view answer) const;

    const std::filesystem::path& filePath() const { return file_; }

  private:
    std::filesystem::path file_;
    unsigned requiredOwner_;
};

// The text to store for `password`: a fresh random salt and its hash, in crypt(3) form.
// Fails when the system offers no hashing method.
Outcome hashPassword(std::string_view password, std::string& hashed);

// Whether `password` hashes to `hashed` (crypt(3) form); the comparison takes the same time
// wherever the two differ.
bool passwordMatchesHash(std::string_view password, std::string_view hashed);

}  // namespace vantor
