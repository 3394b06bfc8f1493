#include "platform/console/terminal_resize.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace brimwold {
namespace {

// The write end the handler reaches; -1 while no ResizeSignal exists.
volatile sig_atomic_t resizeWriteFd = -1;

void OnResize(int) {
  int saved = errno;
  if (int fd = resizeWriteFd; fd >= 0) {
    // A full pipe already says "resized"; the write end never blocks.
    ssize_t ignored = ::write(fd, "w", 1);
    (void)ignored;
  }
  errno = saved;
}

}  // namespace

TerminalSize TerminalSizeOf(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {size.ws_col, size.ws_row};
}

std::unique_ptr<ResizeSignal> ResizeSignal::Install() {
  int fds[2];
  // Close-on-exec: the sysop's shell must not inherit the pipe.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  std::unique_ptr<ResizeSignal> resize(new ResizeSignal(fds[0], fds[1]));
  resizeWriteFd = fds[1];
  struct sigaction action {};
  action.sa_handler = OnResize;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGWINCH, &action, &resize->previous_);
  return resize;
}

ResizeSignal::~ResizeSignal() {
  ::sigaction(SIGWINCH, &previous_, nullptr);
  resizeWriteFd = -1;
  ::close(readFd_);
  ::close(writeFd_);
}

bool ResizeSignal::Take() {
  bool resized = false;
  char buffer[64];
  while (::read(readFd_, buffer, sizeof buffer) > 0) resized = true;
  return resized;
}

}  // namespace brimwold
