// The text helpers every program shares: number and date texts, case and trimming.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/clock.h"

namespace brimwold {

// Decimal without leading zeros or blanks, a minus sign for a negative value; at most 8
// characters (a longer number keeps its first 8).
std::string IntToText(std::int64_t n);

// Every decimal digit of the text, in order, read as one number; every other character is
// ignored, no digits give 0. The result keeps the low 16 bits as a signed value.
std::int16_t TextToInt(std::string_view text);

std::string DateText(const LocalTime& t);   // mm-dd-yy
std::string TimeText(const LocalTime& t);   // hh:mm, 24-hour
std::string DateStamp(const LocalTime& t);  // yymmdd

// Turns a-z into A-Z in place; every other character stays.
void UpperCase(std::string& text);
std::string TrimRight(std::string_view text);  // drops trailing characters at or below a blank
std::string TrimLeft(std::string_view text);   // drops leading ones
std::string PadCut(std::string_view text, std::size_t n);  // blanks added or cut to exactly n
// Blanks added on the left (a number's column) or on the right (a name's) until the text is n
// characters long; a longer text is kept whole.
std::string PadLeft(std::string_view text, std::size_t n);
std::string PadRight(std::string_view text, std::size_t n);

// Every comma a blank: how a question or an answer goes into the comma-separated new-question
// file, so its line keeps exactly two separating commas.
std::string CommasToBlanks(std::string_view text);

// a-z turned into A-Z, cut to 60 characters; how names, questions and answers are stored.
std::string UpperText(std::string_view text);

// The bytes that steer a terminal instead of showing a character: those below 32, DEL and the
// C1 range 128-159, which an 8-bit terminal takes as controls (CSI, OSC, ...).
bool IsControlByte(unsigned char c);
// Text from outside the door (a name a board passes) with every such byte taken out.
std::string WithoutControlBytes(std::string_view text);
// A name a board's file gives, as the door takes it: without control bytes, and without the
// blanks that leaves at either end.
std::string NameFromOutside(std::string_view text);
// A stored text as it is shown or written for others: every such byte a "?", so the width stays.
std::string ControlBytesShown(std::string_view text);

// Cut to `width`, then (width - length) div 2 blanks put in front; nothing added behind.
std::string Centre(std::string_view text, std::size_t width = 79);

}  // namespace brimwold
