// Any bytes as the content of "default.cfg": the record reader, the load fix-ups, the
// plausibility rules and the legacy reader must take them without crashing, and decoding must be
// stable (what a save writes back reads the same again).
#include <cstdlib>
#include <cstring>

#include "config/config_plausibility.h"
#include "config/config_record.h"
#include "config/config_store.h"
#include "config/legacy_config.h"
#include "config/unit_conversion.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= kConfigRecordSize) {
        MachineConfig config = decodeConfigRecord(
            std::span<const std::uint8_t, kConfigRecordSize>(data, kConfigRecordSize));
        applyLoadFixups(config);
        for (const ImplausibleValue& refused : findImplausibleValues(config))
            if (refused.field.empty() || refused.describe().empty()) std::abort();
        const ConfigRecordBytes saved = encodeConfigRecord(config);
        const ConfigRecordBytes again = encodeConfigRecord(decodeConfigRecord(saved));
        if (saved != again) std::abort();
        convertRecordUnits(config, config.metricUnits);  // the record 2 conversion
        (void)encodeConfigRecord(config);
    }
    if (size >= kLegacyRecordSize) {
        MachineConfig config;
        applyLegacyRecord(std::span<const std::uint8_t, kLegacyRecordSize>(data, kLegacyRecordSize),
                          config);
        (void)encodeConfigRecord(config);
    }
    return 0;
}
