#pragma once

#include <string_view>

namespace vantor::serial_protocol {

// The language of the two serial devices (toolchanger controller and serial I/O controller),
// shared by the program's link and the devices' firmware so that both ends always agree.
//
// The program writes ASCII commands, each ending in ";" (the I/O controller's "outoff" ends in a
// carriage return instead). The device answers every command it takes with kAcknowledge, then
// either kCompleted when the work is done or kFailed; a question is answered with "y" or "n"
// followed by kCompleted. Only the reply to the latest command is reported: the program has one
// command outstanding at a time.

inline constexpr char kAcknowledge = static_cast<char>(234);  // command received
inline constexpr char kCompleted = static_cast<char>(191);    // done; also ends every answer
inline constexpr char kFailed = static_cast<char>(248);       // position error / misc error
inline constexpr char kYes = 'y';
inline constexpr char kNo = 'n';
inline constexpr char kCarriageReturn = '\r';

// What both devices send in answer to "hello;" (between kAcknowledge and kCompleted). The link
// is up only when this word comes back, so a different device on the port is never mistaken
// for ours.
inline constexpr std::string_view kHandshakeCommand = "hello;";
inline constexpr std::string_view kHandshakeWord = "VZTCLINK-01";
static_assert(kHandshakeWord.size() == 11, "the devices answer with an 11-character word");

}  // namespace vantor::serial_protocol
