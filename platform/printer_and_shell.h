// The DOS printer devices and the sysop's DOS shell.
#pragma once

#include <string>
#include <string_view>

namespace brimwold {

struct LocalConsole;

// Printer LPTn: appended to the file or device named by the environment variable LPTn, else
// handed to the `lp` spooler. False, with the reason in `reason`, when it cannot be printed;
// a printer error is never fatal.
bool PrintToPrinter(int lptNumber, std::string_view bytes, std::string* reason = nullptr);

// The sysop's shell: COMSPEC, else SHELL, else /bin/sh, with an empty command tail, the console
// (when given) in normal mode while it runs. The current directory is then set to
// `homeDirectory` (the one noted at start; empty: the one at the call). Returns the shell's exit
// status, or -1 when it could not be started.
int RunSysopShell(LocalConsole* console, const std::string& homeDirectory = {});

// The shell RunSysopShell would start.
std::string SysopShellProgram();

}  // namespace brimwold
