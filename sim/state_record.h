#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantor::sim {

// The saved state of a card as named values ("chip0.zero = 1234"), written as text lines. A
// reader that finds a value missing, malformed or outside what the card could ever have held
// throws StateRecordError naming the file, the line and the key; the card then starts as after a
// power cycle.
class StateRecordError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class StateRecord {
  public:
    void put(const std::string& key, std::int64_t value);
    void put(const std::string& key, double value);
    void put(const std::string& key, bool value);
    void putText(const std::string& key, const std::string& value);

    // The value of `key`, which must lie within [low, high].
    std::int64_t integer(const std::string& key, std::int64_t low, std::int64_t high) const;
    // A finite number within [low, high].
    double real(const std::string& key, double low, double high) const;
    // 0 or 1.
    bool flag(const std::string& key) const;
    const std::string& text(const std::string& key) const;
    bool has(const std::string& key) const { return values_.count(key) != 0; }

    // "<file>:<line>: <key> = <value>: <reason>", for what a reader finds wrong with a value.
    StateRecordError error(const std::string& key, const std::string& reason) const;

    std::string toText() const;
    // Throws StateRecordError on a line that is not "key = value" or a key given twice.
    // `fileName` (the state file) goes into every message about the record.
    static StateRecord fromText(std::string_view text, const std::string& fileName = {});

  private:
    struct Value {
        std::string text;
        int line = 0;  // in the file it was read from; 0 when put()
    };
    const Value& find(const std::string& key) const;
    std::string where(int line) const;

    std::map<std::string, Value> values_;
    std::string fileName_;
};

}  // namespace vantor::sim
