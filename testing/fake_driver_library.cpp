/*
 * Answers the driver library's calls from fields the test sets and journals every register access.
 * Reads come from `onRead` when it is set, otherwise from `inputs`; writes are only recorded.
 * Opening counts calls and returns `setupResult`, and closing counts calls and returns 0.
 */
#include "testing/fake_driver_library.h"

namespace vantor {

std::int16_t FakeDriverLibrary::setupZIZEROVI() {
    ++setupCalls;
    return setupResult;
}

std::int16_t FakeDriverLibrary::closeZIZEROVI() {
    ++closeCalls;
    return 0;
}

std::int32_t FakeDriverLibrary::inportpci(std::int16_t reg) {
    // The mask keeps any offset inside the 16 entries: offset 0x13 reads inputs[3].
    const std::int32_t value = onRead ? onRead(reg) : inputs[static_cast<std::size_t>(reg & 15)];
    accesses.push_back({Access::Kind::ReadPci, reg, static_cast<std::int16_t>(value)});
    return value;
}

void FakeDriverLibrary::outportpci(std::int16_t reg, std::int16_t value) {
    accesses.push_back({Access::Kind::WritePci, reg, value});
}

std::int32_t FakeDriverLibrary::inportisa(std::int16_t port) {
    const std::int32_t value = onRead ? onRead(port) : inputs[static_cast<std::size_t>(port & 15)];
    accesses.push_back({Access::Kind::ReadIsa, port, static_cast<std::int16_t>(value)});
    return value;
}

void FakeDriverLibrary::outportisa(std::int16_t port, std::int16_t value) {
    accesses.push_back({Access::Kind::WriteIsa, port, value});
}

// Walks from the newest entry, so the latest write wins. Reads are skipped, and the offset is
// matched whole, without masking.
int FakeDriverLibrary::lastWritten(std::int16_t reg) const {
    for (auto it = accesses.rbegin(); it != accesses.rend(); ++it)
        if ((it->kind == Access::Kind::WritePci || it->kind == Access::Kind::WriteIsa) &&
            it->reg == reg)
            return it->value;
    return -1;
}

}  // namespace vantor
