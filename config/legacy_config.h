#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "config/machine_config.h"

namespace vantor {

// The previous layout of "default.cfg": two records of 3050 bytes, 6100 bytes in all, with
// eleven tools and eleven work offsets and no record 2 conversion of its own.
inline constexpr std::size_t kLegacyRecordSize = 3050;
inline constexpr std::size_t kLegacyFileSize = 2 * kLegacyRecordSize;

// Copies the fields of a legacy record 1 into `config`, clearing tools 11..100, tool 0's
// offsets, the carousel slots of tools 0..10, the work-offset names and backlashM4. Fields the
// old layout did not have keep the values `config` holds.
void applyLegacyRecord(std::span<const std::uint8_t, kLegacyRecordSize> legacy,
                       MachineConfig& config);

}  // namespace vantor
