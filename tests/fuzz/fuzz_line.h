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

// Offers the input's bytes to `line` as the send ring does (what the line did not take is
// offered again, first), `wire` taking up to `maxRoom - 1` bytes a write, and then the rest
// with room to spare. What the line took, in order: what the far end must make of the wire.
template <class Line>
std::string WriteAsTheSendRingDoes(Line& line, MemoryLine& wire, InputBytes& in, int maxRoom) {
  std::string queued, meant;
  auto offer = [&] {
    std::size_t taken =
        line.Write(reinterpret_cast<const std::uint8_t*>(queued.data()), queued.size());
    FUZZ_CHECK(taken <= queued.size());
    meant += queued.substr(0, taken);
    queued.erase(0, taken);
    return taken;
  };
  while (!in.Empty()) {
    queued += in.Take(1 + in.Next() % 64);
    wire.room = in.Next() % maxRoom;
    offer();
  }
  wire.room = -1;
  while (!queued.empty()) FUZZ_CHECK(offer() > 0);
  return meant;
}

// Everything `decoder` reads, until it has given nothing four times over.
template <class Line>
std::string ReadAll(Line& decoder) {
  std::string got;
  std::uint8_t buffer[256];
  for (int idle = 0; idle < 4;) {
    std::size_t n = decoder.Read(buffer, sizeof buffer);
    got.append(reinterpret_cast<char*>(buffer), n);
    idle = n == 0 ? idle + 1 : 0;
  }
  return got;
}

}  // namespace brimwold::fuzz
