#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/serial_trace.h"
#include "sim/sim_time.h"

namespace vantor::sim {

// One command as it came over the line: "gettool,3;" is the name "gettool" with the argument
// "3", ended by ";". The text includes the terminator.
struct SerialCommand {
    std::string_view text;
    std::string_view name;
    std::vector<std::string_view> arguments;
    char terminator = ';';
};

// The part of a serial device's firmware that both devices share: taking bytes off the line,
// framing them into commands, and replying in the protocol of serial_device_protocol.h.
//
// A command ends at ";" or a carriage return and is at most kLongestCommand characters. Every
// command is acknowledged at once; then the device sends its answer (a question's letter, the
// handshake word), and the completion byte when the work is done, or the failure byte. Only the
// latest command's completion is reported: a new command makes the device forget the report
// still due for the previous one (its work goes on), so a late completion can never land in the
// middle of a question's answer. A byte that cannot belong to a command (a control character,
// a byte above 126) is line noise: it drops the command being received.
class SerialFirmware {
  public:
    static constexpr std::size_t kLongestCommand = 48;

    virtual ~SerialFirmware() = default;
    SerialFirmware(const SerialFirmware&) = delete;
    SerialFirmware& operator=(const SerialFirmware&) = delete;

    // The device's end of the line: takes the bytes the program sent (possibly none) at `now`
    // and returns what the device sends: the report of its latest command once it is due, then
    // the replies to the commands that came in.
    std::string exchange(std::string_view received, SimTime now);

    int comPort() const { return comPort_; }

  protected:
    // What the device makes of one command.
    struct Reply {
        std::string answer;    // sent right after the acknowledge
        SimTime reportAt = 0;  // when the work is done; not later than now: at once
        bool refused = false;  // failure at once
        // Asked once the work is done (after advance() has run past reportAt): did it succeed?
        std::function<bool()> succeeded;
    };
    static Reply completed(SimTime at = 0) { return Reply{"", at, false, {}}; }
    static Reply refusal() { return Reply{"", 0, true, {}}; }
    static Reply answered(bool yes) { return Reply{yes ? "y" : "n", 0, false, {}}; }

    SerialFirmware(int comPort, SerialTrace& trace) : comPort_(comPort), trace_(trace) {}

    // Carries out one command; unknown commands are refused.
    virtual Reply execute(const SerialCommand& command, SimTime now) = 0;
    // Finishes the device's work that is done by `now` (a carousel arriving). Called before
    // every command and before a report falls due.
    virtual void advance(SimTime /*now*/) {}

  private:
    struct Report {
        SimTime at;
        std::function<bool()> succeeded;
    };

    void takeCommand(SimTime now, std::string& out);
    void reportIfDue(SimTime now, std::string& out);

    int comPort_;
    SerialTrace& trace_;
    std::string command_;        // the command being received
    bool overlong_ = false;      // it grew past kLongestCommand
    std::optional<Report> due_;  // the latest command's completion, still to be reported
};

// Parses a decimal number argument ("200000", "-50", "7.5", "1E+20"); empty when it is not one
// or not finite.
std::optional<double> numberArgument(std::string_view text);

// A whole number argument within [low, high]; empty otherwise.
std::optional<long long> wholeArgument(std::string_view text, long long low, long long high);

}  // namespace vantor::sim
