/*
 * Formats each serial exchange as one timestamped readable line and keeps only the newest
 * kKeptLines of them.
 */
#include "sim/serial_trace.h"

#include <cstdio>

namespace vantor::sim {

std::string readableBytes(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // '<' is escaped as well, so "<60>" in a line always stands for a byte, never for literal
        // text.
        if (byte >= 0x20 && byte < 0x7F && byte != '<')
            out += c;
        else
            out += "<" + std::to_string(byte) + ">";
    }
    return out;
}

void SerialTrace::record(SimTime at, int comPort, bool fromProgram, std::string_view bytes) {
    if (bytes.empty()) return;
    char head[48];
    std::snprintf(head, sizeof head, "%12.6f COM%d %s ", toSeconds(at), comPort,
                  fromProgram ? "<-" : "->");
    lines_.push_back(head + readableBytes(bytes));
    // Each record adds one line, so one pop is enough to hold the size at kKeptLines.
    if (lines_.size() > kKeptLines) lines_.pop_front();
}

std::string SerialTrace::newest(std::size_t count) const {
    std::string out;
    const std::size_t first = lines_.size() > count ? lines_.size() - count : 0;
    for (std::size_t i = first; i < lines_.size(); ++i)
        out += lines_[i] + "\n";
    return out;
}

}  // namespace vantor::sim
