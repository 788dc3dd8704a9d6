/*
 * Parses one control line and applies it to a SimulatedCard and its machine. runControlCommand
 * splits the line into words, and execute dispatches on the first word, checks the argument count,
 * parses each argument with the helpers and then calls the card, the machine, the chuck or the
 * carousel. Any bad argument or refused action is thrown as a Failure, which runControlCommand
 * turns into an "error: ..." line. Success returns "ok" followed by whatever text the command
 * adds.
 */
#include "sim/control_commands.h"

#include <functional>
#include <sstream>
#include <vector>

#include "sim/simulated_card.h"

namespace vantor::sim {

namespace {

// Shared as the reply to "help" and by controlCommandList(), so the two cannot drift apart.
constexpr const char* kHelp =
    "status                      the state of card and machine\n"
    "power off|on                controller power (off is a power loss)\n"
    "power-cycle                 the card loses power: chips reset, counters at 0\n"
    "amplifier-fault CHIP on|off an amplifier faults (its axis has no torque)\n"
    "chip CHIP dead|alive        a chip that stops answering (reads 0xFF, busy)\n"
    "home-switch CHIP STATE      the home switch stuck-active, stuck-inactive, bouncing or ok\n"
    "jam CHIP on|off             the axis is jammed where it stands\n"
    "cable-pull CHIP on|off      the axis' encoder and motor cable is pulled\n"
    "probe stuck|ok              the probe stays closed\n"
    "probe-touch on|off          a finger on the probe's tip\n"
    "touchpad-touch on|off       the touchpad held to the tool\n"
    "remote-start on|off         the remote box's start button held\n"
    "remote-stop on|off          the remote box's stop button held\n"
    "door open|closed            the safety shield (a locked shield does not open)\n"
    "hand TOOL|empty|off         the operator's hand at the chuck, holding TOOL or empty\n"
    "tool-stick on|off           the tool sticks in the chuck (opening does not release it)\n"
    "carousel-jam on|off         the carousel wheel is jammed where it stands\n"
    "serial-trace [LINES]        the newest bytes on the serial devices' lines (40)\n"
    "help                        this list\n";

// A private exception type, so only the messages thrown in this file become error replies; any
// other exception leaves runControlCommand unchanged.
struct Failure {
    std::string text;
};

// Splits on any whitespace, so runs of blanks collapse: "  jam  0 on " gives jam, 0 and on.
std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Only the exact lowercase words match; "On" or "1" throws.
bool onOff(const std::string& word) {
    if (word == "on") return true;
    if (word == "off") return false;
    throw Failure{"expected on or off, found '" + word + "'"};
}

int chipNumber(const std::string& word) {
    // Only a single character from 0 to 3 is accepted, so "00" and "4" both throw.
    if (word.size() == 1 && word[0] >= '0' && word[0] <= '3') return word[0] - '0';
    throw Failure{"a chip is 0, 1, 2 or 3, not '" + word + "'"};
}

int toolNumber(const std::string& word) {
    int tool = 0;
    for (char c : word) {
        // Testing tool > 100 before multiplying keeps long digit strings from overflowing: for
        // "10000" the fourth digit finds 1000 and throws, while "1000" builds 1000 and is refused
        // by the range check below.
        if (c < '0' || c > '9' || tool > 100)
            throw Failure{"a tool is 1 to 100, not '" + word + "'"};
        tool = tool * 10 + (c - '0');
    }
    // An empty word leaves tool at 0 and is refused here; leading zeros pass, so "007" is tool 7.
    if (tool < 1 || tool > 100) throw Failure{"a tool is 1 to 100, not '" + word + "'"};
    return tool;
}

SwitchFault switchFault(const std::string& word) {
    if (word == "stuck-active") return SwitchFault::StuckActive;
    if (word == "stuck-inactive") return SwitchFault::StuckInactive;
    if (word == "bouncing") return SwitchFault::Bouncing;
    if (word == "ok") return SwitchFault::None;
    throw Failure{"expected stuck-active, stuck-inactive, bouncing or ok, found '" + word + "'"};
}

// The caller guarantees w is not empty, so w[0] always exists.
std::string execute(SimulatedCard& card, const std::vector<std::string>& w) {
    VirtualMachine& m = card.machine();
    const std::string& verb = w[0];
    // The count must be exact: "jam 0" and "jam 0 on x" are both refused for "jam".
    const auto need = [&w, &verb](std::size_t count) {
        if (w.size() != count + 1)
            throw Failure{"'" + verb + "' takes " + std::to_string(count) +
                          (count == 1 ? " argument" : " arguments") + " (see help)"};
    };
    const SimTime now = card.now();

    // "help" is answered before any count check, so extra words after it are ignored.
    if (verb == "help") return kHelp;
    if (verb == "status") {
        need(0);
        return describe(card.snapshot());
    }
    if (verb == "power") {
        need(1);
        m.setControllerPower(onOff(w[1]), now);
    } else if (verb == "power-cycle") {
        need(0);
        card.powerCycle();
    } else if (verb == "amplifier-fault") {
        need(2);
        m.setAmplifierFault(chipNumber(w[1]), onOff(w[2]));
    } else if (verb == "chip") {
        need(2);
        if (w[2] != "dead" && w[2] != "alive") throw Failure{"expected dead or alive"};
        card.chip(chipNumber(w[1])).setAnswering(w[2] == "alive");
    } else if (verb == "home-switch") {
        need(2);
        m.setHomeSwitchFault(chipNumber(w[1]), switchFault(w[2]));
    } else if (verb == "jam") {
        need(2);
        m.setAxisJammed(chipNumber(w[1]), onOff(w[2]));
    } else if (verb == "cable-pull") {
        need(2);
        m.setCablePulled(chipNumber(w[1]), onOff(w[2]));
    } else if (verb == "probe") {
        need(1);
        if (w[1] != "stuck" && w[1] != "ok") throw Failure{"expected stuck or ok"};
        m.setProbeStuckClosed(w[1] == "stuck");
    } else if (verb == "probe-touch") {
        need(1);
        m.touchProbeByHand(onOff(w[1]));
    } else if (verb == "touchpad-touch") {
        need(1);
        m.holdTouchpadToTool(onOff(w[1]));
    } else if (verb == "remote-start") {
        need(1);
        m.pressRemoteStart(onOff(w[1]));
    } else if (verb == "remote-stop") {
        need(1);
        m.pressRemoteStop(onOff(w[1]));
    } else if (verb == "door") {
        need(1);
        if (w[1] != "open" && w[1] != "closed") throw Failure{"expected open or closed"};
        // setDoorClosed reports a refused change with false, and the message is chosen by whether
        // the machine description has a shield at all.
        if (!m.setDoorClosed(w[1] == "closed", now))
            throw Failure{m.description().door.present ? "the shield is locked"
                                                       : "this machine has no shield"};
    } else if (verb == "hand") {
        need(1);
        if (w[1] == "off") {
            // Withdrawing an empty hand, or a hand that is not at the chuck, adds no text after
            // "ok".
            const int tool = m.chuck().withdrawOperatorHand();
            return tool != 0 ? "tool_in_hand = " + std::to_string(tool) + "\n" : "";
        }
        // "empty" puts an empty hand at the chuck; a numbered tool must exist in the machine
        // description.
        const int tool = w[1] == "empty" ? 0 : toolNumber(w[1]);
        if (tool != 0 && m.description().tool(tool) == nullptr)
            throw Failure{"the machine file has no tool " + w[1]};
        m.chuck().putOperatorHandAtChuck(tool);
    } else if (verb == "tool-stick") {
        need(1);
        m.chuck().setToolSticks(onOff(w[1]));
    } else if (verb == "carousel-jam") {
        need(1);
        // Checked first, so a machine without a carousel gets a clear error instead of a jam that
        // means nothing.
        if (!m.carousel().present()) throw Failure{"this machine has no carousel"};
        m.carousel().setJammed(onOff(w[1]), now);
    } else if (verb == "serial-trace") {
        if (w.size() > 2) throw Failure{"'serial-trace' takes at most one argument (see help)"};
        std::size_t lines = 40;
        if (w.size() == 2) {
            const std::string& count = w[1];
            // At most four digits keeps the count within 9999, so stoul cannot overflow.
            if (count.empty() || count.size() > 4 ||
                count.find_first_not_of("0123456789") != std::string::npos)
                throw Failure{"a line count is 1 to 9999, not '" + count + "'"};
            lines = std::stoul(count);
        }
        if (card.serialDevices().ports().empty())
            throw Failure{"this machine has no serial devices"};
        return card.serialDevices().trace().newest(lines);
    } else {
        throw Failure{"unknown command '" + verb + "' (see help)"};
    }
    // Commands that only act add nothing after "ok".
    return "";
}

}  // namespace

const char* controlCommandList() {
    return kHelp;
}

std::string runControlCommand(SimulatedCard& card, const std::string& line) {
    const std::vector<std::string> words = split(line);
    // A blank or whitespace-only line is refused without reaching execute, which relies on at
    // least one word.
    if (words.empty()) return "error: empty command\n";
    try {
        return "ok\n" + execute(card, words);
    } catch (const Failure& failure) {
        return "error: " + failure.text + "\n";
    }
}

}  // namespace vantor::sim
