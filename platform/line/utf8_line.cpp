/*
 * Translates one byte at a time in each direction, keeping an unfinished incoming sequence in the
 * decoder between calls.
 */
#include "platform/line/utf8_line.h"

namespace brimwold {

void Utf8Line::Encode(std::uint8_t byte, std::string& wire) {
  if (byte < 0x80 || !on_) {
    wire.push_back(static_cast<char>(byte));
  } else {
    AppendCp437Glyph(wire, byte);
  }
}

void Utf8Line::Decode(std::uint8_t byte, std::string& out) {
  if (!on_) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  decoded_.clear();
  // An e-acute arriving as C3 A9 gives nothing at C3 and 82 hex at A9.
  decoder_.Feed(byte, decoded_);
  for (char32_t cp : decoded_) {
    if (cp == Utf8Decoder::kReplacement) continue;
    std::optional<std::uint8_t> ch = Cp437FromCodePoint(cp);
    out.push_back(static_cast<char>(ch ? *ch : '?'));
  }
}

}  // namespace brimwold
