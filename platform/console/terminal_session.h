// The sysop's terminal in raw mode for the length of a program: keys arrive one by one without
// echo, and Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q reach the program as keys. The terminal settings
// found at the start are put back on every end, the fatal ones included.
#pragma once

#include <termios.h>

#include <memory>

namespace brimwold {

class TerminalSession {
 public:
  // Nullptr when `inputFd` is not a terminal. Only one session exists at a time: the fatal
  // signal handler restores the one saved state.
  static std::unique_ptr<TerminalSession> Open(int inputFd = 0, int outputFd = 1);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Normal mode for a child program (the sysop's shell); Resume returns to raw mode.
  void Suspend();
  void Resume();
  bool Suspended() const { return suspended_; }

 private:
  TerminalSession(int inputFd, int outputFd, const termios& saved);
  void Restore() const;

  int inputFd_;
  int outputFd_;
  termios saved_;
  termios raw_;
  bool suspended_ = false;
};

// Puts the saved settings back and shows the cursor at once, using only async-signal-safe
// calls; for the fatal signal handler. Does nothing when no session is open.
void RestoreTerminalNow();

}  // namespace brimwold
