// The size of the sysop's terminal, and its resizing (SIGWINCH) as a descriptor that turns
// readable, so that a wait blocked in poll wakes to draw the screen anew.
#pragma once

#include <signal.h>

#include <memory>

namespace brimwold {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
  bool operator==(const TerminalSize&) const = default;
};

// The size the terminal on `fd` reports; 80 x 25 when it reports none.
TerminalSize TerminalSizeOf(int fd);

class ResizeSignal {
 public:
  // Nullptr when the pipe cannot be made. One at a time: the handler writes to the one pipe.
  static std::unique_ptr<ResizeSignal> Install();
  ~ResizeSignal();  // the previous handler back, the pipe closed
  ResizeSignal(const ResizeSignal&) = delete;
  ResizeSignal& operator=(const ResizeSignal&) = delete;

  // Readable from a resize until the next Take.
  int WakeDescriptor() const { return readFd_; }
  // True when the terminal was resized since the last call; empties the pipe.
  bool Take();

 private:
  ResizeSignal(int readFd, int writeFd) : readFd_(readFd), writeFd_(writeFd) {}

  int readFd_;
  int writeFd_;
  struct sigaction previous_ {};
};

}  // namespace brimwold
