#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brimwold {
namespace {

std::vector<int> Decode(std::string_view bytes, bool final = true) {
  std::vector<int> codes;
  EXPECT_EQ(DecodeKeys(bytes, final, codes), bytes.size()) << bytes.substr(1);
  return codes;
}

std::vector<int> Ext(int scanCode) { return {0, scanCode}; }

TEST(KeyDecoder, SequencesOfTheCommonTerminals) {
  struct Case {
    const char* bytes;
    std::vector<int> want;
  };
  const std::vector<Case> cases = {
      // xterm, tmux, screen: F1-F4 as SS3, F5-F10 as CSI n ~
      {"\x1bOP", Ext(0x3B)}, {"\x1bOQ", Ext(0x3C)}, {"\x1bOR", Ext(0x3D)}, {"\x1bOS", Ext(0x3E)},
      {"\x1b[15~", Ext(0x3F)}, {"\x1b[17~", Ext(0x40)}, {"\x1b[18~", Ext(0x41)},
      {"\x1b[19~", Ext(0x42)}, {"\x1b[20~", Ext(0x43)}, {"\x1b[21~", Ext(0x44)},
      // rxvt and PuTTY F1-F4, the Linux console F1-F5
      {"\x1b[11~", Ext(0x3B)}, {"\x1b[14~", Ext(0x3E)},
      {"\x1b[[A", Ext(0x3B)}, {"\x1b[[C", Ext(0x3D)}, {"\x1b[[E", Ext(0x3F)},
      // Shift-F1-F10: xterm modifiers, the Linux console / rxvt numbering
      {"\x1b[1;2P", Ext(0x54)}, {"\x1b[1;2S", Ext(0x57)}, {"\x1bO2Q", Ext(0x55)},
      {"\x1b[15;2~", Ext(0x58)}, {"\x1b[21;2~", Ext(0x5D)},
      {"\x1b[23~", Ext(0x54)}, {"\x1b[24~", Ext(0x55)}, {"\x1b[25~", Ext(0x56)},
      {"\x1b[26~", Ext(0x57)}, {"\x1b[28~", Ext(0x58)}, {"\x1b[29~", Ext(0x59)},
      {"\x1b[31~", Ext(0x5A)}, {"\x1b[34~", Ext(0x5D)},
      // cursor block, normal and application mode
      {"\x1b[A", Ext(0x48)}, {"\x1b[B", Ext(0x50)}, {"\x1b[C", Ext(0x4D)}, {"\x1b[D", Ext(0x4B)},
      {"\x1bOA", Ext(0x48)}, {"\x1bOD", Ext(0x4B)}, {"\x1b[1;2A", Ext(0x48)},
      {"\x1b[H", Ext(0x47)}, {"\x1b[F", Ext(0x4F)}, {"\x1bOH", Ext(0x47)}, {"\x1bOF", Ext(0x4F)},
      {"\x1b[1~", Ext(0x47)}, {"\x1b[4~", Ext(0x4F)}, {"\x1b[7~", Ext(0x47)}, {"\x1b[8~", Ext(0x4F)},
      {"\x1b[2~", Ext(0x52)}, {"\x1b[3~", Ext(0x53)}, {"\x1b[5~", Ext(0x49)}, {"\x1b[6~", Ext(0x51)},
      // Ctrl with End, Home, Left, Right
      {"\x1b[1;5F", Ext(0x75)}, {"\x1b[4;5~", Ext(0x75)}, {"\x1b[8^", Ext(0x75)},
      {"\x1b[1;5H", Ext(0x77)}, {"\x1b[1;5~", Ext(0x77)}, {"\x1b[7^", Ext(0x77)},
      {"\x1b[1;5D", Ext(0x73)}, {"\x1b[1;5C", Ext(0x74)}, {"\x1bOd", Ext(0x73)}, {"\x1bOc", Ext(0x74)},
      {"\x1b[Z", Ext(0x0F)},
      // Alt+letter, either case, and Alt+digit
      {"\x1bx", Ext(0x2D)}, {"\x1bX", Ext(0x2D)}, {"\x1bn", Ext(0x31)}, {"\x1bm", Ext(0x32)},
      {"\x1bi", Ext(0x17)}, {"\x1bp", Ext(0x19)}, {"\x1b" "f", Ext(0x21)}, {"\x1b" "b", Ext(0x30)},
      {"\x1bq", Ext(0x10)}, {"\x1bz", Ext(0x2C)}, {"\x1b" "1", Ext(0x78)}, {"\x1b" "0", Ext(0x81)},
      // ordinary keys
      {"a", {'a'}}, {"\r", {13}}, {"\x7f", {8}}, {"\b", {8}}, {"\x03", {3}}, {"\x13", {19}},
      {"\x1a", {26}}, {"\t", {9}},
      // unknown sequences vanish whole; what follows them is kept
      {"\x1b[99~z", {'z'}}, {"\x1b[?1;2cz", {'z'}}, {"\x1b[1;5Xz", {'z'}}, {"\x1b[[Zz", {'z'}},
      // typed UTF-8 as CP437; no euro in CP437, and a stray byte is no character
      {"\xC3\xA9", {130}}, {"\xE2\x96\x91", {176}}, {"\xC2\xA0", {255}},
      {"\xE2\x82\xAC", {kNoPcCharacter}}, {"\xA9x", {kNoPcCharacter, 'x'}},
      // several keys in one read
      {"ab\x1b[Ac\x1bOP", {'a', 'b', 0, 0x48, 'c', 0, 0x3B}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.want) << std::string(c.bytes).substr(1);
}

TEST(KeyDecoder, LoneEscapeAndSequencesCutShort) {
  std::vector<int> codes;
  // Bytes still to come: nothing is used yet.
  for (std::string_view partial : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\x1b[[", "\xE2\x96"}) {
    codes.clear();
    EXPECT_EQ(DecodeKeys(partial, false, codes), 0u) << partial.substr(1);
    EXPECT_TRUE(codes.empty()) << partial.substr(1);
  }
  codes.clear();
  EXPECT_EQ(DecodeKeys("x\x1b[1", false, codes), 1u);
  EXPECT_EQ(codes, std::vector<int>{'x'});
  // Nothing more came in time: ESC is the Esc key and the rest are keys of their own.
  EXPECT_EQ(Decode("\x1b"), std::vector<int>{27});
  EXPECT_EQ(Decode("\x1b["), (std::vector<int>{27, '['}));
  EXPECT_EQ(Decode("\x1b\x1b"), (std::vector<int>{27, 27}));
  EXPECT_EQ(Decode("\x1b\x1b[A"), (std::vector<int>{27, 0, 0x48}));
  EXPECT_EQ(Decode("\x1b\r"), (std::vector<int>{27, 13}));
  EXPECT_EQ(Decode("\x1b[12\r"), (std::vector<int>{27, '[', '1', '2', 13}));
  // A character broken off is none; what broke it is a key of its own.
  EXPECT_EQ(Decode("\xE2\x96"), std::vector<int>{kNoPcCharacter});
  EXPECT_EQ(Decode("\xC3x"), (std::vector<int>{kNoPcCharacter, 'x'}));
  EXPECT_EQ(Decode("\xC3\x1b[A"), (std::vector<int>{kNoPcCharacter, 0, 0x48}));
  // Garbage that never ends is dropped rather than waited for.
  std::string noise = "\x1b[" + std::string(40, '1');
  codes.clear();
  EXPECT_EQ(DecodeKeys(noise, false, codes), noise.size());
  EXPECT_TRUE(codes.empty());
}

TEST(KeyDecoder, ATerminalThatIsNotUtf8TypesItsBytesAsTheyCome) {
  std::vector<int> codes;
  EXPECT_EQ(DecodeKeys("Caf\xC3\xA9\x82", true, codes, false), 6u);
  EXPECT_EQ(codes, (std::vector<int>{'C', 'a', 'f', 0xC3, 0xA9, 0x82}));
}

// A caller's terminal has the same cursor and function keys, but no Alt keys: ESC and a letter
// that arrive together are the Esc key and the letter; the line has translated its characters.
TEST(KeyDecoder, TheCallersKeys) {
  auto x = [](int scanCode) { return kCallerExtendedKey + scanCode; };
  struct Case {
    std::string_view bytes;
    std::vector<int> want;
  };
  const std::vector<Case> cases = {
      {"\x1b[D", {x(0x4B)}}, {"\x1bOD", {x(0x4B)}}, {"\x1b[3~", {x(0x53)}}, {"\x1b[1~", {x(0x47)}},
      {"\x1b[1;5C", {x(0x74)}}, {"\x1bOP", {x(0x3B)}}, {"\x1b[?1;2c", {}},
      {"\x1bx", {27, 'x'}}, {"\x1b" "1", {27, '1'}}, {"\x1bO", {27, 'O'}}, {"\x1b", {27}},
      {"\x82\xc3", {0x82, 0xc3}}, {"\x7f", {8}}, {"\r\n", {13, 10}},
      {std::string_view("\0;", 2), {0, ';'}},  // a NUL is a key, never the start of the sysop's F1
  };
  for (const Case& c : cases) {
    std::vector<int> codes;
    EXPECT_EQ(DecodeCallerKeys(c.bytes, true, codes), c.bytes.size()) << c.bytes.substr(1);
    EXPECT_EQ(codes, c.want) << c.bytes.substr(1);
  }
  std::vector<int> codes;
  EXPECT_EQ(DecodeCallerKeys("a\x1b[", false, codes), 1u) << "the rest of the sequence is awaited";
}

TEST(KeyDecoder, SequenceSplitAcrossReadsDecodesOnceComplete) {
  const std::string all = "\x1b[21;2~";
  for (std::size_t cut = 1; cut < all.size(); ++cut) {
    std::string pending = all.substr(0, cut);
    std::vector<int> codes;
    pending.erase(0, DecodeKeys(pending, false, codes));
    pending += all.substr(cut);
    pending.erase(0, DecodeKeys(pending, false, codes));
    EXPECT_TRUE(pending.empty()) << cut;
    EXPECT_EQ(codes, Ext(0x5D)) << cut;
  }
}

}  // namespace
}  // namespace brimwold
