// Field types of fixed record layouts as they are held in memory and written to files: a record
// built of these is a plain array of bytes with no gaps, read and written whole, so every byte a
// program does not change is carried exactly as it was read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace brimwold {

// A length byte followed by room for N characters; bytes behind the length mean nothing and are
// left as they are when the text changes.
template <std::size_t N>
struct PascalText {
  static_assert(N >= 1 && N <= 255);
  static constexpr std::size_t kMax = N;
  std::uint8_t bytes[N + 1];

  std::size_t Length() const { return std::min<std::size_t>(bytes[0], N); }
  bool Empty() const { return Length() == 0; }
  std::string Get() const {
    return std::string(reinterpret_cast<const char*>(bytes + 1), Length());
  }
  void Set(std::string_view text) {
    std::size_t n = std::min(text.size(), N);
    bytes[0] = static_cast<std::uint8_t>(n);
    if (n > 0) std::memcpy(bytes + 1, text.data(), n);
  }
  void SetLength(std::size_t n) { bytes[0] = static_cast<std::uint8_t>(std::min(n, N)); }
};

// A fixed-width text without a length byte, padded with blanks (PCBoard's records).
template <std::size_t N>
struct BlankText {
  char chars[N];

  std::string Get() const { return std::string(chars, N); }  // all N characters as stored
  std::string Trimmed() const {                               // without the trailing blanks
    std::size_t n = N;
    while (n > 0 && chars[n - 1] == ' ') --n;
    return std::string(chars, n);
  }
  void Set(std::string_view text) {
    std::size_t n = std::min(text.size(), N);
    std::memcpy(chars, text.data(), n);
    std::memset(chars + n, ' ', N - n);
  }
};

// A two-character flag: "-1" is on, " 0" is off; any value that begins with '-' counts as on.
struct FlagText {
  char chars[2];

  bool On() const { return chars[0] == '-'; }
  void Set(bool on) {
    chars[0] = on ? '-' : ' ';
    chars[1] = on ? '1' : '0';
  }
  void Toggle() { Set(!On()); }
  std::string Get() const { return std::string(chars, 2); }
};

struct Int16Le {
  std::uint8_t bytes[2];

  std::int16_t Get() const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
  }
  void Set(int value) {
    auto v = static_cast<std::uint16_t>(value);
    bytes[0] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(v >> 8);
  }
};

struct Int32Le {
  std::uint8_t bytes[4];

  std::int32_t Get() const {
    std::uint32_t v = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                      (static_cast<std::uint32_t>(bytes[3]) << 24);
    return static_cast<std::int32_t>(v);
  }
  void Set(std::int64_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
  }
};

// An 8-byte real in Microsoft Binary Format, carried as stored: exponent in the last byte (biased
// by 128, 0 meaning zero), sign in the top bit of the seventh, mantissa below it with its leading
// 1 left out.
struct MbfReal8 {
  std::uint8_t bytes[8];
};

// A record is any standard-layout aggregate of the types above and plain bytes.
template <class Record>
concept FixedRecord = std::is_trivially_copyable_v<Record> && std::is_standard_layout_v<Record> &&
                      alignof(Record) == 1;

template <FixedRecord Record>
Record RecordFromBytes(std::span<const std::uint8_t> data) {
  Record r{};
  std::memcpy(&r, data.data(), std::min(sizeof(Record), data.size()));
  return r;
}

template <FixedRecord Record>
std::span<const std::uint8_t, sizeof(Record)> RecordBytes(const Record& r) {
  return std::span<const std::uint8_t, sizeof(Record)>(
      reinterpret_cast<const std::uint8_t*>(&r), sizeof(Record));
}

}  // namespace brimwold
