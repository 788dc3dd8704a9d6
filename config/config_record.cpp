/*
 * Turns a MachineConfig into the fixed 12426-byte record and back, and reports where each named
 * field sits. Writer, Reader and LayoutRecorder are all driven by the one field walk in
 * config_record_fields.h, so the encoder, the decoder and the layout table agree on field order
 * and width. Writer and Reader differ only in direction. The compile-time size check ties that
 * walk to kConfigRecordSize.
 */
#include "config/config_record.h"

#include <bit>
#include <cstring>
#include <string>

#include "config/config_record_fields.h"

namespace vantor {

// SizeCounter walks a default-constructed record here. A change to the field walk that alters the
// total stops the build, instead of shifting every later offset in the file.
static_assert(record::encodedSize<MachineConfig>() == kConfigRecordSize,
              "the configuration record must be exactly 12426 bytes");

namespace {

// Writes values little-endian at an advancing position.
struct Writer {
    std::uint8_t* out;
    std::size_t at = 0;

    // Writes the low `bytes` bytes, least significant first: put(0x1234, 2) writes 0x34, then
    // 0x12. The buffer must hold the whole record, and the static size check makes a full walk end
    // exactly at kConfigRecordSize.
    void put(std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at++] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // Stores the float's bit pattern unchanged, so NaN and infinities survive an encode and decode
    // round trip.
    void f32(const float& x) { put(std::bit_cast<std::uint32_t>(x), 4); }
    // True is written as 0xFFFF, which is -1 as the file's i16.
    void bool16(const bool& b) { put(b ? 0xFFFFu : 0u, 2); }
    void i16(const std::int16_t& x) { put(static_cast<std::uint16_t>(x), 2); }
    void u8(const std::uint8_t& x) { out[at++] = x; }
    template <std::size_t N>
    void chars(const std::array<char, N>& text) {
        std::memcpy(out + at, text.data(), N);
        at += N;
    }
    template <std::size_t N>
    void raw(const std::array<std::uint8_t, N>& bytes) {
        std::memcpy(out + at, bytes.data(), N);
        at += N;
    }
    template <typename T>
    void field(const char*, const T& value) {
        record::visitValue(*this, value);
    }
    void enter() {}
    void leave() {}
};

// Reads values little-endian at an advancing position. Any byte pattern is a valid record.
struct Reader {
    const std::uint8_t* in;
    std::size_t at = 0;

    std::uint32_t get(int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= std::uint32_t{in[at++]} << (8 * i);
        return value;
    }
    void f32(float& x) { x = std::bit_cast<float>(get(4)); }
    // Any non-zero pair of bytes reads as true, so the next save writes it back as 0xFFFF.
    void bool16(bool& b) { b = get(2) != 0; }
    // Goes through uint16 so that the bytes FF FF read as -1.
    void i16(std::int16_t& x) { x = static_cast<std::int16_t>(static_cast<std::uint16_t>(get(2))); }
    void u8(std::uint8_t& x) { x = in[at++]; }
    template <std::size_t N>
    void chars(std::array<char, N>& text) {
        std::memcpy(text.data(), in + at, N);
        at += N;
    }
    template <std::size_t N>
    void raw(std::array<std::uint8_t, N>& bytes) {
        std::memcpy(bytes.data(), in + at, N);
        at += N;
    }
    template <typename T>
    void field(const char*, T& value) {
        record::visitValue(*this, value);
    }
    void enter() {}
    void leave() {}
};

// Records the offset and size of the named fields of the outermost record.
struct LayoutRecorder {
    std::vector<FieldPlacement> fields;
    record::SizeCounter position;
    int depth = 0;

    template <typename T>
    void field(const char* name, const T& value) {
        const std::size_t start = position.size;
        record::visitValue(position, value);
        // The field's offset is the counter's size before it is measured, and its width is how far
        // the counter grew. For example, a 4-byte field measured after 8 bytes gets offset 8 and
        // size 4. The value is measured with the SizeCounter, so the outer record's fields are
        // listed and nested sub-records are not.
        if (depth == 1) fields.push_back(FieldPlacement{name, start, position.size - start});
    }
    void enter() { ++depth; }
    void leave() { --depth; }
};

template <typename R>
std::vector<FieldPlacement> layoutOf() {
    LayoutRecorder recorder;
    // The default-constructed record only supplies the types to walk; its values do not affect any
    // size.
    const R record{};
    record::visitRecord(recorder, record);
    return recorder.fields;
}

}  // namespace

ConfigRecordBytes encodeConfigRecord(const MachineConfig& config) {
    // Zero-initialised, then every byte is overwritten by the walk.
    ConfigRecordBytes bytes{};
    Writer writer{bytes.data()};
    record::visitRecord(writer, config);
    return bytes;
}

MachineConfig decodeConfigRecord(std::span<const std::uint8_t, kConfigRecordSize> bytes) {
    // The Reader accepts any bytes, so plausibility is judged after this, by
    // findImplausibleValues.
    MachineConfig config;
    Reader reader{bytes.data()};
    record::visitRecord(reader, config);
    return config;
}

std::vector<FieldPlacement> machineConfigLayout() {
    return layoutOf<MachineConfig>();
}
std::vector<FieldPlacement> toolEntryLayout() {
    return layoutOf<ToolEntry>();
}
std::vector<FieldPlacement> workOffsetLayout() {
    return layoutOf<WorkOffset>();
}
std::vector<FieldPlacement> spindleSettingsLayout() {
    return layoutOf<SpindleSettings>();
}

}  // namespace vantor
