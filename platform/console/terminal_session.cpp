#include "platform/console/terminal_session.h"

#include <signal.h>
#include <unistd.h>

#include "platform/base/descriptor_io.h"

namespace brimwold {
namespace {

constexpr char kShowCursor[] = "\x1b[0m\x1b[?25h";

// The one saved state the signal handler can reach; written only while no signal handler can
// be using it for a restore that matters (before raw mode is set, after it is undone).
struct SavedTerminal {
  volatile sig_atomic_t active = 0;
  int inputFd = -1;
  int outputFd = -1;
  termios settings{};
};
SavedTerminal savedTerminal;

termios RawFrom(termios t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8;
  // Reads never block; the keyboard polls before it reads.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::Open(int inputFd, int outputFd) {
  termios saved;
  if (::tcgetattr(inputFd, &saved) != 0) return nullptr;
  std::unique_ptr<TerminalSession> session(new TerminalSession(inputFd, outputFd, saved));
  if (::tcsetattr(inputFd, TCSAFLUSH, &session->raw_) != 0) {
    savedTerminal.active = 0;
    return nullptr;
  }
  return session;
}

TerminalSession::TerminalSession(int inputFd, int outputFd, const termios& saved)
    : inputFd_(inputFd), outputFd_(outputFd), saved_(saved), raw_(RawFrom(saved)) {
  savedTerminal.active = 0;
  savedTerminal.inputFd = inputFd;
  savedTerminal.outputFd = outputFd;
  savedTerminal.settings = saved;
  savedTerminal.active = 1;
}

TerminalSession::~TerminalSession() {
  Restore();
  savedTerminal.active = 0;
}

void TerminalSession::Restore() const {
  ::tcsetattr(inputFd_, TCSADRAIN, &saved_);
  WriteAllTo(outputFd_, kShowCursor);
}

void TerminalSession::Suspend() {
  if (suspended_) return;
  Restore();
  suspended_ = true;
}

void TerminalSession::Resume() {
  if (!suspended_) return;
  ::tcsetattr(inputFd_, TCSAFLUSH, &raw_);
  suspended_ = false;
}

void RestoreTerminalNow() {
  if (!savedTerminal.active) return;
  ::tcsetattr(savedTerminal.inputFd, TCSANOW, &savedTerminal.settings);
  // write(2) only: no allocation, no locks.
  ssize_t ignored = ::write(savedTerminal.outputFd, kShowCursor, sizeof kShowCursor - 1);
  (void)ignored;
}

}  // namespace brimwold
