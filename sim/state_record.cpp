/*
 * Keeps a card's saved values as text in a sorted map, converting on put and parsing,
 * range-checking and locating errors on read. fromText fills the map with each value's file line,
 * which where() and error() later turn into message prefixes.
 */
#include "sim/state_record.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "sim/text_fields.h"

namespace vantor::sim {

namespace {

std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

}  // namespace

void StateRecord::put(const std::string& key, std::int64_t value) {
    values_[key] = Value{std::to_string(value)};
}

void StateRecord::put(const std::string& key, double value) {
    // Seventeen significant digits bring a double back bit for bit.
    values_[key] = Value{number(value)};
}

void StateRecord::put(const std::string& key, bool value) {
    values_[key] = Value{value ? "1" : "0"};
}

void StateRecord::putText(const std::string& key, const std::string& value) {
    values_[key] = Value{value};
}

std::string StateRecord::where(int line) const {
    std::string text = fileName_;
    if (line > 0) text += (text.empty() ? "line " : ":") + std::to_string(line);
    return text.empty() ? text : text + ": ";
}

const StateRecord::Value& StateRecord::find(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) throw StateRecordError(where(0) + "missing " + key);
    return found->second;
}

StateRecordError StateRecord::error(const std::string& key, const std::string& reason) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return StateRecordError(where(0) + key + ": " + reason);
    return StateRecordError(where(found->second.line) + key + " = " + shown(found->second.text) +
                            ": " + reason);
}

const std::string& StateRecord::text(const std::string& key) const {
    return find(key).text;
}

std::int64_t StateRecord::integer(const std::string& key, std::int64_t low,
                                  std::int64_t high) const {
    const std::string& value = find(key).text;
    std::int64_t result = 0;
    const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), result);
    // from_chars must consume the whole text, so "12x" or a leading '+' fails; values read by
    // fromText arrive already trimmed.
    if (status != std::errc() || end != value.data() + value.size())
        throw error(key, "not a whole number");
    if (result < low || result > high)
        throw error(key, "outside " + std::to_string(low) + " .. " + std::to_string(high));
    return result;
}

double StateRecord::real(const std::string& key, double low, double high) const {
    const std::string& value = find(key).text;
    double result = 0;
    const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), result);
    // from_chars accepts "inf" and "nan", which isfinite then rejects.
    if (status != std::errc() || end != value.data() + value.size() || !std::isfinite(result))
        throw error(key, "not a number");
    if (result < low || result > high)
        throw error(key, "outside " + number(low) + " .. " + number(high));
    return result;
}

bool StateRecord::flag(const std::string& key) const {
    // This parses as an integer, so "01" also reads as true; anything other than 0 or 1 is out of
    // range.
    return integer(key, 0, 1) != 0;
}

std::string StateRecord::toText() const {
    std::string out;
    // The map's order sorts the output by key, whatever order the values were put in.
    for (const auto& [key, value] : values_)
        out += key + " = " + value.text + "\n";
    return out;
}

StateRecord StateRecord::fromText(std::string_view text, const std::string& fileName) {
    StateRecord record;
    record.fileName_ = fileName;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // Text after the last newline still counts as a final line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Blank and comment lines are counted too, so the numbers match the file.
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            throw StateRecordError(record.where(lineNumber) + "not key = value");
        // The split is at the first '=', so a value may itself contain '='.
        const std::string key(trim(line.substr(0, equals)));
        const auto [at, fresh] = record.values_.emplace(
            key, Value{std::string(trim(line.substr(equals + 1))), lineNumber});
        // emplace keeps the first entry, so the message names the line where the key first
        // appeared.
        if (!fresh)
            throw StateRecordError(record.where(lineNumber) + shown(key) +
                                   " given twice (also on line " + std::to_string(at->second.line) +
                                   ")");
    }
    return record;
}

}  // namespace vantor::sim
