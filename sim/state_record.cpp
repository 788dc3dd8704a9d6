#include "sim/state_record.h"

#include <charconv>
#include <cstdio>

namespace vantor::sim {

namespace {

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

void StateRecord::put(const std::string& key, std::int64_t value) {
    values_[key] = std::to_string(value);
}

void StateRecord::put(const std::string& key, double value) {
    // Seventeen significant digits bring a double back bit for bit.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    values_[key] = buffer;
}

void StateRecord::put(const std::string& key, bool value) {
    values_[key] = value ? "1" : "0";
}

void StateRecord::putText(const std::string& key, const std::string& value) {
    values_[key] = value;
}

const std::string& StateRecord::text(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) throw StateRecordError("missing " + key);
    return found->second;
}

std::int64_t StateRecord::integer(const std::string& key) const {
    const std::string& value = text(key);
    std::int64_t result = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (error != std::errc() || end != value.data() + value.size())
        throw StateRecordError("bad number for " + key);
    return result;
}

double StateRecord::real(const std::string& key) const {
    const std::string& value = text(key);
    double result = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (error != std::errc() || end != value.data() + value.size())
        throw StateRecordError("bad number for " + key);
    return result;
}

bool StateRecord::flag(const std::string& key) const {
    return integer(key) != 0;
}

std::string StateRecord::toText() const {
    std::string out;
    for (const auto& [key, value] : values_)
        out += key + " = " + value + "\n";
    return out;
}

StateRecord StateRecord::fromText(std::string_view text) {
    StateRecord record;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            throw StateRecordError("line " + std::to_string(lineNumber) + " is not key = value");
        record.values_[std::string(trim(line.substr(0, equals)))] =
            std::string(trim(line.substr(equals + 1)));
    }
    return record;
}

}  // namespace vantor::sim
