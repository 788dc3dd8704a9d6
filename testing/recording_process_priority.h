/*
 * Records the last requested priority level. It counts every raise and restore, including repeats
 * that leave the level unchanged.
 */
#pragma once

#include "platform/process_priority.h"

namespace vantor {

// For tests: remembers what was asked.
class RecordingProcessPriority final : public ProcessPriority {
  public:
    enum class Level { Normal, High, RealTime };
    Level level = Level::Normal;
    int changes = 0;
    void raise(bool realTime) override {
        level = realTime ? Level::RealTime : Level::High;
        ++changes;
    }
    void restore() override {
        level = Level::Normal;
        ++changes;
    }
};

}  // namespace vantor
