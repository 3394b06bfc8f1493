#include "platform/line/telnet_line.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_clock.h"
#include "tests/support/fake_serial_line.h"

namespace brimwold {
namespace {

using testing::FakeClock;
using testing::FakeSerialLine;
using namespace std::string_literals;

// The opening burst of a common telnet client: it offers its window size, terminal type and
// environment, asks the server to echo and to suppress go-ahead, and reports 80 x 25.
const std::string kClientBurst =
    "\xff\xfb\x1f" "\xff\xfb\x18" "\xff\xfb\x27" "\xff\xfd\x01" "\xff\xfd\x03"
    "\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"s;

struct Telnet {
  explicit Telnet(TelnetStart start) {
    auto owned = std::make_unique<FakeSerialLine>(clock);
    wire = owned.get();
    line = std::make_unique<TelnetLine>(std::move(owned), start);
  }
  // Everything the caller's bytes give, read `chunk` bytes of the wire at a time.
  std::string Typed(const std::string& bytes, std::size_t chunk) {
    std::string got;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      wire->Type(bytes.substr(at, chunk));
      std::uint8_t buffer[64];
      while (std::size_t n = line->Read(buffer, sizeof buffer)) got.append(reinterpret_cast<char*>(buffer), n);
    }
    return got;
  }
  std::size_t Send(std::string_view bytes) {
    return line->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  FakeClock clock;
  FakeSerialLine* wire;
  std::unique_ptr<TelnetLine> line;
};

TEST(TelnetLine, CommandsLeaveTheInputAndEnterIsOneCr) {
  struct Case {
    std::string wire;
    std::string typed;
  };
  const Case cases[] = {
      {kClientBurst + "y\r\0"s, "y\r"},
      {"a\r\nb\r\0c"s, "a\rb\rc"},
      {"\r\r\n", "\r\r"},
      {"\xff\xff", "\xff"},
      {"\r\xff\xff\n", "\r\xff\n"},                  // only the byte right behind CR is dropped
      {"1\xff\xf1" "2\xff\xf9" "3\xff\xf6" "4", "1234"},  // NOP, GA, AYT
      {"\xff\xfa\x18\x00x\xff\xffy\xff\xf0z"s, "z"},  // a 255 inside a sub-negotiation
      {"\xff\xfa\x18\x00x\xff\xfd\x01z"s, "z"},       // one broken off by the next command
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {c.wire.size(), std::size_t{1}}) {
      Telnet telnet(TelnetStart::Negotiated);
      EXPECT_EQ(telnet.Typed(c.wire, chunk), c.typed) << ::testing::PrintToString(c.wire) << chunk;
      EXPECT_EQ(telnet.wire->Sent(), "") << "a negotiated connection gets no answer";
    }
  }
}

TEST(TelnetLine, AFreshConnectionIsOfferedEchoAndCharacterModeAndRefusesTheRest) {
  Telnet telnet(TelnetStart::Fresh);
  EXPECT_EQ(telnet.wire->Sent(), "\xff\xfb\x01\xff\xfb\x03");
  telnet.wire->ClearSent();
  EXPECT_EQ(telnet.Typed(kClientBurst, kClientBurst.size()), "");
  // DO ECHO and DO SUPPRESS-GO-AHEAD only confirm the offer; the three offers are declined.
  EXPECT_EQ(telnet.wire->Sent(), "\xff\xfe\x1f\xff\xfe\x18\xff\xfe\x27");
  telnet.wire->ClearSent();
  telnet.Typed("\xff\xfb\x03\xff\xfb\x03\xff\xfd\x18\xff\xfe\x01\xff\xfe\x01", 64);
  EXPECT_EQ(telnet.wire->Sent(), "\xff\xfd\x03\xff\xfc\x18\xff\xfc\x01")
      << "each change answered once";
}

TEST(TelnetLine, A255SentIsDoubledAndAPairIsNeverSplit) {
  Telnet telnet(TelnetStart::Negotiated);
  EXPECT_EQ(telnet.Send("a\xff" "b"), 3u);
  EXPECT_EQ(telnet.wire->Sent(), "a\xff\xff" "b");
  telnet.wire->ClearSent();
  // The modem takes two bytes: the 255 went out only in half, so it counts as not sent ...
  telnet.wire->SetWriteRoom(2);
  EXPECT_EQ(telnet.Send("a\xff" "b"), 1u);
  EXPECT_EQ(telnet.Send("\xff" "b"), 0u);
  // ... and once there is room its other half goes first.
  telnet.wire->SetWriteRoom(std::nullopt);
  EXPECT_EQ(telnet.Send("\xff" "b"), 2u);
  EXPECT_EQ(telnet.wire->Sent(), "a\xff\xff" "b");
}

std::string Repeated(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(TelnetLine, ARepeatedRequestIsAnsweredOnceAndOnlyChangesAgain) {
  Telnet telnet(TelnetStart::Fresh);
  telnet.wire->ClearSent();
  // Refused once, then never again; the door's own options only at each change.
  std::string flood = Repeated("\xff\xfb\x18" "\xff\xfd\x18" "\xff\xfd\x05" "\xff\xfd\x01", 500);
  flood += Repeated("\xff\xfe\x01" "\xff\xfd\x01", 2) + "\xff\xfc\x18" "\xff\xfb\x18";
  EXPECT_EQ(telnet.Typed(flood + "k", 64), "k");
  EXPECT_EQ(telnet.wire->Sent(), "\xff\xfe\x18" "\xff\xfc\x18" "\xff\xfc\x05"
                                 "\xff\xfc\x01" "\xff\xfb\x01" "\xff\xfc\x01" "\xff\xfb\x01");
}

TEST(TelnetLine, AFloodIsReadInBoundedRoundsAndAClientThatNeverReadsHoldsItUp) {
  {
    Telnet telnet(TelnetStart::Negotiated);
    std::string nops = Repeated("\xff\xf1", 50000);
    telnet.wire->Type(nops + "k");
    std::uint8_t buffer[64];
    std::size_t before = telnet.wire->PendingInput();
    EXPECT_EQ(telnet.line->Read(buffer, sizeof buffer), 0u) << "the round ends with no key yet";
    EXPECT_LE(before - telnet.wire->PendingInput(), TranslatingLine::kReadRound);
    std::string got;
    for (int round = 0; round < 100 && got.empty(); ++round) {
      if (std::size_t n = telnet.line->Read(buffer, sizeof buffer)) got.assign(reinterpret_cast<char*>(buffer), n);
    }
    EXPECT_EQ(got, "k");
  }
  // Each toggle of ECHO is a change to answer, but the client takes none of the answers.
  Telnet telnet(TelnetStart::Fresh);
  telnet.wire->SetWriteRoom(0);
  telnet.wire->Type(Repeated("\xff\xfe\x01" "\xff\xfd\x01", 100000));
  std::uint8_t buffer[64];
  for (int round = 0; round < 1000; ++round) telnet.line->Read(buffer, sizeof buffer);
  EXPECT_LE(telnet.line->Backlog(), TranslatingLine::kOwnBacklog + 256);
  EXPECT_GT(telnet.wire->PendingInput(), 590000u) << "the rest stays with the client";
  EXPECT_EQ(telnet.line->ReadWaiter().ReadyAtTick(), std::nullopt) << "a wait blocks";
  // Once the client reads, the answers go out and the requests are taken again, in turn.
  telnet.wire->SetWriteRoom(std::nullopt);
  EXPECT_EQ(telnet.line->ReadWaiter().ReadyAtTick(), telnet.clock.Tick());
  while (telnet.wire->PendingInput() > 0) telnet.line->Read(buffer, sizeof buffer);
  telnet.line->Read(buffer, sizeof buffer);
  EXPECT_EQ(telnet.line->Backlog(), 0u);
  // The first DONT ECHO declines the door's offer, which needs no answer; each later toggle is
  // a change answered once.
  std::string expected = "\xff\xfb\x01\xff\xfb\x03" "\xff\xfb\x01" +
                         Repeated("\xff\xfc\x01\xff\xfb\x01", 99999);
  EXPECT_TRUE(telnet.wire->Sent() == expected) << telnet.wire->Sent().size();
}

}  // namespace
}  // namespace brimwold
