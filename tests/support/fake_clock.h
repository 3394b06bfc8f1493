// A clock that only moves when the program waits: a wait jumps straight to the moment the first
// stand-in source has something, or to the end of the wait, so minutes pass in microseconds.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/base/clock.h"

namespace brimwold::testing {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(LocalTime start = {2026, 12, 22, 10, 0, 0, 0});

  LocalTime Now() override;
  std::int64_t Tick() override { return tick_; }
  void Wait(int ms, std::span<Waitable* const> sources) override;

  void Advance(std::int64_t ms) { tick_ += ms; }
  void Set(LocalTime t);  // the date and time from now on
  std::int64_t WaitedMs() const { return waited_; }
  // Called after every wait, with the tick reached; tests use it to act at a given moment.
  std::function<void(std::int64_t)> onWait;

 private:
  std::int64_t startEpochMs_ = 0;  // the start as milliseconds of a calendar counted in UTC
  std::int64_t tick_ = 0;
  std::int64_t waited_ = 0;
};

}  // namespace brimwold::testing
