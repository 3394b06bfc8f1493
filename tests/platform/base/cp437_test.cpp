#include "platform/base/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace brimwold {
namespace {

TEST(Cp437, GlyphsOfTheWholeRange) {
  struct Case {
    std::uint8_t ch;
    char32_t want;
  };
  const Case cases[] = {
      {0, U' '},      {1, 0x263A},    {2, 0x263B},    {7, 0x2022},    {13, 0x266A},
      {24, 0x2191},   {25, 0x2193},   {27, 0x2190},   {31, 0x25BC},   {'A', U'A'},
      {' ', U' '},    {127, 0x2302},  {128, 0x00C7},  {155, 0x00A2},  {158, 0x20A7},
      {176, 0x2591},  {177, 0x2592},  {178, 0x2593},  {179, 0x2502},  {186, 0x2551},
      {187, 0x2557},  {196, 0x2500},  {197, 0x253C},  {201, 0x2554},  {205, 0x2550},
      {217, 0x2518},  {218, 0x250C},  {219, 0x2588},  {223, 0x2580},  {224, 0x03B1},
      {225, 0x00DF},  {227, 0x03C0},  {248, 0x00B0},  {254, 0x25A0},  {255, 0x00A0},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437CodePoint(c.ch), c.want) << int(c.ch);
  // Every byte has its own glyph apart from NUL, which is blank like the space.
  std::set<char32_t> seen;
  for (int ch = 1; ch < 256; ++ch) seen.insert(Cp437CodePoint(static_cast<std::uint8_t>(ch)));
  EXPECT_EQ(seen.size(), 255u);
}

TEST(Cp437, Utf8Encoding) {
  std::string out;
  AppendCp437Glyph(out, 'x');
  AppendCp437Glyph(out, 130);  // e acute, two bytes
  AppendCp437Glyph(out, 176);  // light shade, three bytes
  AppendCp437Glyph(out, 1);
  EXPECT_EQ(out, "x\xC3\xA9\xE2\x96\x91\xE2\x98\xBA");
}

TEST(Cp437, TeletypeKeepsControlsAndEscapesAndTranslatesHighBytes) {
  EXPECT_EQ(TeletypeText("\x1b[1;31mA\xB0\x18\r\n\a\x7f\xC9"),
            "\x1b[1;31mA\xE2\x96\x91\x18\r\n\a\x7f\xE2\x95\x94");
  EXPECT_EQ(TeletypeText(std::string_view("\0z", 2)), std::string("\0z", 2));
}

TEST(Cp437, TextForUtf8ReadersHasTheUpperHalfAsUnicodeAndControlBytesAsQuestionMarks) {
  struct Case {
    std::string pc;
    std::string utf8;
  } cases[] = {
      {"CAF\x82 REN\x90", "CAF\xC3\xA9 REN\xC3\x89"},  // é and É
      {"\xB0\xDB\xFF", "\xE2\x96\x91\xE2\x96\x88\xC2\xA0"},  // shade, block, no-break space
      {"\x9B" "2J", "\xC2\xA2" "2J"},  // an 8-bit CSI is the cent sign of the PC set
      {"\x1b[2J\a\x7f", "?[2J??"},
      {std::string("A\0B", 3), "A?B"},
      {"<&>", "<&>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8FromCp437(c.pc), c.utf8) << c.pc;
  // Every byte of the upper half comes back as its byte.
  for (int ch = 128; ch < 256; ++ch) {
    std::string one(1, static_cast<char>(ch));
    EXPECT_EQ(Cp437FromUtf8(Utf8FromCp437(one)), one) << ch;
  }
}

// For a terminal or a pipe: UTF-8 in a UTF-8 locale, otherwise the PC bytes with every byte an
// 8-bit terminal takes as a control a "?"; one character for each byte either way.
TEST(Cp437, TextForTheLocale) {
  struct Case {
    std::string pc;
    std::string utf8;
    std::string other;
  } cases[] = {
      {"CAF\x82 \xB0", "CAF\xC3\xA9 \xE2\x96\x91", "CAF? \xB0"},
      {"\x1b[2J\a\x7f\x9B", "?[2J??\xC2\xA2", "?[2J???"},
      {"ANN LEE", "ANN LEE", "ANN LEE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextForLocale(c.pc, true), c.utf8) << c.pc;
    EXPECT_EQ(TextForLocale(c.pc, false), c.other) << c.pc;
  }
}

TEST(Cp437, EveryUpperHalfGlyphMapsBackToItsByte) {
  for (int ch = 0; ch < 256; ++ch) {
    char32_t cp = ch < 0x80 ? static_cast<char32_t>(ch) : Cp437CodePoint(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(Cp437FromCodePoint(cp), std::optional<std::uint8_t>(ch)) << ch;
  }
  EXPECT_EQ(Cp437FromCodePoint(0x263A), std::nullopt);  // the smiley glyph of byte 1
  EXPECT_EQ(Cp437FromCodePoint(0x20AC), std::nullopt);  // the euro sign
}

TEST(Cp437, Utf8DecoderKeepsSplitCharactersAndReplacesBrokenOnes) {
  struct Case {
    std::string bytes;
    std::u32string want;
  };
  const Case cases[] = {
      {"Caf\xC3\xA9", U"Caf\u00E9"},
      {"\xE2\x96\x91!", U"\u2591!"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xC3x", U"\uFFFDx"},            // broken off: the x still counts
      {"\x80\xFF", U"\uFFFD\uFFFD"},     // stray continuation, impossible lead
      {"\xC0\xAF", U"\uFFFD"},           // overlong
      {"\xED\xA0\x80", U"\uFFFD"},       // a surrogate
  };
  for (const Case& c : cases) {
    Utf8Decoder decoder;
    std::u32string out;
    for (char b : c.bytes) decoder.Feed(static_cast<std::uint8_t>(b), out);
    EXPECT_EQ(out, c.want) << c.bytes;
    EXPECT_FALSE(decoder.Pending());
  }
  Utf8Decoder decoder;
  std::u32string out;
  decoder.Feed(0xC3, out);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace brimwold
