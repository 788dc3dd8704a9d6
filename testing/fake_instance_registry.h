#pragma once

#include <set>
#include <string>

#include "platform/instance_lock.h"

namespace vantor {

// For tests: names other processes hold, and the names this process claimed.
class FakeInstanceRegistry final : public InstanceRegistry {
  public:
    std::set<std::string> runningElsewhere;
    std::set<std::string> claimed;

    bool isRunning(const std::string& name) override { return runningElsewhere.count(name) != 0; }
    bool claim(const std::string& name) override {
        if (isRunning(name)) return false;
        claimed.insert(name);
        return true;
    }
};

}  // namespace vantor
