/*
 * Sets up a program's console and keeps its screen and keyboard in step with the terminal. While a
 * session is open, each blocking key wait first takes a pending resize and then presents the
 * screen, so changes are drawn just before the program blocks. Without a session the keyboard is a
 * NoKeyboard, and a view exists only if the caller is not on stdio.
 */
#include "platform/console/local_console.h"

#include "platform/base/cp437.h"
#include "platform/base/descriptor_io.h"
#include "platform/console/terminal_keyboard.h"

namespace brimwold {

std::unique_ptr<LocalConsole> OpenLocalConsole(bool callerOnStdio, int inputFd, int outputFd) {
  auto console = std::make_unique<LocalConsole>();
  console->outputFd = outputFd;
  if (!callerOnStdio && IsTerminal(inputFd) && IsTerminal(outputFd)) {
    console->session = TerminalSession::Open(inputFd, outputFd);
  }
  // Open also gives nullptr when the terminal's settings can't be read or set, so two real
  // terminals may still end up headless.
  if (console->session) {
    console->resize = ResizeSignal::Install();
    // What the terminal is shown and what it types are in the same character set.
    bool utf8 = LocaleIsUtf8();
    auto view = std::make_unique<TerminalView>(outputFd, utf8);
    view->Resize(TerminalSizeOf(outputFd));
    console->terminalView = view.get();
    console->view = std::move(view);
    auto keyboard = std::make_unique<TerminalKeyboard>(inputFd, utf8);
    if (console->resize) keyboard->SetWakeDescriptor(console->resize->WakeDescriptor());
    // The raw pointer stays good because the console lives on the heap and owns the keyboard that
    // holds the callback.
    LocalConsole* self = console.get();
    keyboard->SetBeforeWait([self] {
      self->TakeResize();
      self->screen.Present();
    });
    console->keyboard = std::move(keyboard);
  } else {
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
  // The terminal may have been resized while the child had it.
  if (resize) resize->Take();
  // The size is read whether or not a resize was signalled, and set before Present draws with it.
  if (terminalView) terminalView->Resize(TerminalSizeOf(outputFd));
  screen.Present();
}

void LocalConsole::TakeResize() {
  if (resize && resize->Take() && terminalView) terminalView->Resize(TerminalSizeOf(outputFd));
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
