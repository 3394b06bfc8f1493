// What the harnesses share: a check that stops the run where an invariant fails, and a caller's
// line in memory whose room for output the input decides, so partial writes are probed too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/line/serial_line.h"

#define FUZZ_CHECK(condition) \
  do {                        \
    if (!(condition)) std::abort(); \
  } while (false)

namespace brimwold::fuzz {

// Bytes of the fuzzer's input taken one by one; zeros once they are used up.
class InputBytes {
 public:
  InputBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Take(std::size_t n) {
    n = std::min(n, size_ - at_);
    std::string out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }
  bool Empty() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

class NeverReady final : public Waitable {};

// The wire: what the far end sent waits in `incoming`, what the line wrote lands in `sent`,
// and each write takes at most `room` bytes (unlimited when negative).
class MemoryLine final : public SerialLine {
 public:
  std::size_t Write(const std::uint8_t* data, std::size_t size) override {
    std::size_t n = room < 0 ? size : std::min(size, static_cast<std::size_t>(room));
    sent.append(reinterpret_cast<const char*>(data), n);
    return n;
  }
  std::size_t Read(std::uint8_t* data, std::size_t size) override {
    std::size_t n = std::min(size, incoming.size());
    incoming.copy(reinterpret_cast<char*>(data), n);
    incoming.erase(0, n);
    return n;
  }
  bool Carrier() override { return true; }
  bool Cts() override { return true; }
  void SetDtr(bool) override {}
  void SetRts(bool) override {}
  Waitable& ReadWaiter() override { return never_; }
  Waitable& WriteWaiter() override { return never_; }

  std::string incoming;
  std::string sent;
  long room = -1;

 private:
  NeverReady never_;
};

}  // namespace brimwold::fuzz
