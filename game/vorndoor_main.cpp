// VORNDOOR: the BBS starts it for one caller with CONFIG_FILE SYSTEM_DIR [LOCAL]; it plays one
// visit of the ladder and returns the exit code of its end (0, or 99 after a fatal error).
#include <cstdlib>
#include <string>
#include <vector>

#include "door/door_layer.h"
#include "game/main_flow.h"
#include "platform/base/clock.h"
#include "platform/base/descriptor_io.h"
#include "platform/console/local_console.h"
#include "platform/console/sysop_shell.h"
#include "platform/dos/dos_dir.h"
#include "platform/dos/printer.h"
#include "platform/line/serial_line.h"
#include "platform/runtime/fatal_signals.h"
#include "platform/runtime/program_options.h"

namespace {

using namespace brimwold;

constexpr ProgramHelp kHelp{
    "vorndoor", "CONFIG_FILE SYSTEM_DIR [LOCAL | RUN_MODE]",
    "Plays one visit of the Brimwold trivia ladder for the caller the BBS left in\n"
    "SYSTEM_DIR (PCBOARD.SYS, DOOR32.SYS or DOOR.SYS) or in the drop file it names.\n"
    "LOCAL plays it on this terminal as the sysop. RUN_MODE is a letter: N no\n"
    "automatic-disconnect warning, G a dropped visit ends silently, logged\n"
    "\" Off Automatically\", R (or another) it ends silently; a second letter G\n"
    "(as in -G) turns the \"More:\" pause off.\n"
    "Exit status: 0 after every visit, 99 after a fatal error (see $door.err).\n",
    /*ownParameters=*/true};

std::string Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? value : "";
}

bool CallerOnStdio() {
  return Environment("TSLCOM1") == "stdio" || Environment("TSLCOM2") == "stdio";
}

// Runs the visit; a run-time error (a fatal signal or an exception) goes the fatal way, and a
// failure on that way ends it at once. Returns the exit code of the end reached.
int RunGuarded(DoorLayer& door) {
  std::function<void(DoorLayer&)> step = [](DoorLayer& d) { RunVisit(d); };
  for (int round = 0; round < 3; ++round) {
    int code = -1;
    std::optional<RunTimeError> error = RunCatchingErrors(
        [&]() -> std::optional<RunTimeError> {
          try {
            step(door);
          } catch (const DoorExit& end) {
            code = end.code;
          }
          return std::nullopt;
        },
        99);
    if (!error) return code < 0 ? 0 : code;
    step = [e = *error](DoorLayer& d) { d.RunTimeErrorStop(e.number, e.address); };
  }
  return 99;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> end = AnswerProgramOptions(argc, argv, kHelp)) return *end;
  const volatile int* hangup = InstallHangupFlag();
  std::unique_ptr<LocalConsole> console = OpenLocalConsole(CallerOnStdio());
  if (console->terminalView) console->terminalView->SetSmallNotice("The status lines need 25 rows");
  SystemClock clock;
  NoKeyboard noKeyboard;
  DoorDevices devices;
  devices.clock = &clock;
  devices.screen = &console->screen;
  devices.keyboard = console->keyboard ? console->keyboard.get() : &noKeyboard;
  devices.openLine = [](const std::string& name, std::string& reason) {
    return OpenSerialLine(name, reason);
  };
  // A sysop's console on the same terminal shows the error already.
  bool errorsToStderr = console->Headless() || !IsTerminal(2);
  devices.errorLine = [errorsToStderr](std::string_view text) {
    if (errorsToStderr) WriteAllTo(2, "vorndoor: " + std::string(text) + "\n");
  };
  devices.environment = Environment;
  devices.hangupSignal = hangup;
  devices.print = [](const std::string& device, std::string_view text) {
    int number = std::atoi(device.c_str() + 3);
    return PrintToPrinter(number > 0 ? number : 1, text);
  };
  std::string startDir = CurrentDirectory();
  LocalConsole* consolePointer = console.get();
  devices.runShell = [consolePointer, startDir](const std::string&) {
    RunSysopShell(consolePointer, startDir);
  };
  DoorLayer door(std::move(devices));
  door.Initialise(std::vector<std::string>(argv + 1, argv + argc));
  return RunGuarded(door);
}
