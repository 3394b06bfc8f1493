// The text helpers every program shares.
#include <gtest/gtest.h>

#include "platform/base/text_utils.h"

namespace brimwold {
namespace {

TEST(TextUtils, NumbersToTextAndBack) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-45), "-45");
  EXPECT_EQ(IntToText(123456789), "12345678");  // at most 8 characters
  // Characters that are not digits are skipped, the minus sign included, and the number left wraps
  // to 16 signed bits: "-5" gives 5, "a1b2c3" gives 123, and 99999 gives 99999 - 131072 = -31073.
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"", 0},       {"abc", 0},       {"007", 7},        {" 3", 3},
               {"1,000", 1000}, {"-5", 5},      {"a1b2c3", 123},   {"32767", 32767},
               {"32768", -32768}, {"65536", 0}, {"99999", -31073}};
  for (const Case& c : cases) EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
}

TEST(TextUtils, DatesAndTimesAreTwoDigitFields) {
  LocalTime t{2026, 3, 7, 9, 5, 0, 0};
  EXPECT_EQ(DateText(t), "03-07-26");
  EXPECT_EQ(TimeText(t), "09:05");
  EXPECT_EQ(DateStamp(t), "260307");
  EXPECT_EQ(DateStamp(LocalTime{1999, 12, 31, 23, 59, 0, 0}), "991231");
  EXPECT_EQ(DateStamp(LocalTime{2000, 1, 1, 0, 0, 0, 0}), "000101");  // year - 1900 = 100
}

TEST(TextUtils, CaseTrimAndWidth) {
  std::string text = "Abc-xyz \x82";
  UpperCase(text);
  // Only ASCII letters change: \x82 stays, although it is a small e acute in CP437.
  EXPECT_EQ(text, "ABC-XYZ \x82");
  EXPECT_EQ(TrimRight("  a b \t\r\n "), "  a b");
  EXPECT_EQ(TrimLeft(" \t a b "), "a b ");
  EXPECT_EQ(PadCut("abc", 5), "abc  ");
  EXPECT_EQ(PadCut("abcdef", 4), "abcd");
  // A width above 80 is cut to 80, so asking for 100 gives 80 characters.
  EXPECT_EQ(PadCut("x", 100).size(), 80u);
  EXPECT_EQ(PadLeft("42", 6), "    42");
  EXPECT_EQ(PadRight("AL", 4), "AL  ");
  EXPECT_EQ(PadLeft("1234567", 6), "1234567");  // a longer text is kept whole
  EXPECT_EQ(PadRight("ABCDE", 4), "ABCDE");
  EXPECT_EQ(UpperText(std::string(70, 'q')), std::string(60, 'Q'));
  // Only the left side is padded, by half the spare width rounded down: (9 - 3) / 2 = 3 blanks
  // here, and 5 / 2 = 2 for the next text.
  EXPECT_EQ(Centre("abc", 9), "   abc");
  EXPECT_EQ(Centre("abcd", 9), "  abcd");
  EXPECT_EQ(Centre(std::string(100, 'x')), std::string(79, 'x'));
}

TEST(TextUtils, ControlBytesAreTakenOutOfNamesAndShownAsQuestionMarks) {
  for (int c = 0; c < 256; ++c) {
    bool control = c < 32 || c == 127 || (c >= 128 && c <= 159);
    EXPECT_EQ(IsControlByte(static_cast<unsigned char>(c)), control) << c;
  }
  using namespace std::string_literals;
  // The s suffix keeps the NUL inside the text; as a plain literal it would end after the "D".
  const std::string nasty = "\x1b]0;owned\x07\x1b[2J Jane\x7f\x9b\x85 D\x00oe \xe1\xa0\xff"s;
  EXPECT_EQ(WithoutControlBytes(nasty), "]0;owned[2J Jane Doe \xe1\xa0\xff");
  // Control bytes must go before the blanks are trimmed, or the blanks between \x01, \x1b and the
  // name would stay in front of it.
  EXPECT_EQ(NameFromOutside("\x01 \x1b Jane Doe\t\x9b "), "Jane Doe");
  EXPECT_EQ(NameFromOutside("\x1b\x07\x7f\x9b"), "");
  EXPECT_EQ(ControlBytesShown(nasty), "?]0;owned??[2J Jane??? D?oe \xe1\xa0\xff");
}

}  // namespace
}  // namespace brimwold
