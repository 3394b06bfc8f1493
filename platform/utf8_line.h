// The caller's line for a UTF-8 terminal: the PC character set goes out as UTF-8 and what the
// caller types comes back in the PC character set.
#pragma once

#include <memory>

#include "platform/cp437.h"
#include "platform/translating_line.h"

namespace brimwold {

class Utf8Line final : public TranslatingLine {
 public:
  explicit Utf8Line(std::unique_ptr<SerialLine> inner) : TranslatingLine(std::move(inner)) {}

 protected:
  // Control characters and escape sequences (all below 128) go as they are, so the caller's
  // terminal still acts on them; every byte from 128 up becomes its glyph.
  void Encode(std::uint8_t byte, std::string& wire) override;
  // A character the PC set lacks arrives as "?"; a malformed sequence is line noise and gives
  // nothing.
  void Decode(std::uint8_t byte, std::string& out) override;

 private:
  Utf8Decoder decoder_;
  std::u32string decoded_;
};

}  // namespace brimwold
