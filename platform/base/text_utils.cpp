/*
 * Turns numbers, dates and strings into the fixed shapes that records and screens need, working
 * byte by byte and without the locale. Apart from the in-place upper-casing, each helper leaves
 * its input alone and returns a new value. Date and time texts are joined from two-digit pieces,
 * and both ways of cleaning a text rest on one test for control bytes.
 */
#include "platform/base/text_utils.h"

#include <algorithm>

#include "platform/base/control_bytes.h"

namespace brimwold {
namespace {

std::string TwoDigits(int n) {
  // Keeps the last two digits: the year 2024 comes in as 124 and gives "24"; -1 becomes 99.
  n %= 100;
  if (n < 0) n += 100;
  return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

std::string IntToText(std::int64_t n) {
  std::string text = std::to_string(n);
  // The sign takes one of the 8 places: -12345678 gives "-1234567".
  if (text.size() > 8) text.resize(8);
  return text;
}

std::int16_t TextToInt(std::string_view text) {
  std::uint16_t value = 0;
  for (char c : text) {
    // The cast wraps at 16 bits on each digit, so "70000" gives 4464 and "40000" gives -25536. A
    // minus sign is skipped like any other character: "-5" gives 5.
    if (c >= '0' && c <= '9') value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
  }
  return static_cast<std::int16_t>(value);
}

std::string DateText(const LocalTime& t) {
  return TwoDigits(t.month) + "-" + TwoDigits(t.day) + "-" + TwoDigits(t.year - 1900);
}

std::string TimeText(const LocalTime& t) { return TwoDigits(t.hour) + ":" + TwoDigits(t.minute); }

std::string DateStamp(const LocalTime& t) {
  return TwoDigits(t.year - 1900) + TwoDigits(t.month) + TwoDigits(t.day);
}

void UpperCase(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

std::string TrimRight(std::string_view text) {
  // The unsigned comparison below keeps characters from 128 up, which a signed char would make
  // negative and so trim as blanks.
  std::size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
  return std::string(text.substr(0, n));
}

std::string TrimLeft(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  return std::string(text.substr(i));
}

std::string PadCut(std::string_view text, std::size_t n) {
  // A width above 80 is taken as 80.
  n = std::min<std::size_t>(n, 80);
  std::string out(text.substr(0, std::min(text.size(), n)));
  out.resize(n, ' ');
  return out;
}

std::string PadLeft(std::string_view text, std::size_t n) {
  // Sizes are unsigned, so the comparison must come before the subtraction; a longer text gets 0
  // blanks.
  std::string out(n > text.size() ? n - text.size() : 0, ' ');
  return out.append(text);
}

std::string PadRight(std::string_view text, std::size_t n) {
  std::string out(text);
  if (out.size() < n) out.resize(n, ' ');
  return out;
}

std::string CommasToBlanks(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), ',', ' ');
  return out;
}

std::string UpperText(std::string_view text) {
  std::string out(text.substr(0, std::min<std::size_t>(text.size(), 60)));
  UpperCase(out);
  return out;
}

bool IsControlByte(unsigned char c) { return c < 32 || c == kRubout || (c >= 128 && c < 160); }

std::string WithoutControlBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!IsControlByte(static_cast<unsigned char>(c))) out.push_back(c);
  }
  return out;
}

std::string NameFromOutside(std::string_view text) {
  // Control bytes go first: in "Bob " followed by DEL, trimming would stop at the DEL and leave
  // the blank behind.
  return TrimLeft(TrimRight(WithoutControlBytes(text)));
}

std::string ControlBytesShown(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (IsControlByte(static_cast<unsigned char>(c))) c = '?';
  }
  return out;
}

std::string Centre(std::string_view text, std::size_t width) {
  std::string_view cut = text.substr(0, std::min(text.size(), width));
  // Cutting first keeps the unsigned subtraction from wrapping. Ten characters in a width of 79
  // get 34 blanks.
  return std::string((width - cut.size()) / 2, ' ') + std::string(cut);
}

}  // namespace brimwold
