#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "config/machine_config.h"

namespace vantor {

// The byte layout of one configuration record in "default.cfg": fields in declaration order,
// no padding, little-endian; f32 IEEE single, i16, booleans as i16 (-1 true, 0 false; any
// non-zero reads as true), u8, blank-padded char[N], reserved areas as raw bytes.
inline constexpr std::size_t kConfigRecordSize = 12426;
inline constexpr std::size_t kConfigFileSize = 2 * kConfigRecordSize;  // records 1 and 2

using ConfigRecordBytes = std::array<std::uint8_t, kConfigRecordSize>;

ConfigRecordBytes encodeConfigRecord(const MachineConfig& config);
MachineConfig decodeConfigRecord(std::span<const std::uint8_t, kConfigRecordSize> bytes);

// Where each named field of a record sits; used to prove the layout against the file format.
struct FieldPlacement {
    std::string_view name;
    std::size_t offset;
    std::size_t size;
};
std::vector<FieldPlacement> machineConfigLayout();
std::vector<FieldPlacement> toolEntryLayout();
std::vector<FieldPlacement> workOffsetLayout();
std::vector<FieldPlacement> spindleSettingsLayout();

}  // namespace vantor
