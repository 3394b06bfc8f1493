/*
 * Reads the system's clocks and blocks in poll. Now follows the wall clock, which jumps when
 * someone sets it; Tick reads the monotonic clock, so a wait measured on it keeps its length.
 */
#include "platform/base/clock.h"

#include <poll.h>
#include <sys/time.h>
#include <time.h>

#include <vector>

namespace brimwold {

// The month must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

short Waitable::WaitEvents() const { return POLLIN; }

// A tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
LocalTime LocalTimeOf(const std::tm& parts, int millisecond) {
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  t.millisecond = millisecond;
  return t;
}

LocalTime SystemClock::Now() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  tm parts;
  time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &parts);
  return LocalTimeOf(parts, static_cast<int>(tv.tv_usec / 1000));
}

std::int64_t SystemClock::Tick() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A source with no descriptor adds nothing to the poll, and ReadyAtTick is not consulted here.
void SystemClock::Wait(int ms, std::span<Waitable* const> sources) {
  std::vector<pollfd> fds;
  fds.reserve(sources.size());
  for (Waitable* w : sources) {
    w->BeforeWait();
    if (int fd = w->WaitDescriptor(); fd >= 0) fds.push_back({fd, w->WaitEvents(), 0});
    if (int fd = w->WakeDescriptor(); fd >= 0) fds.push_back({fd, POLLIN, 0});
  }
  // EINTR ends the wait: the callers look at their signal flags and the time again.
  poll(fds.data(), fds.size(), ms);
}

}  // namespace brimwold
