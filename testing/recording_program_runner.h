#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/program_runner.h"

namespace vantor {

// A test runner: records every argument vector it was asked to start, calls the waiting
// callback a few times as a real wait would, and starts nothing. A test can make it refuse, as a
// missing program would, or act while "the program runs".
class RecordingProgramRunner final : public ProgramRunner {
  public:
    [[nodiscard]] bool runAndWait(const std::vector<std::string>& argv,
                                  const std::function<void()>& whileWaiting) override {
        started_.push_back(argv);
        if (refuse_) return false;
        for (int i = 0; i < kWaitCalls; ++i)
            if (whileWaiting) whileWaiting();
        if (whileRunning_) whileRunning_();
        return true;
    }

    void refuse() { refuse_ = true; }
    void whileRunning(std::function<void()> action) { whileRunning_ = std::move(action); }
    const std::vector<std::vector<std::string>>& started() const { return started_; }

    static constexpr int kWaitCalls = 3;

  private:
    std::vector<std::vector<std::string>> started_;
    std::function<void()> whileRunning_;
    bool refuse_ = false;
};

}  // namespace vantor
