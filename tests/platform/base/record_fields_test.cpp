/*
 * Checks the fixed-size record fields that keep their values as raw bytes: length-prefixed text,
 * blank-padded text, two-character flags and little-endian integers.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/base/record_fields.h"

namespace brimwold {
namespace {

TEST(PascalText, KeepsTheBytesBehindTheLength) {
  PascalText<6> t;
  const std::uint8_t stored[7] = {6, '8', '0', '0', '1', '0', '1'};
  std::memcpy(t.bytes, stored, 7);
  EXPECT_EQ(t.Get(), "800101");
  t.Set("");
  EXPECT_TRUE(t.Empty());
  // Only the length byte and the first two characters are rewritten, so the third character of
  // "800101" survives in bytes[3].
  t.Set("12");
  EXPECT_EQ(t.Get(), "12");
  EXPECT_EQ(t.bytes[3], '0');  // behind the length, as it was
  t.Set("toolongtext");
  EXPECT_EQ(t.Get(), "toolon");
  t.bytes[0] = 200;  // a damaged length byte reads as the whole field
  EXPECT_EQ(t.Get().size(), 6u);
}

TEST(BlankText, PadsWithBlanks) {
  BlankText<5> t;
  t.Set("ab");
  EXPECT_EQ(t.Get(), "ab   ");
  EXPECT_EQ(t.Trimmed(), "ab");
  t.Set("abcdefg");
  EXPECT_EQ(t.Get(), "abcde");
}

TEST(FlagText, MinusMeansOn) {
  FlagText f;
  f.Set(true);
  EXPECT_EQ(f.Get(), "-1");
  f.Toggle();
  EXPECT_EQ(f.Get(), " 0");
  // The minus sign alone decides: "-0" is on although its digit is 0, and "x1" is off, so toggling
  // it gives "-1".
  std::memcpy(f.chars, "-0", 2);
  EXPECT_TRUE(f.On());
  std::memcpy(f.chars, "x1", 2);
  f.Toggle();
  EXPECT_EQ(f.Get(), "-1");
}

TEST(Numbers, AreLittleEndian) {
  Int16Le a;
  a.Set(-2);
  EXPECT_EQ(a.bytes[0], 0xFE);
  EXPECT_EQ(a.bytes[1], 0xFF);
  EXPECT_EQ(a.Get(), -2);
  a.Set(0x1234);
  EXPECT_EQ(a.bytes[0], 0x34);
  a.Set(40000);  // kept to 16 bits
  EXPECT_EQ(a.Get(), 40000 - 65536);
  Int32Le b;
  b.Set(2500);
  // 2500 is 0x09C4, stored lowest byte first as C4 09 00 00.
  EXPECT_EQ(b.bytes[0], 0xC4);
  EXPECT_EQ(b.bytes[1], 0x09);
  EXPECT_EQ(b.bytes[2], 0);
  b.Set(-1);
  EXPECT_EQ(b.Get(), -1);
  EXPECT_EQ(b.bytes[3], 0xFF);
}

}  // namespace
}  // namespace brimwold
