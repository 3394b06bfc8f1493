// The answers of the line-mode programs: whole lines typed in the terminal's normal mode (its own
// line editing works) or piped in.
#pragma once

#include <iosfwd>
#include <string>

namespace brimwold {

class LineInput {
 public:
  // `utf8`: the terminal types UTF-8 (the locale says so, as it does for the output).
  LineInput(std::istream& in, bool utf8) : in_(in), utf8_(utf8) {}

  // A line of text as the programs store it, in the PC character set: on a UTF-8 terminal
  // "Café" comes as "Caf" and byte 130; a character the set has no form for becomes "?".
  // Without its line end (LF or CR LF), at most 255 characters; empty when no line is left.
  std::string ReadText();
  // A Linux file name, its bytes as typed.
  std::string ReadName();

 private:
  std::string ReadBytes();

  std::istream& in_;
  bool utf8_;
};

}  // namespace brimwold
