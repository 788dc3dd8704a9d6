// The fault campaign: runs SEED's cases COUNT at a time, one fault or gesture at a random moment
// in each, and prints a reproducible line for every run that left something wrong.
//   vantor_soak SEED COUNT          runs 0 .. COUNT-1
//   vantor_soak SEED --run INDEX    runs that one case again
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/soak/soak_case.h"
#include "tests/soak/soak_run.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: vantor_soak SEED COUNT | vantor_soak SEED --run INDEX\n");
    return 2;
}

bool parseNumber(const char* text, unsigned long long& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vantor::soak;
    unsigned long long seed = 0;
    unsigned long long count = 0;
    int first = 0;
    if (argc == 3 && parseNumber(argv[1], seed) && parseNumber(argv[2], count)) {
    } else if (argc == 4 && parseNumber(argv[1], seed) && std::string(argv[2]) == "--run" &&
               parseNumber(argv[3], count)) {
        first = static_cast<int>(count);
        count = 1;
    } else {
        return usage();
    }

    std::array<int, kFaultKinds> struck{};
    std::array<int, kFaultKinds> drawn{};
    int failedRuns = 0;
    const auto began = std::chrono::steady_clock::now();
    for (int index = first; index < first + static_cast<int>(count); ++index) {
        const SoakCase c = drawCase(seed, index);
        const SoakResult result = runCase(c);
        ++drawn[static_cast<std::size_t>(c.fault)];
        if (result.faultInjected) ++struck[static_cast<std::size_t>(c.fault)];
        if (result.failures.empty()) continue;
        ++failedRuns;
        std::string reasons;
        for (const std::string& f : result.failures)
            reasons += (reasons.empty() ? "" : "; ") + f;
        std::printf("FAIL %s: %s\n", describeCase(c).c_str(), reasons.c_str());
        std::fflush(stdout);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    std::printf("runs %llu, failed %d, %.1f s\n", count, failedRuns, seconds);
    std::printf("%-22s %6s %6s\n", "fault", "drawn", "struck");
    for (int kind = 0; kind < kFaultKinds; ++kind)
        std::printf("%-22s %6d %6d\n", std::string(faultName(static_cast<Fault>(kind))).c_str(),
                    drawn[static_cast<std::size_t>(kind)], struck[static_cast<std::size_t>(kind)]);
    return failedRuns == 0 ? 0 : 1;
}
