/*
 * Turns terminal bytes into key codes through two queues: bytes gather in pending_ until
 * DecodeKeys consumes them, and the codes wait in codes_ for ReadKey. New input is taken only when
 * codes_ is empty. After the terminal closes, ReadKey hands out the codes still queued and then
 * returns 0.
 */
#include "platform/console/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/console/key_decoder.h"

namespace brimwold {

TerminalKeyboard::TerminalKeyboard(int inputFd, bool utf8) : fd_(inputFd), utf8_(utf8) {
  waiter_.fd = inputFd;
}

bool TerminalKeyboard::InputWithin(int ms) {
  pollfd p{fd_, POLLIN, 0};
  int n;
  do {
    n = ::poll(&p, 1, ms);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

void TerminalKeyboard::WaitForInputOrWake() {
  pollfd p[2] = {{fd_, POLLIN, 0}, {waiter_.wakeFd, POLLIN, 0}};
  while (::poll(p, waiter_.wakeFd >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {
  }
}

bool TerminalKeyboard::ReadAvailable() {
  bool got = false;
  while (!closed_ && InputWithin(0)) {
    char buffer[256];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      pending_.append(buffer, static_cast<std::size_t>(n));
      got = true;
      // A short read means the input is drained for now; a full buffer may have more behind it.
      if (static_cast<std::size_t>(n) < sizeof buffer) break;
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      break;
    } else {
      // Readable yet nothing to read: the terminal has hung up.
      closed_ = true;
      waiter_.fd = -1;
    }
  }
  return got;
}

void TerminalKeyboard::TakeInput() {
  ReadAvailable();
  std::vector<int> codes;
  pending_.erase(0, DecodeKeys(pending_, closed_, codes, utf8_));
  // A sequence cut short: its rest follows at once from a terminal, a lone ESC does not.
  while (!pending_.empty()) {
    bool more = InputWithin(kEscapeWaitMs) && ReadAvailable();
    // The loop ends only when pending_ is empty, so DecodeKeys must consume everything left once
    // its second argument is true.
    pending_.erase(0, DecodeKeys(pending_, !more || closed_, codes, utf8_));
  }
  codes_.insert(codes_.end(), codes.begin(), codes.end());
}

bool TerminalKeyboard::KeyWaiting() {
  if (codes_.empty()) TakeInput();
  return !codes_.empty();
}

int TerminalKeyboard::ReadKey() {
  while (codes_.empty() && !closed_) {
    // This runs on every pass: a resize wakes the poll without bringing a key, and the next pass
    // redraws before blocking again.
    waiter_.BeforeWait();
    WaitForInputOrWake();
    TakeInput();
  }
  if (codes_.empty()) return 0;
  int code = codes_.front();
  codes_.pop_front();
  return code;
}

Waitable* TerminalKeyboard::KeyWaiter() { return closed_ ? nullptr : &waiter_; }

}  // namespace brimwold
