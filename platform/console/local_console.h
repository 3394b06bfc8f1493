// The sysop's console of a program: the screen model with its view, the keyboard, and the
// terminal session that keeps the terminal in raw mode for them.
#pragma once

#include <memory>
#include <string_view>

#include "platform/console/keyboard.h"
#include "platform/console/local_screen.h"
#include "platform/console/terminal_resize.h"
#include "platform/console/terminal_session.h"
#include "platform/console/terminal_view.h"

namespace brimwold {

struct LocalConsole {
  // Declared first so it is undone last, after the view has left the terminal tidy.
  std::unique_ptr<TerminalSession> session;  // nullptr when headless
  std::unique_ptr<ResizeSignal> resize;      // with the session
  std::unique_ptr<ScreenView> view;          // nullptr when nothing may show the screen
  std::unique_ptr<Keyboard> keyboard;
  LocalScreen screen;
  TerminalView* terminalView = nullptr;  // the view when it is the terminal's
  int outputFd = 1;

  bool Headless() const { return session == nullptr; }
  // Around a child program on the terminal (the sysop's shell): normal mode, then raw mode again
  // and the whole screen drawn anew.
  void SuspendForChild();
  void ResumeAfterChild();
  // Before every wait for a key: after a resize the view learns the new size and draws anew.
  void TakeResize();
};

// The terminal on `inputFd` and `outputFd` is the sysop's when both are terminals and not the
// caller's line (`callerOnStdio`). Otherwise the program runs headless: the screen's texts are
// copied to `outputFd` unless that is the caller's line, and no local key ever arrives.
std::unique_ptr<LocalConsole> OpenLocalConsole(bool callerOnStdio, int inputFd = 0, int outputFd = 1);

// The line-mode programs' output: text straight to the terminal, which interprets the escapes;
// CP437 is translated when the locale is UTF-8.
class TeletypeWriter {
 public:
  explicit TeletypeWriter(int outputFd = 1);
  TeletypeWriter(int outputFd, bool translate) : outputFd_(outputFd), translate_(translate) {}
  void Write(std::string_view text);

 private:
  int outputFd_;
  bool translate_;
};

}  // namespace brimwold
