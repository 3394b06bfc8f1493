// Finding the next byte of a small set of control characters in a run of text, eight bytes at a
// time: display files and screen texts are long runs of printable characters.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace brimwold {

// A set of bytes below 32 (control characters).
class ControlSet {
 public:
  constexpr ControlSet(std::initializer_list<std::uint8_t> members) {
    for (std::uint8_t m : members) in_[m] = true;
  }
  // Every byte below 32.
  static constexpr ControlSet All() {
    ControlSet set({});
    for (std::size_t b = 0; b < 32; ++b) set.in_[b] = true;
    return set;
  }

  // The index of the first member in bytes[0, size), or `size`.
  std::size_t Find(const std::uint8_t* bytes, std::size_t size) const {
    constexpr std::uint64_t kLows = 0x2020202020202020ULL;  // 32 in every byte
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (;;) {
      while (i + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        // Non-zero exactly when some byte of the word is below 32.
        if (((word - kLows) & ~word & kHighs) != 0) break;
        i += 8;
      }
      // A word with a control character, or the last few bytes: one by one.
      for (std::size_t end = std::min(size, i + 8); i < end; ++i) {
        if (in_[bytes[i]]) return i;
      }
      if (i >= size) return size;
    }
  }

 private:
  std::array<bool, 256> in_{};
};

}  // namespace brimwold
