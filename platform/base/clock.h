// The one clock of a program: local date and time, and the blocking wait for input or time.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <utility>

namespace brimwold {

struct LocalTime {
  int year = 1980;  // four digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  int MinuteOfDay() const { return hour * 60 + minute; }
  int SecondOfDay() const { return MinuteOfDay() * 60 + second; }
  std::int32_t MillisecondOfDay() const { return SecondOfDay() * 1000 + millisecond; }
};

// The days of a month of the Gregorian calendar (February 29 in a leap year).
int DaysInMonth(int year, int month);

// The calendar fields of `parts` (as localtime_r or gmtime_r fill them in) and `millisecond`.
LocalTime LocalTimeOf(const std::tm& parts, int millisecond);

// Something a wait can end on: a descriptor to poll or, for a stand-in, the tick at which it
// will have something. BeforeWait runs just before the program blocks (the local screen draws
// its changes then).
class Waitable {
 public:
  virtual ~Waitable() = default;
  virtual int WaitDescriptor() const { return -1; }
  // A second descriptor whose input also ends the wait (the sysop's terminal was resized).
  virtual int WakeDescriptor() const { return -1; }
  virtual short WaitEvents() const;  // POLLIN by default
  virtual std::optional<std::int64_t> ReadyAtTick() const { return std::nullopt; }
  virtual void BeforeWait() {}
};

// Another source as it is, but with a different thing to do just before a wait (a wait for the
// caller's line draws the sysop's screen less often than a wait for a key does). The source's
// wake descriptor is not passed on: only the source's own before-wait step empties it, so what
// it signals (a resize) is taken when that step next runs.
class RehookedWaitable final : public Waitable {
 public:
  RehookedWaitable(Waitable& source, std::function<void()> beforeWait)
      : source_(source), beforeWait_(std::move(beforeWait)) {}
  int WaitDescriptor() const override { return source_.WaitDescriptor(); }
  int WakeDescriptor() const override { return -1; }
  short WaitEvents() const override { return source_.WaitEvents(); }
  std::optional<std::int64_t> ReadyAtTick() const override { return source_.ReadyAtTick(); }
  void BeforeWait() override { beforeWait_(); }

 private:
  Waitable& source_;
  std::function<void()> beforeWait_;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  // Milliseconds on a steady count that never goes back; waits are measured on it.
  virtual std::int64_t Tick() = 0;
  // Blocks until one of `sources` is ready or `ms` milliseconds have passed (0 only looks;
  // a negative time waits without limit). A signal may end the wait early.
  virtual void Wait(int ms, std::span<Waitable* const> sources) = 0;
  void Sleep(int ms) { Wait(ms, {}); }
};

// An every-N-ms rule on the clock's tick: Due once `everyMs` have passed since it last was (or
// the clock went back), and the first time when it starts without a last time.
class Interval {
 public:
  explicit Interval(std::int64_t everyMs, std::optional<std::int64_t> last = std::nullopt)
      : everyMs_(everyMs), last_(last) {}
  // True when due at `now`, which then counts as the last time.
  bool Due(std::int64_t now) {
    if (last_ && now - *last_ < everyMs_ && now >= *last_) return false;
    last_ = now;
    return true;
  }
  std::int64_t SinceLast(std::int64_t now) const { return now - last_.value_or(now); }
  std::int64_t EveryMs() const { return everyMs_; }

 private:
  std::int64_t everyMs_;
  std::optional<std::int64_t> last_;
};

// The machine's clock: local time from the system, waits in poll(2).
class SystemClock final : public Clock {
 public:
  LocalTime Now() override;
  std::int64_t Tick() override;
  void Wait(int ms, std::span<Waitable* const> sources) override;
};

}  // namespace brimwold
