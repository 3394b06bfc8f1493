// VORNUTIL: the sysop's menu-driven upkeep of the player file and the question files, run in
// the folder that holds the question files. No parameters; its settings are in VORNUTIL.cfg.
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/fatal_signals.h"
#include "platform/local_console.h"
#include "platform/program_options.h"
#include "platform/run_time_error.h"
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
    "else the lp spooler).\n"
    "Exit status: 0, or the run-time error number after a failed file operation.\n"};

// The run on the console; a run-time error stop, a fatal signal or an exception comes back as
// the run-time error to report once the terminal is itself again.
std::optional<RunTimeError> RunOnConsole(const volatile int* hangup) {
  std::unique_ptr<LocalConsole> console = OpenLocalConsole(false);
  SystemClock clock;
  UtilityDevices devices;
  devices.screen = &console->screen;
  devices.keyboard = console->keyboard.get();
  devices.clock = &clock;
  devices.hangup = hangup;
  Utility utility(devices);
  std::optional<RunTimeError> error =
      RunCatchingErrors([&] { return RunVornutil(utility, MaintenanceMenus()); });
  // The screen as the run left it: the closing lines with the shell's prompt after them, or
  // the windows of a stop with the report below them.
  console->screen.Present();
  if (!error && console->terminalView) console->terminalView->LeaveAtCursor();
  return error;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> end = AnswerProgramOptions(argc, argv, kHelp)) return *end;
  const volatile int* hangup = InstallHangupFlag();
  return ExitStatusReporting(RunOnConsole(hangup));
}
