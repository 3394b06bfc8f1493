/*
 * Simulates both ends of a serial line in memory, with everything timed by the clock's tick.
 * Scripted input waits in a queue sorted by tick, while carrier, CTS and write room are timelines
 * whose due changes are applied when they are looked at. The two waiters report the next tick at
 * which reading or writing could go on, which tells the fake clock how far to jump.
 */
#include "tests/support/fake_serial_line.h"

#include <algorithm>
#include <cstring>

namespace brimwold::testing {

template <class T>
void FakeSerialLine::Timeline<T>::Set(T value, std::int64_t tick) {
  // Inserting after equal ticks keeps the order of the calls, so of two changes for the same tick
  // the later call wins.
  auto at = std::upper_bound(pending_.begin(), pending_.end(), tick,
                             [](std::int64_t t, const Scheduled<T>& s) { return t < s.tick; });
  pending_.insert(at, Scheduled<T>{tick, value});
}

template <class T>
T& FakeSerialLine::Timeline<T>::At(std::int64_t tick) {
  while (!pending_.empty() && pending_.front().tick <= tick) {
    now_ = pending_.front().value;
    pending_.erase(pending_.begin());
  }
  return now_;
}

template <class T>
std::optional<std::int64_t> FakeSerialLine::Timeline<T>::NextChange() const {
  if (pending_.empty()) return std::nullopt;
  return pending_.front().tick;
}

FakeSerialLine::FakeSerialLine(Clock& clock) : clock_(clock) {}

std::size_t FakeSerialLine::Write(const std::uint8_t* data, std::size_t size) {
  // With room for 4, a write of 10 records and returns 4 and leaves 0; further writes take nothing
  // until a scheduled change gives room again.
  std::optional<std::size_t>& room = room_.At(clock_.Tick());
  std::size_t taken = room ? std::min(size, *room) : size;
  if (room) *room -= taken;
  sent_.append(reinterpret_cast<const char*>(data), taken);
  return taken;
}

std::size_t FakeSerialLine::Read(std::uint8_t* data, std::size_t size) {
  std::int64_t now = clock_.Tick();
  std::size_t given = 0;
  // One read may join several due pieces, and a piece larger than the buffer keeps its rest at the
  // front for the next read.
  while (given < size && !incoming_.empty() && incoming_.front().tick <= now) {
    std::string& bytes = incoming_.front().bytes;
    std::size_t n = std::min(size - given, bytes.size());
    std::memcpy(data + given, bytes.data(), n);
    given += n;
    bytes.erase(0, n);
    if (bytes.empty()) incoming_.pop_front();
  }
  return given;
}

bool FakeSerialLine::Carrier() { return carrier_.At(clock_.Tick()); }

bool FakeSerialLine::Cts() { return cts_.At(clock_.Tick()); }

void FakeSerialLine::SetDtr(bool high) {
  controls_.push_back({'D', high, clock_.Tick()});
  // The control change is recorded first, then the carrier drops at the same tick, as on a modem
  // that hangs up.
  if (!high && hangUpOnDtrLow) SetCarrier(false, clock_.Tick());
}

void FakeSerialLine::SetRts(bool high) { controls_.push_back({'R', high, clock_.Tick()}); }

void FakeSerialLine::Type(std::string_view bytes, std::int64_t atTick) {
  if (bytes.empty()) return;
  auto at = std::upper_bound(incoming_.begin(), incoming_.end(), atTick,
                             [](std::int64_t t, const Incoming& in) { return t < in.tick; });
  incoming_.insert(at, Incoming{atTick, std::string(bytes)});
}

void FakeSerialLine::SetCarrier(bool present, std::int64_t atTick) { carrier_.Set(present, atTick); }

void FakeSerialLine::SetCts(bool present, std::int64_t atTick) { cts_.Set(present, atTick); }

void FakeSerialLine::SetWriteRoom(std::optional<std::size_t> room, std::int64_t atTick) {
  room_.Set(room, atTick);
}

std::size_t FakeSerialLine::PendingInput() const {
  std::size_t n = 0;
  for (const Incoming& in : incoming_) n += in.bytes.size();
  return n;
}

// Like a poll: ready now when bytes are due (or the carrier changes), else at the next such tick.
std::optional<std::int64_t> FakeSerialLine::ReadReadyAt() const {
  // Due changes are applied first, so that NextChange gives a future tick and not one already
  // past.
  carrier_.At(clock_.Tick());
  std::optional<std::int64_t> at = carrier_.NextChange();
  if (!incoming_.empty()) at = std::min(at.value_or(incoming_.front().tick), incoming_.front().tick);
  return at;
}

std::optional<std::int64_t> FakeSerialLine::WriteReadyAt() const {
  std::int64_t now = clock_.Tick();
  const std::optional<std::size_t>& room = room_.At(now);
  // A stalled line is ready at the next room change, or at no known time if none is scheduled.
  if (!room || *room > 0) return now;
  return room_.NextChange();
}

std::optional<std::int64_t> FakeSerialLine::Waiter::ReadyAtTick() const {
  return forWriting_ ? line_.WriteReadyAt() : line_.ReadReadyAt();
}

}  // namespace brimwold::testing
