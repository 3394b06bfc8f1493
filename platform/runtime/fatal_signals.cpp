/*
 * Turns a fatal signal inside a body into a returned error, and installs the stop signals in one
 * of two ways. RunTrapped marks a jump place, arms the trap and runs the body; the handler notes
 * number and address in shared variables and jumps back, or ends the program when no trap is
 * armed. The stop signals either set a flag to be polled or clean up and then end the program;
 * both installers claim the same four signals, so the later call decides.
 */
#include "platform/runtime/fatal_signals.h"

#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <new>
#include <vector>

#include "platform/console/terminal_session.h"
#include "platform/dos/file_rewrite.h"

namespace brimwold {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// One place for the whole program: a RunTrapped inside another's body would overwrite it, so
// trapped bodies must not be nested.
sigjmp_buf trapJump;
volatile sig_atomic_t trapActive = 0;
volatile sig_atomic_t trapNumber = 0;
volatile std::uintptr_t trapAddress = 0;
volatile sig_atomic_t lastResort = 99;
volatile sig_atomic_t hangup = 0;

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  if (!trapActive) {
    RemoveTemporaryFilesNow();
    RestoreTerminalNow();
    _exit(lastResort);
  }
  // Disarmed first, so that a second fault in here takes the exit above and does not jump again.
  trapActive = 0;
  trapNumber = RunTimeErrorForSignal(signal);
  // A signal sent by another process (si_code <= 0) has no faulting place.
  trapAddress = info != nullptr && info->si_code > 0
                    ? reinterpret_cast<std::uintptr_t>(info->si_addr)
                    : 0;
  siglongjmp(trapJump, 1);
}

void OnHangup(int) { hangup = 1; }

void OnInterrupt(int signal) {
  RemoveTemporaryFilesNow();
  RestoreTerminalNow();
  // Delivered again as the handler returns, now with its usual effect.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void InstallFatalHandlers() {
  static std::vector<char> stack(64 * 1024);  // the handler must run after a stack overflow too
  static bool installed = false;
  if (installed) return;
  installed = true;
  stack_t alternate{};
  alternate.ss_sp = stack.data();
  alternate.ss_size = stack.size();
  sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  // SA_NODEFER lets the same signal in again during the handler, where the cleared flag sends it
  // to the exit.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

std::optional<RunTimeError> RunTrapped(const std::function<void()>& body, int lastResortExit) {
  InstallFatalHandlers();
  lastResort = lastResortExit;
  if (sigsetjmp(trapJump, 1) != 0) {
    // The rewrites of the frames left behind are never finished nor thrown away.
    RemoveTemporaryFilesNow();
    RunTimeError error;
    error.number = trapNumber;
    // Only the low 32 bits are kept: 7F0012345678 hex becomes 12345678.
    error.address = static_cast<std::uint32_t>(trapAddress);
    return error;
  }
  struct Disarm {
    ~Disarm() { trapActive = 0; }  // also when `body` ends by an exception
  } disarm;
  // Armed only once the jump place is set and the disarming object exists.
  trapActive = 1;
  body();
  return std::nullopt;
}

std::optional<RunTimeError> RunCatchingErrors(
    const std::function<std::optional<RunTimeError>()>& body, int lastResortExit) {
  std::optional<RunTimeError> error;
  std::optional<RunTimeError> fault = RunTrapped(
      [&] {
        try {
          error = body();
        } catch (const std::bad_alloc&) {
          error = RunTimeError{kRunErrorOutOfMemory, 0};
        } catch (const std::exception&) {
          error = RunTimeError{kRunErrorOther, 0};
        }
      },
      lastResortExit);
  // A fault wins, as the body then came to no end of its own.
  return fault ? fault : error;
}

const volatile int* InstallHangupFlag() {
  // No SA_RESTART is set: a wait in a system call can end with EINTR, giving the program its
  // chance to look at the flag.
  struct sigaction action {};
  action.sa_handler = OnHangup;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(signal, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return &hangup;
}

void InstallInterruptCleanup() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    struct sigaction old {};
    // A signal the program was started to ignore (nohup) stays ignored.
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace brimwold
