#include "platform/telnet_line.h"

namespace brimwold {

using namespace telnet;

TelnetLine::TelnetLine(std::unique_ptr<SerialLine> inner, TelnetStart start)
    : TranslatingLine(std::move(inner)), answering_(start == TelnetStart::Fresh) {
  if (!answering_) return;
  doorWill_[kEcho] = doorWill_[kSuppressGoAhead] = true;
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
      if (afterCr_ && (byte == 0 || byte == '\n')) {
        afterCr_ = false;
        return;
      }
      afterCr_ = byte == '\r';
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

void TelnetLine::Negotiate(std::uint8_t verb, std::uint8_t option) {
  if (!answering_) return;
  bool on = verb == kWill || verb == kDo;
  bool doorSide = verb == kDo || verb == kDont;  // the client asks the door / tells its own
  std::array<bool, 256>& state = doorSide ? doorWill_ : callerWill_;
  // Only a change is answered, so the two sides never echo each other's replies.
  if (state[option] == on) return;
  bool wanted = option == kSuppressGoAhead || (doorSide && option == kEcho);
  if (on && !wanted) {
    Reply(doorSide ? kWont : kDont, option);
    return;
  }
  state[option] = on;
  Reply(doorSide ? (on ? kWill : kWont) : (on ? kDo : kDont), option);
}

void TelnetLine::Reply(std::uint8_t verb, std::uint8_t option) {
  const char reply[] = {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
  SendOwn(std::string_view(reply, sizeof reply));
}

}  // namespace brimwold
