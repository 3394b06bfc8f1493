// VORNUTIL: the sysop's upkeep of the player file and the question files, run in the folder
// that holds the question files. Without parameters it opens its menus; `vornutil COMMAND
// [OPTION]...` runs one upkeep operation without a screen, for cron and the board's events.
// Its settings are in VORNUTIL.cfg.
#include <iostream>
#include <optional>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/descriptor_io.h"
#include "platform/console/local_console.h"
#include "platform/runtime/sysop_program.h"
#include "util/maintenance_operations.h"
#include "util/upkeep_commands.h"
#include "util/utility_context.h"
#include "util/utility_shell.h"

namespace {

using namespace brimwold;

const ProgramHelp& Help() {
  static const std::string about =
      "Without a COMMAND: menus for the upkeep of the ladder's player file (list, print,\n"
      "delete by date or by name, verify against PCBoard's users index, edit) and of the\n"
      "question files question.dat, new_ques.dat and question.txt in this folder. Its\n"
      "settings are in VORNUTIL.cfg here, asked for on the first run. Prints on LPT1 (the\n"
      "LPT1 variable, else the lp spooler). The menus run on a terminal only.\n"
      "Exit status of the menus: 0; 1 without a terminal; or the run-time error number\n"
      "after a failed file operation.\n" +
      std::string(kUpkeepHelp);
  static const ProgramHelp help{"vornutil", "[COMMAND [OPTION]...]", about};
  return help;
}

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

int RunCommand(const std::vector<std::string>& arguments) {
  SystemClock clock;
  return RunUpkeepCommand(arguments, UpkeepRun{std::cout, std::cerr, clock, LocaleIsUtf8()});
}

}  // namespace

// Menus need a sysop at a terminal: from a script, or with the output going to a file, every
// key would read as Esc and the run would end at once having done nothing. A command needs
// none.
int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] != '-') return RunSysopCommand(argc, argv, Help(), RunCommand);
  return RunSysopProgram(argc, argv, Help(), Headless::Refuse, RunMenus);
}
