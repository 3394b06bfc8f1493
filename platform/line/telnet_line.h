// The caller's line over a telnet connection. Commands and sub-negotiations are taken out of
// what the caller sends, IAC IAC is the byte 255, CR NUL and CR LF are CR; a 255 sent is doubled.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/line/translating_line.h"

namespace brimwold {

namespace telnet {
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
}  // namespace telnet

// Who spoke to the client first. A board that hands over its connection has negotiated it and
// still owns that negotiation: the door asks for nothing and answers nothing. A connection the
// door was started on directly is its own to negotiate: it offers WILL ECHO and WILL
// SUPPRESS-GO-AHEAD at once, so a plain telnet client sends each key as it is typed, and it
// refuses every other option the client asks for.
enum class TelnetStart { Negotiated, Fresh };

class TelnetLine final : public TranslatingLine {
 public:
  TelnetLine(std::unique_ptr<SerialLine> inner, TelnetStart start);

 protected:
  void Encode(std::uint8_t byte, std::string& wire) override;
  void Decode(std::uint8_t byte, std::string& out) override;

 private:
  enum class State { Data, Command, Option, Sub, SubCommand };
  // One side of an option, as the door keeps it (after RFC 1143): the door never asks to turn
  // an option off, and an option refused once is Refused, so asking again gets no answer.
  enum class Side : std::uint8_t { No, Yes, WantYes, Refused };
  void Command(std::uint8_t byte);
  void Negotiate(std::uint8_t verb, std::uint8_t option);
  void Reply(std::uint8_t verb, std::uint8_t option);

  bool answering_;
  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  bool afterCr_ = false;
  std::array<Side, 256> door_{};    // options on the door's side (DO / DONT ask about them) ...
  std::array<Side, 256> caller_{};  // ... and on the client's (WILL / WONT)
};

}  // namespace brimwold
