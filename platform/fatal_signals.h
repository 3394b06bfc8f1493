// Fatal signals as the run time's errors, and the BBS's hang-up signals as a flag.
#pragma once

#include <functional>
#include <optional>

#include "platform/run_time_error.h"

namespace brimwold {

// Runs `body`. A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) inside it leaves `body`
// and comes back as the run-time error with its number and faulting address. A fatal signal
// outside any trapped body, or a second one while the first is handled, restores the terminal
// and ends the program with exit code `lastResortExit`.
std::optional<RunTimeError> RunTrapped(const std::function<void()>& body, int lastResortExit);

// A sysop program's run: the run-time error `body` returns, or that of a fatal signal inside it
// (as RunTrapped, with 217 as the last resort) or of an exception that left it (203 for out of
// memory, 217 for any other).
std::optional<RunTimeError> RunCatchingErrors(const std::function<std::optional<RunTimeError>()>& body);

// SIGTERM and SIGHUP set the flag (the BBS took the node down or the session closed); SIGPIPE
// is ignored, so a closed output is an error of the write, not the end of the program.
const volatile int* InstallHangupFlag();

}  // namespace brimwold
