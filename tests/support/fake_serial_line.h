// An in-process caller's line: what the door sent is recorded, what the caller types is
// scripted (optionally due at a tick of the clock), and the carrier, CTS and the room the
// "modem" has for output can be switched now or at a given tick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/clock.h"
#include "platform/line/serial_line.h"

namespace brimwold::testing {

struct ControlChange {
  char signal;  // 'D' for DTR, 'R' for RTS
  bool high;
  std::int64_t tick;
  bool operator==(const ControlChange&) const = default;
};

class FakeSerialLine final : public SerialLine {
 public:
  explicit FakeSerialLine(Clock& clock);

  std::size_t Write(const std::uint8_t* data, std::size_t size) override;
  std::size_t Read(std::uint8_t* data, std::size_t size) override;
  bool Carrier() override;
  bool Cts() override;
  void SetDtr(bool high) override;
  void SetRts(bool high) override;
  Waitable& ReadWaiter() override { return readWaiter_; }
  Waitable& WriteWaiter() override { return writeWaiter_; }
  void Restore() override { ++restores_; }
  bool NetworkConnection() const override { return network; }

  // The caller types `bytes`, readable from `atTick` on (at once by default).
  void Type(std::string_view bytes, std::int64_t atTick = 0);
  void SetCarrier(bool present, std::int64_t atTick = 0);
  void SetCts(bool present, std::int64_t atTick = 0);
  // How many more bytes the modem takes before it stalls (nullopt: no limit), from `atTick` on.
  void SetWriteRoom(std::optional<std::size_t> room, std::int64_t atTick = 0);
  // A modem drops the carrier when DTR goes low (on by default).
  bool hangUpOnDtrLow = true;
  bool network = false;  // a TCP connection: the door speaks telnet on it

  const std::string& Sent() const { return sent_; }
  void ClearSent() { sent_.clear(); }
  const std::vector<ControlChange>& Controls() const { return controls_; }
  std::size_t PendingInput() const;  // scripted bytes not yet read, due or not
  int Restores() const { return restores_; }

 private:
  struct Incoming {
    std::int64_t tick;
    std::string bytes;
  };
  template <class T>
  struct Scheduled {
    std::int64_t tick;
    T value;
  };
  // A value that changes at the ticks of its schedule.
  template <class T>
  class Timeline {
   public:
    explicit Timeline(T initial) : now_(initial) {}
    void Set(T value, std::int64_t tick);
    T& At(std::int64_t tick);  // applies every change due by `tick`
    std::optional<std::int64_t> NextChange() const;

   private:
    T now_;
    std::vector<Scheduled<T>> pending_;  // in tick order
  };

  class Waiter final : public Waitable {
   public:
    Waiter(FakeSerialLine& line, bool forWriting) : line_(line), forWriting_(forWriting) {}
    std::optional<std::int64_t> ReadyAtTick() const override;

   private:
    FakeSerialLine& line_;
    bool forWriting_;
  };

  std::optional<std::int64_t> ReadReadyAt() const;
  std::optional<std::int64_t> WriteReadyAt() const;

  Clock& clock_;
  std::string sent_;
  std::deque<Incoming> incoming_;
  mutable Timeline<bool> carrier_{true};
  mutable Timeline<bool> cts_{true};
  mutable Timeline<std::optional<std::size_t>> room_{std::nullopt};
  std::vector<ControlChange> controls_;
  int restores_ = 0;
  Waiter readWaiter_{*this, false};
  Waiter writeWaiter_{*this, true};
};

}  // namespace brimwold::testing
