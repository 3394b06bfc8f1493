// VORNUTIL: the sysop's menu-driven upkeep of the player file and the question files, run in
// the folder that holds the question files. No parameters; its settings are in VORNUTIL.cfg.
#include <optional>

#include "platform/base/clock.h"
#include "platform/console/local_console.h"
#include "platform/runtime/sysop_program.h"
#include "util/maintenance_operations.h"
#include "util/utility_context.h"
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

// The menus on the console; a run-time error stop is the run-time error to report.
std::optional<RunTimeError> RunMenus(LocalConsole& console, const volatile int* hangup) {
  SystemClock clock;
  UtilityDevices devices;
  devices.screen = &console.screen;
  devices.keyboard = console.keyboard.get();
  devices.clock = &clock;
  devices.hangup = hangup;
  UtilityContext utility(devices);
  std::optional<RunTimeError> error = RunVornutil(utility, MaintenanceMenus());
  // The closing lines stay with the shell's prompt after them; the windows of a stop stay
  // whole, with the report below them.
  if (!error && console.terminalView) console.terminalView->LeaveAtCursor();
  return error;
}

}  // namespace

// Menus need a sysop at a terminal: from a script, or with the output going to a file, every
// key would read as Esc and the run would end at once having done nothing.
int main(int argc, char** argv) {
  return RunSysopProgram(argc, argv, kHelp, Headless::Refuse, RunMenus);
}
