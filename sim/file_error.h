#pragma once

#include <stdexcept>
#include <string>

namespace vantor::sim {

// A file the simulator reads (the virtual machine file, a part's STL file) is unusable. The
// message names the file and, where there is one, the line: "vantorpnp-machine.ini:12: ...".
class SimFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline SimFileError fileError(const std::string& file, int line, const std::string& text) {
    return SimFileError(line > 0 ? file + ":" + std::to_string(line) + ": " + text
                                 : file + ": " + text);
}

}  // namespace vantor::sim
