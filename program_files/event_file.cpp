/*
 * Reads the event file into lines, turns one line into an output action, and writes such a line.
 * readEventLines splits the whole file on line feeds. parseEventLine picks fields 0 and 2 with the
 * local field helper. formatEventLine builds the same three-field form, which parseEventLine reads
 * back.
 */
#include "program_files/event_file.h"
#include "program_files/text_fields.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "program_files/program_files.h"

namespace vantor {

namespace {

// Field `index` of a comma-separated line, or nothing when the line has fewer fields.
bool field(std::string_view line, int index, std::string_view& out) {
    // Skips `index` fields by dropping everything up to and including each comma; for "ONAT,12,3"
    // and index 2 two prefixes go and "3" is left.
    for (int i = 0; i < index; ++i) {
        const auto comma = line.find(',');
        if (comma == std::string_view::npos) return false;
        line.remove_prefix(comma + 1);
    }
    // The field ends at the next comma or at the line's end, so any fields after it are ignored.
    out = trimmedField(line.substr(0, line.find(',')));
    return true;
}

}  // namespace

std::vector<std::string> readEventLines(const std::string& baseName) {
    std::ifstream in(baseName + std::string(kEventFileExtension), std::ios::binary);
    std::vector<std::string> lines;
    if (!in) return lines;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t start = 0;
    // A final line without a line feed is still kept, but a trailing line feed adds no empty line:
    // "A\r\nB" and "A\r\nB\r\n" both give "A" and "B".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = last ? text.size() : end + 1;
    }
    return lines;
}

EventAction parseEventLine(std::string_view line) {
    std::string_view keyword;
    std::string_view number;
    // Both the keyword and field 2 must exist; field 1, the source line, is not read here.
    if (!field(line, 0, keyword) || !field(line, 2, number)) return {};
    EventAction action;
    if (keyword == kEventOutputOn) {
        action.effect = EventAction::Effect::SetOutput;
    } else if (keyword == kEventOutputOff) {
        action.effect = EventAction::Effect::ClearOutput;
    } else {
        return {};
    }
    int output = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), output);
    // from_chars stops at the first non-digit, so a field "3x" reads as 3; an unreadable number or
    // one outside the tool-output range gives no effect.
    if (result.ec != std::errc{} || output < kFirstToolOutput || output > kLastToolOutput)
        return {};
    action.output = output;
    return action;
}

std::string formatEventLine(bool outputOn, long sourceLine, int output) {
    return std::string(outputOn ? kEventOutputOn : kEventOutputOff) + "," +
           std::to_string(sourceLine) + "," + std::to_string(output);
}

}  // namespace vantor
