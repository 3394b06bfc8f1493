// The PC character set (code page 437) on a UTF-8 terminal. Texts stay CP437 bytes everywhere;
// only what is drawn for the sysop is translated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brimwold {

// The Unicode character of a screen cell's glyph; the control range has glyphs too (1 is a
// smiley, 24 and 25 arrows). 0 is a blank.
char32_t Cp437CodePoint(std::uint8_t ch);
// Appends the glyph of `ch` in UTF-8.
void AppendCp437Glyph(std::string& out, std::uint8_t ch);
// Teletype text for a terminal that interprets it: control characters and escape sequences
// (all ASCII) pass unchanged, every byte from 128 up becomes its UTF-8 glyph.
std::string TeletypeText(std::string_view bytes);
// PC text for readers that take UTF-8 (a web page, a data file for scripts): ASCII as itself,
// every byte from 128 up as its Unicode character ("\x82" is "é"), and the control bytes
// (below 32, DEL) as "?", as the door shows them, so no reader is steered by them.
std::string Utf8FromCp437(std::string_view bytes);
// PC text for a terminal or a pipe of the locale: with a UTF-8 locale as Utf8FromCp437 gives it;
// otherwise the PC bytes as they are, every control byte (the range 128-159 of 8-bit terminals
// included) a "?". Either way one character a byte, so the columns stay.
std::string TextForLocale(std::string_view bytes, bool utf8);

// The PC character of a Unicode character typed or received: ASCII as itself, the characters of
// the upper half (accented letters, box drawing, shades) as their byte. The glyphs of the control
// range are not taken back, since a control byte typed is a key, not a character. Nullopt when
// the PC set has no such character.
std::optional<std::uint8_t> Cp437FromCodePoint(char32_t cp);

// UTF-8 text (typed on a UTF-8 terminal) in the PC character set: every character its byte,
// `unknown` for one the set has no form for and for bytes that are no UTF-8.
std::string Cp437FromUtf8(std::string_view text, char unknown = '?');

// Turns a stream of UTF-8 bytes into Unicode characters, a byte at a time, so that a character
// split between two reads is still whole. A malformed sequence gives U+FFFD; a byte that breaks
// off a sequence starts afresh, so no good character is lost behind a bad one.
class Utf8Decoder {
 public:
  static constexpr char32_t kReplacement = 0xFFFD;

  // Appends what the byte completes: nothing, one character, or two (a broken-off sequence's
  // replacement and the byte itself).
  void Feed(std::uint8_t byte, std::u32string& out);
  bool Pending() const { return needed_ > 0; }

 private:
  char32_t partial_ = 0;
  int needed_ = 0;     // continuation bytes still to come
  char32_t minimum_ = 0;  // the smallest value the sequence's length may encode
};

}  // namespace brimwold
