#include "platform/console/sysop_shell.h"

#include <stdlib.h>
#include <unistd.h>

#include "platform/console/local_console.h"
#include "platform/dos/child_process.h"
#include "platform/dos/dos_dir.h"

namespace brimwold {

std::string SysopShellProgram() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* value = ::getenv(name);
    if (value && *value) return value;
  }
  return "/bin/sh";
}

int RunSysopShell(LocalConsole* console, const std::string& homeDirectory) {
  std::string home = homeDirectory.empty() ? CurrentDirectory() : homeDirectory;
  std::string program = SysopShellProgram();
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};
  if (console) console->SuspendForChild();
  int status = RunChildProgram(argv, -1, /*quiet=*/false);
  if (console) console->ResumeAfterChild();
  if (!home.empty() && ::chdir(home.c_str()) != 0) {
    // The folder went away while the shell ran; the program carries on where it is.
  }
  return status;
}

}  // namespace brimwold
