#include "platform/line/utf8_line.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_clock.h"
#include "tests/support/fake_serial_line.h"

namespace brimwold {
namespace {

using testing::FakeClock;
using testing::FakeSerialLine;

struct Utf8 {
  explicit Utf8(bool on = true) {
    auto owned = std::make_unique<FakeSerialLine>(clock);
    wire = owned.get();
    line = std::make_unique<Utf8Line>(std::move(owned), on);
  }
  std::size_t Send(std::string_view bytes) {
    return line->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  FakeClock clock;
  FakeSerialLine* wire;
  std::unique_ptr<Utf8Line> line;
};

TEST(Utf8Line, ThePcSetGoesOutAsUtf8AndControlsAsTheyAre) {
  Utf8 utf8;
  std::string text = "\xdb\xb0\xb1\xb2 \x82\x1b[1;31mA\a\r\n";
  EXPECT_EQ(utf8.Send(text), text.size());
  EXPECT_EQ(utf8.wire->Sent(), "█░▒▓ é\x1b[1;31mA\a\r\n");
  utf8.wire->ClearSent();
  // A glyph the modem took in part is not sent yet; its rest goes first.
  utf8.wire->SetWriteRoom(1);
  EXPECT_EQ(utf8.Send("\xdbx"), 0u);
  utf8.wire->SetWriteRoom(std::nullopt);
  EXPECT_EQ(utf8.Send("\xdbx"), 2u);
  EXPECT_EQ(utf8.wire->Sent(), "█x");
}

TEST(Utf8Line, TypedCharactersComeBackInThePcSet) {
  struct Case {
    std::string typed;
    std::string got;
  };
  const Case cases[] = {
      {"Caf\xc3\xa9\r", "Caf\x82\r"},  // é is 130
      {"\xe2\x96\x88\xcf\x80", "\xdb\xe3"},
      {"\xe2\x82\xac!", "?!"},  // the euro sign has no PC form
      {"a\x82z", "az"},         // a byte that is no UTF-8 is noise
  };
  for (const Case& c : cases) {
    Utf8 whole, split;
    whole.wire->Type(c.typed);
    std::uint8_t buffer[64];
    std::size_t n = whole.line->Read(buffer, sizeof buffer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), n), c.got);
    std::string bytewise;
    for (char ch : c.typed) {
      split.wire->Type(std::string(1, ch));
      std::size_t got = split.line->Read(buffer, 1);
      bytewise.append(reinterpret_cast<char*>(buffer), got);
    }
    EXPECT_EQ(bytewise, c.got) << "a character split between reads";
  }
}

// Off until the caller's terminal has said it is UTF-8: bytes pass as they are both ways.
TEST(Utf8Line, OffItCarriesTheBytesAsTheyAre) {
  Utf8 utf8(false);
  EXPECT_EQ(utf8.Send("\xdb\xc3\xa9"), 3u);
  EXPECT_EQ(utf8.wire->Sent(), "\xdb\xc3\xa9");
  utf8.wire->Type("\x1b[3;2R\xc3");
  std::uint8_t buffer[64];
  std::size_t n = utf8.line->Read(buffer, sizeof buffer);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), n), "\x1b[3;2R\xc3");
  utf8.line->SetOn(true);
  EXPECT_EQ(utf8.Send("\xdb"), 1u);
  EXPECT_EQ(utf8.wire->Sent(), "\xdb\xc3\xa9█");
  utf8.wire->Type("\xc3\xa9");
  n = utf8.line->Read(buffer, sizeof buffer);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), n), "\x82");
}

}  // namespace
}  // namespace brimwold
