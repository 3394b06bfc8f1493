/*
 * Keeps one millisecond counter and derives the calendar time from it by adding a start value, so
 * waits move both together.
 */
#include "tests/support/fake_clock.h"

#include <time.h>

#include <algorithm>
#include <stdexcept>

namespace brimwold::testing {
namespace {

// Counted as UTC, and read back so in Now, which keeps the machine's time zone and daylight saving
// out.
std::int64_t ToEpochMs(const LocalTime& t) {
  tm parts{};
  parts.tm_year = t.year - 1900;
  parts.tm_mon = t.month - 1;
  parts.tm_mday = t.day;
  parts.tm_hour = t.hour;
  parts.tm_min = t.minute;
  parts.tm_sec = t.second;
  return static_cast<std::int64_t>(timegm(&parts)) * 1000 + t.millisecond;
}

}  // namespace

FakeClock::FakeClock(LocalTime start) { Set(start); }

// Taking off the tick changes the date without moving the counter, so ticks already scheduled stay
// valid.
void FakeClock::Set(LocalTime t) { startEpochMs_ = ToEpochMs(t) - tick_; }

LocalTime FakeClock::Now() {
  std::int64_t ms = startEpochMs_ + tick_;
  time_t seconds = static_cast<time_t>(ms / 1000);
  tm parts;
  gmtime_r(&seconds, &parts);
  return LocalTimeOf(parts, static_cast<int>(ms % 1000));
}

void FakeClock::Wait(int ms, std::span<Waitable* const> sources) {
  std::int64_t target = ms < 0 ? INT64_MAX : tick_ + ms;
  for (Waitable* w : sources) {
    w->BeforeWait();
    // A source already overdue counts as ready now, so the clock does not run backwards.
    if (auto at = w->ReadyAtTick()) target = std::min(target, std::max(*at, tick_));
  }
  if (target == INT64_MAX) throw std::logic_error("FakeClock: a wait without end and no input");
  waited_ += target - tick_;
  tick_ = target;
  if (onWait) onWait(tick_);
}

}  // namespace brimwold::testing
