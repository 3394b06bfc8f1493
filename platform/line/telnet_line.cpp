#include "platform/line/telnet_line.h"

#include "platform/base/control_bytes.h"

namespace brimwold {

using namespace telnet;

TelnetLine::TelnetLine(std::unique_ptr<SerialLine> inner, TelnetStart start)
    : TranslatingLine(std::move(inner)), answering_(start == TelnetStart::Fresh) {
  if (!answering_) return;
  door_[kEcho] = door_[kSuppressGoAhead] = Side::WantYes;
  const std::uint8_t offer[] = {kIac, kWill, kEcho, kIac, kWill, kSuppressGoAhead};
  SendOwn(std::string_view(reinterpret_cast<const char*>(offer), sizeof offer));
}

void TelnetLine::Encode(std::uint8_t byte, std::string& wire) {
  wire.push_back(static_cast<char>(byte));
  if (byte == kIac) wire.push_back(static_cast<char>(kIac));
}

void TelnetLine::Decode(std::uint8_t byte, std::string& out) {
  switch (state_) {
    case State::Data:
      if (byte == kIac) {
        state_ = State::Command;
        return;
      }
      // The client's Enter is CR NUL or CR LF: one CR reaches the door.
      if (afterCr_ && (byte == kNul || byte == kLf)) {
        afterCr_ = false;
        return;
      }
      afterCr_ = byte == kCr;
      out.push_back(static_cast<char>(byte));
      return;
    case State::Command:
      if (byte == kIac) {
        state_ = State::Data;
        afterCr_ = false;
        out.push_back(static_cast<char>(byte));
        return;
      }
      Command(byte);
      return;
    case State::Option:
      state_ = State::Data;
      Negotiate(verb_, byte);
      return;
    case State::Sub:
      if (byte == kIac) state_ = State::SubCommand;
      return;
    case State::SubCommand:
      if (byte == kIac) {
        state_ = State::Sub;  // a 255 inside the sub-negotiation
      } else if (byte == kSe) {
        state_ = State::Data;
      } else {
        Command(byte);  // a sub-negotiation broken off by the next command
      }
      return;
  }
}

void TelnetLine::Command(std::uint8_t byte) {
  if (byte == kSb) {
    state_ = State::Sub;
  } else if (byte >= kWill && byte <= kDont) {
    verb_ = byte;
    state_ = State::Option;
  } else {
    state_ = State::Data;  // NOP, GA, AYT and the other one-byte commands mean nothing here
  }
}

// Only a change of state is answered, once: a request for what is in effect, for what was
// refused, or to end what is not in effect gets nothing, so neither side echoes the other's
// replies and a client repeating a request is not answered again and again.
void TelnetLine::Negotiate(std::uint8_t verb, std::uint8_t option) {
  if (!answering_) return;
  bool on = verb == kWill || verb == kDo;
  bool doorSide = verb == kDo || verb == kDont;  // the client asks the door / tells its own
  Side& side = (doorSide ? door_ : caller_)[option];
  std::uint8_t agree = doorSide ? kWill : kDo;
  std::uint8_t refuse = doorSide ? kWont : kDont;
  if (!on) {
    if (side == Side::Yes) Reply(refuse, option);  // acknowledged as it ends
    if (side == Side::Yes || side == Side::WantYes) side = Side::No;
    return;
  }
  switch (side) {
    case Side::No:
      if (option == kSuppressGoAhead || (doorSide && option == kEcho)) {
        side = Side::Yes;
        Reply(agree, option);
      } else {
        side = Side::Refused;
        Reply(refuse, option);
      }
      return;
    case Side::WantYes:  // the answer to the door's own offer
      side = Side::Yes;
      return;
    case Side::Yes:
    case Side::Refused:
      return;
  }
}

void TelnetLine::Reply(std::uint8_t verb, std::uint8_t option) {
  const char reply[] = {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
  SendOwn(std::string_view(reply, sizeof reply));
}

}  // namespace brimwold
