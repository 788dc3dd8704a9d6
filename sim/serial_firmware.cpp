/*
 * Splits the program's bytes into commands, parses each into a name and comma-separated arguments,
 * and frames the device's answer with acknowledge, completed and failed markers. exchange() keeps
 * printable characters across calls until ';' or a carriage return. takeCommand() then answers the
 * handshake itself or calls execute(). An accepted reply may schedule a report that reportIfDue()
 * sends on this or a later exchange, once the time reaches it.
 */
#include "sim/serial_firmware.h"

#include <charconv>
#include <cmath>

#include "platform/serial_device_protocol.h"

namespace vantor::sim {

namespace protocol = serial_protocol;

namespace {

bool partOfCommand(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
}

// text always ends with the terminator takeCommand appended. "MOVE,1,,2;" gives name MOVE and
// arguments "1", "", "2".
SerialCommand parse(std::string_view text) {
    SerialCommand command;
    command.text = text;
    command.terminator = text.back();
    std::string_view body = text.substr(0, text.size() - 1);
    const auto comma = body.find(',');
    command.name = body.substr(0, comma);
    if (comma == std::string_view::npos) return command;
    body.remove_prefix(comma + 1);
    while (true) {
        const auto next = body.find(',');
        command.arguments.push_back(body.substr(0, next));
        if (next == std::string_view::npos) return command;
        body.remove_prefix(next + 1);
    }
}

}  // namespace

std::optional<double> numberArgument(std::string_view text) {
    double value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || status != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long long> wholeArgument(std::string_view text, long long low, long long high) {
    const std::optional<double> value = numberArgument(text);
    // "2.5" or a value outside [low, high] yields nothing; "3.0" yields 3.
    if (!value || *value != std::floor(*value) || *value < static_cast<double>(low) ||
        *value > static_cast<double>(high))
        return std::nullopt;
    return static_cast<long long>(*value);
}

std::string SerialFirmware::exchange(std::string_view received, SimTime now) {
    trace_.record(now, comPort_, true, received);
    std::string out;
    reportIfDue(now, out);
    for (char c : received) {
        if (c == ';' || c == protocol::kCarriageReturn) {
            if (command_.empty()) continue;  // a lone terminator is no command
            command_ += c;
            takeCommand(now, out);
        } else if (!partOfCommand(c)) {
            command_.clear();
            overlong_ = false;
        } else if (command_.size() < kLongestCommand) {
            command_ += c;
        } else {
            // Extra characters are dropped but mark the command, so its terminator brings a
            // refusal rather than a truncated command.
            overlong_ = true;
        }
    }
    trace_.record(now, comPort_, false, out);
    return out;
}

void SerialFirmware::takeCommand(SimTime now, std::string& out) {
    // Drops any report still pending from the previous command.
    due_.reset();
    advance(now);
    Reply reply;
    if (overlong_) {
        reply = refusal();
    } else {
        const SerialCommand command = parse(command_);
        if (command.text == protocol::kHandshakeCommand)
            reply = Reply{std::string(protocol::kHandshakeWord), 0, false, {}};
        else
            reply = execute(command, now);
    }
    command_.clear();
    overlong_ = false;

    out += protocol::kAcknowledge;
    out += reply.answer;
    if (reply.refused) {
        out += protocol::kFailed;
        return;
    }
    due_ = Report{reply.reportAt, std::move(reply.succeeded)};
    reportIfDue(now, out);
}

void SerialFirmware::reportIfDue(SimTime now, std::string& out) {
    if (!due_ || due_->at > now) return;
    advance(now);
    // A report with no check counts as completed.
    const bool succeeded = !due_->succeeded || due_->succeeded();
    out += succeeded ? protocol::kCompleted : protocol::kFailed;
    due_.reset();
}

}  // namespace vantor::sim
