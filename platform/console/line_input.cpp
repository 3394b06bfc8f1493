/*
 * Reads one line per call from the stream, strips its line end and limits its length, converting
 * only text, not file names.
 */
#include "platform/console/line_input.h"

#include <istream>

#include "platform/base/cp437.h"
#include "platform/dos/text_file.h"

namespace brimwold {

std::string LineInput::ReadBytes() {
  std::string line;
  std::getline(in_, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string LineInput::ReadText() {
  std::string line = utf8_ ? Cp437FromUtf8(ReadBytes()) : ReadBytes();
  // Cut after the conversion, so a two-byte "é" counts as one character.
  if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
  return line;
}

std::string LineInput::ReadName() {
  std::string line = ReadBytes();
  if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
  return line;
}

}  // namespace brimwold
