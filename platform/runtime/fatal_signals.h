// Fatal signals as the run time's errors, and the BBS's hang-up signals as a flag.
#pragma once

#include <functional>
#include <optional>

#include "platform/runtime/run_time_error.h"

namespace brimwold {

// Runs `body`. A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) inside it leaves `body`
// and comes back as the run-time error with its number and faulting address. A fatal signal
// outside any trapped body, or a second one while the first is handled, restores the terminal
// and ends the program with exit code `lastResortExit`.
std::optional<RunTimeError> RunTrapped(const std::function<void()>& body, int lastResortExit);

// A program's run: the run-time error `body` returns, or that of a fatal signal inside it (as
// RunTrapped, with `lastResortExit`, 217 unless given) or of an exception that left it (203 for
// out of memory, 217 for any other).
std::optional<RunTimeError> RunCatchingErrors(
    const std::function<std::optional<RunTimeError>()>& body, int lastResortExit = kRunErrorOther);

// SIGTERM and SIGHUP (the BBS took the node down, the session closed), and SIGINT and SIGQUIT
// (which a terminal in raw mode never sends itself, so someone asks the program to stop) set the
// flag, and the program ends in order, its terminal restored; SIGPIPE is ignored, so a closed
// output is an error of the write, not the end of the program.
const volatile int* InstallHangupFlag();

// For the line-mode programs, on whose terminal Ctrl-C is a signal: SIGINT, SIGQUIT, SIGTERM and
// SIGHUP end the program as they always do, but the temporary files of the rewrites under way
// are removed first (the old files stay as they were).
void InstallInterruptCleanup();

}  // namespace brimwold
