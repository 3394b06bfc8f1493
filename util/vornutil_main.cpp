// VORNUTIL: the sysop's menu-driven upkeep of the player file and the question files, run in
// the folder that holds the question files. No parameters; its settings are in VORNUTIL.cfg.
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/base/clock.h"
#include "platform/console/local_console.h"
#include "platform/runtime/fatal_signals.h"
#include "platform/runtime/program_options.h"
#include "platform/runtime/run_time_error.h"
#include "util/maintenance_operations.h"
#include "util/utility.h"
#include "util/utility_shell.h"

namespace {

using namespace brimwold;

constexpr ProgramHelp kHelp{
    "vornutil", "",
    "Menus for the upkeep of the ladder's player file (list, print, delete by date or\n"
    "by name, verify against PCBoard's users index, edit) and of the question files\n"
    "question.dat, new_ques.dat and question.txt in this folder. Its settings are in\n"
    "VORNUTIL.cfg here, asked for on the first run. Prints on LPT1 (the LPT1 variable,\n"
    "else the lp spooler). It runs on a terminal only.\n"
    "Exit status: 0; 1 without a terminal; or the run-time error number after a\n"
    "failed file operation.\n"};

// The exit status of a run that could not start: no terminal to show the menus on.
constexpr int kNoTerminalStatus = 1;

// The run on the console; a run-time error stop, a fatal signal or an exception comes back as
// the run-time error to report once the terminal is itself again.
std::optional<RunTimeError> RunOnConsole(LocalConsole& console, const volatile int* hangup) {
  SystemClock clock;
  UtilityDevices devices;
  devices.screen = &console.screen;
  devices.keyboard = console.keyboard.get();
  devices.clock = &clock;
  devices.hangup = hangup;
  Utility utility(devices);
  std::optional<RunTimeError> error =
      RunCatchingErrors([&] { return RunVornutil(utility, MaintenanceMenus()); });
  // The screen as the run left it: the closing lines with the shell's prompt after them, or
  // the windows of a stop with the report below them.
  console.screen.Present();
  if (!error && console.terminalView) console.terminalView->LeaveAtCursor();
  return error;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> end = AnswerProgramOptions(argc, argv, kHelp)) return *end;
  const volatile int* hangup = InstallHangupFlag();
  std::optional<RunTimeError> error;
  {
    std::unique_ptr<LocalConsole> console = OpenLocalConsole(false);
    // Menus need a sysop at a terminal: from a script, or with the output going to a file,
    // every key would read as Esc and the run would end at once having done nothing.
    if (console->Headless()) {
      std::fputs("vornutil needs a terminal\n", stderr);
      return kNoTerminalStatus;
    }
    error = RunOnConsole(*console, hangup);
  }  // the terminal as it was before the report
  return ExitStatusReporting(error);
}
