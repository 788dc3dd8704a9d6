/*
 * Checks and makes crypt(3) password hashes through the reentrant crypt_rn and crypt_gensalt_rn,
 * each with a heap-allocated crypt_data. MasterPassword::matches first checks the file's type,
 * owner and write bits by stat, then reads its first line and hands it to passwordMatchesHash,
 * which hashes the answer again with the stored setting and compares the two texts in constant
 * time.
 */
#include "platform/master_password.h"

#include <crypt.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>

namespace vantor {

namespace {

// Compares without stopping at the first difference, so the time taken tells nothing.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace

bool passwordMatchesHash(std::string_view password, std::string_view hashed) {
    // An empty text or one not in the "$" form counts as no match without calling crypt at all.
    if (hashed.empty() || hashed.front() != '$') return false;
    const std::string phrase(password);
    const std::string setting(hashed);
    auto data = std::make_unique<crypt_data>();
    // crypt_rn takes the method, salt and parameters from the stored hash, so its result equals
    // `hashed` exactly when the password is right.
    const char* result = crypt_rn(phrase.c_str(), setting.c_str(), data.get(), sizeof(*data));
    // A result starting with '*' is the library's failure token, never a hash.
    if (result == nullptr || result[0] == '*') return false;
    return sameText(result, hashed);
}

Outcome hashPassword(std::string_view password, std::string& hashed) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // The library's preferred method (yescrypt here), with random bytes of its own.
    if (crypt_gensalt_rn(nullptr, 0, nullptr, 0, salt, sizeof(salt)) == nullptr)
        return Outcome::failure("no password hashing method is available");
    const std::string phrase(password);
    auto data = std::make_unique<crypt_data>();
    const char* result = crypt_rn(phrase.c_str(), salt, data.get(), sizeof(*data));
    if (result == nullptr || result[0] == '*')
        return Outcome::failure("the password could not be hashed");
    hashed = result;
    return Outcome::success();
}

bool MasterPassword::matches(std::string_view answer) const {
    struct stat info {};
    // stat follows symbolic links, so a link is judged by the owner and mode of its target.
    if (::stat(file_.c_str(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode) || info.st_uid != requiredOwner_) return false;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
    std::ifstream in(file_);
    std::string hashed;
    if (!std::getline(in, hashed)) return false;
    // Drops a trailing carriage return so a file saved with CRLF line endings still matches.
    if (!hashed.empty() && hashed.back() == '\r') hashed.pop_back();
    return passwordMatchesHash(answer, hashed);
}

}  // namespace vantor
