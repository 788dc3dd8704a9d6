#pragma once

#include <string>
#include <utility>

namespace vantor {

// What a call that can fail returns: success, or failure with the reason in words the operator
// can read (the system's error text included). Every fallible operation of the program returns
// this (or throws where a failure must end the program, as with the configuration file); the
// result must be looked at.
class [[nodiscard]] Outcome {
  public:
    static Outcome success() { return Outcome(); }
    static Outcome failure(std::string reason) {
        Outcome outcome;
        outcome.failed_ = true;
        outcome.reason_ = std::move(reason);
        return outcome;
    }

    bool succeeded() const { return !failed_; }
    bool failed() const { return failed_; }
    // Why it failed; empty after a success.
    const std::string& reason() const { return reason_; }

  private:
    Outcome() = default;
    bool failed_ = false;
    std::string reason_;
};

}  // namespace vantor
