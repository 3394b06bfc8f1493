// The PC character set (code page 437) on a UTF-8 terminal. Texts stay CP437 bytes everywhere;
// only what is drawn for the sysop is translated.
#pragma once

#include <cstdint>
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

}  // namespace brimwold
