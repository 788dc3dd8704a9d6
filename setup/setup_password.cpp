/*
 * Gates the setup dialog. An empty stored password lets it open at once. Otherwise the trimmed
 * answer, lowered like the stored text, must equal it or satisfy the master password.
 */
#include "setup/setup_password.h"

#include <cctype>

#include "core/number_format.h"

namespace vantor {

namespace {

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Compares without stopping at the first difference.
bool sameSecret(const std::string& a, const std::string& b) {
    // A length mismatch alone sets the difference, so "abc" against "abcd" fails even though their
    // three shared bytes agree.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace

bool setupPasswordAccepted(const MachineConfig& config, const MasterPassword& master,
                           OperatorInterface& ui) {
    const std::string stored = lowerCase(config.setupPassword.text());
    if (stored.empty()) return true;
    const std::string answer = lowerCase(trimmed(
        ui.textEntry({.title = kPasswordTitle, .prompt = kPasswordPrompt, .secret = true})));
    // An answer that is empty after trimming is refused before any comparison is made.
    if (answer.empty()) return false;
    return sameSecret(answer, stored) || master.matches(answer);
}

}  // namespace vantor
