// The sysop's DOS shell, started from a program's console.
#pragma once

#include <string>

namespace brimwold {

struct LocalConsole;

// The sysop's shell: COMSPEC, else SHELL, else /bin/sh, with an empty command tail, the console
// (when given) in normal mode while it runs. The current directory is then set to
// `homeDirectory` (the one noted at start; empty: the one at the call). Returns the shell's exit
// status, or -1 when it could not be started.
int RunSysopShell(LocalConsole* console, const std::string& homeDirectory = {});

// The shell RunSysopShell would start.
std::string SysopShellProgram();

}  // namespace brimwold
