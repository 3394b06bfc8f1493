// DOS program execution: a child program run to its end, the terminal's signals its own while it
// runs.
#pragma once

namespace brimwold {

// Starts `argv` (found on the PATH) with its standard input from `inputFd` (-1: inherited) and,
// when `quiet`, its output to /dev/null, and waits for it. The exit status (128 + the signal for
// one ended by a signal), or -1 when it could not start.
int RunChildProgram(char* const argv[], int inputFd, bool quiet);

}  // namespace brimwold
