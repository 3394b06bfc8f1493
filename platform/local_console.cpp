/*
 * Builds the local console with a terminal view and keyboard when both descriptors are terminals
 * and a session opens, and with substitutes otherwise; it also lends the terminal to a child and
 * takes it back.
 */
#include "platform/local_console.h"

#include "platform/cp437.h"
#include "platform/descriptor_io.h"
#include "platform/terminal_keyboard.h"

namespace brimwold {

std::unique_ptr<LocalConsole> OpenLocalConsole(bool callerOnStdio, int inputFd, int outputFd) {
  auto console = std::make_unique<LocalConsole>();
  if (!callerOnStdio && IsTerminal(inputFd) && IsTerminal(outputFd)) {
    console->session = TerminalSession::Open(inputFd, outputFd);
  }
  if (console->session) {
    // What the terminal is shown and what it types are in the same character set.
    bool utf8 = LocaleIsUtf8();
    auto view = std::make_unique<TerminalView>(outputFd, utf8);
    console->terminalView = view.get();
    console->view = std::move(view);
    auto keyboard = std::make_unique<TerminalKeyboard>(inputFd, utf8);
    // The console lives on the heap, so this address stays good when the unique_ptr is moved.
    LocalScreen* screen = &console->screen;
    keyboard->SetBeforeWait([screen] { screen->Present(); });
    console->keyboard = std::move(keyboard);
  } else {
    // With the caller on standard input and output there is no view at all, and the screen gets a
    // null one.
    if (!callerOnStdio) console->view = std::make_unique<HeadlessView>(outputFd);
    console->keyboard = std::make_unique<NoKeyboard>();
  }
  console->screen.AttachView(console->view.get());
  return console;
}

void LocalConsole::SuspendForChild() {
  screen.Present();
  if (session) session->Suspend();
}

void LocalConsole::ResumeAfterChild() {
  if (session) session->Resume();
  // The child may have drawn over the screen, so the view is told before Present redraws.
  if (terminalView) terminalView->Invalidate();
  screen.Present();
}

TeletypeWriter::TeletypeWriter(int outputFd) : outputFd_(outputFd), translate_(LocaleIsUtf8()) {}

void TeletypeWriter::Write(std::string_view text) {
  if (translate_) {
    WriteAllTo(outputFd_, TeletypeText(text));
  } else {
    WriteAllTo(outputFd_, text);
  }
}

}  // namespace brimwold
