// Any bytes as the content of "recover.dat": the reader takes them without crashing, and what it
// accepts reads back the same once written again.
#include <cstdlib>
#include <string_view>

#include "shell/origin_recovery.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto record = parseRecoveryFile(text);
    if (!record) return 0;
    if (record->currentTool < 0 || record->currentTool > 100) std::abort();
    const auto again = parseRecoveryFile(formatRecoveryFile(*record, "", 0));
    if (!again || again->positions != record->positions ||
        again->homeReference != record->homeReference || again->workOrigin != record->workOrigin ||
        again->homed != record->homed || again->currentTool != record->currentTool ||
        again->travelLimitLow != record->travelLimitLow ||
        again->travelLimitHigh != record->travelLimitHigh)
        std::abort();
    return 0;
}
