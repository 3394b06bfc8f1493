// The caller's line for a UTF-8 terminal: the PC character set goes out as UTF-8 and what the
// caller types comes back in the PC character set.
#pragma once

#include <memory>

#include "platform/base/cp437.h"
#include "platform/line/translating_line.h"

namespace brimwold {

class Utf8Line final : public TranslatingLine {
 public:
  // Off, the line carries the bytes as they are until it is switched on: the door asks the
  // caller's terminal first whether it is UTF-8.
  explicit Utf8Line(std::unique_ptr<SerialLine> inner, bool on = true)
      : TranslatingLine(std::move(inner)), on_(on) {}

  // Only between two bytes: nothing sent may be waiting in part.
  void SetOn(bool on) {
    on_ = on;
    decoder_ = Utf8Decoder{};
  }
  bool On() const { return on_; }

 protected:
  // Control characters and escape sequences (all below 128) go as they are, so the caller's
  // terminal still acts on them; every byte from 128 up becomes its glyph.
  void Encode(std::uint8_t byte, std::string& wire) override;
  // A character the PC set lacks arrives as "?"; a malformed sequence is line noise and gives
  // nothing.
  void Decode(std::uint8_t byte, std::string& out) override;

 private:
  bool on_;
  Utf8Decoder decoder_;
  std::u32string decoded_;
};

}  // namespace brimwold
