#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantor::sim {

// The saved state of a card as named values ("chip0.zero = 1234"), written as text lines. A
// reader that finds a value missing or malformed throws StateRecordError; the card then starts
// as after a power cycle.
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

    std::int64_t integer(const std::string& key) const;
    double real(const std::string& key) const;
    bool flag(const std::string& key) const;
    const std::string& text(const std::string& key) const;
    bool has(const std::string& key) const { return values_.count(key) != 0; }

    std::string toText() const;
    // Throws StateRecordError on a line that is not "key = value".
    static StateRecord fromText(std::string_view text);

  private:
    std::map<std::string, std::string> values_;
};

}  // namespace vantor::sim
