#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/instance_lock.h"

namespace vantor {

// For tests: names other processes hold, names whose claim fails (with the reason), and the
// names this process claimed.
class FakeInstanceRegistry final : public InstanceRegistry {
  public:
    std::set<std::string> runningElsewhere;
    std::map<std::string, std::string> failing;
    std::set<std::string> claimed;

    bool isRunning(const std::string& name) override { return runningElsewhere.count(name) != 0; }
    InstanceClaim claim(const std::string& name) override {
        if (const auto f = failing.find(name); f != failing.end())
            return InstanceClaim::failed(f->second);
        if (isRunning(name)) return InstanceClaim::runningElsewhere();
        claimed.insert(name);
        return InstanceClaim::claimed();
    }
};

}  // namespace vantor
