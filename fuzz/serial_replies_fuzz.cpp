// Any bytes as what a serial device sends back: the link's handshake, acknowledge, completion
// and answer readers take them in, every wait ends, and the link believes only what it was told:
// it is up only after the handshake word, a wait reports failure only after the failure byte,
// and a question answers yes only after "y" and the completion byte.
//
// Input: four bytes of script (what the program does after opening the link), then the device's
// replies: a length byte (0..15) and that many bytes, handed over one reply per write of the
// program and, now and then, unasked.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/app_identity.h"
#include "core/event_log.h"
#include "core/main_window_model.h"
#include "core/operator_dialogs.h"
#include "core/run_state.h"
#include "platform/serial_device_protocol.h"
#include "serial/serial_links.h"
#include "testing/in_process_serial_line.h"
#include "testing/scripted_operator.h"
#include "testing/virtual_clock.h"

using namespace vantor;

namespace {

constexpr std::size_t kScriptBytes = 4;
constexpr int kUnaskedEvery = 50;  // device calls between two unasked replies

class ReplyStream {
  public:
    explicit ReplyStream(std::string_view bytes) : bytes_(bytes) {}

    std::string next() {
        if (bytes_.empty()) return {};
        const std::size_t length = std::min<std::size_t>(
            static_cast<unsigned char>(bytes_.front()) % 16, bytes_.size() - 1);
        std::string reply(bytes_.substr(1, length));
        bytes_.remove_prefix(1 + length);
        sent_ += reply;
        return reply;
    }
    // Everything the device has sent so far.
    const std::string& sent() const { return sent_; }

  private:
    std::string_view bytes_;
    std::string sent_;
};

void check(bool property) {
    if (!property) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view script = input.substr(0, std::min(size, kScriptBytes));
    ReplyStream replies(input.substr(script.size()));

    VirtualClock clock(CalendarTime{}, 0.01);
    ScriptedOperator op(clock);
    EventLog log("/nonexistent", clock, [] { return true; });
    RunState run;
    MainWindowModel mainWindow;
    AppIdentity identity;
    OperatorDialogs dialogs(op, log, run, mainWindow, identity);

    int calls = 0;
    InProcessSerialLine line([&](std::string_view fromProgram) {
        ++calls;
        return !fromProgram.empty() || calls % kUnaskedEvery == 0 ? replies.next() : std::string();
    });
    const SerialPortOpener openPort = [&line](int) { return line.connect(); };
    bool ended = false;
    MachineEvents events;
    events.exitRequested = [&ended](ExitReason) { ended = true; };
    SerialDeviceLink link(kToolchangerTexts, SerialDeviceLink::SendTimeout::EndsProgram,
                          SerialLinkEnvironment{clock, dialogs, openPort, events});

    namespace protocol = serial_protocol;
    link.open(1);
    check(!link.up() || replies.sent().find(protocol::kHandshakeWord) != std::string::npos);
    for (const char step : script) {
        const auto b = static_cast<unsigned char>(step);
        const std::size_t sentBefore = replies.sent().size();
        switch (b % 4) {
            case 0:
                link.send("home;", (b >> 2) % 4 * 0.5);
                break;
            case 1:
                // The failure byte may have waited in the receive buffer since an earlier reply.
                if (link.waitDone((b >> 2) % 8 * 0.25) == DeviceWaitEnd::Failed)
                    check(replies.sent().find(protocol::kFailed) != std::string::npos);
                break;
            case 2: {
                const char expected = (b & 0x80) != 0 ? protocol::kYes : protocol::kNo;
                if (link.query("toolpresent;", expected))
                    check(replies.sent().find(std::string{expected, protocol::kCompleted},
                                              sentBefore) != std::string::npos);
                break;
            }
            default:
                link.open(1);
                break;
        }
    }
    check(!ended || !op.shown().empty());
    return 0;
}
