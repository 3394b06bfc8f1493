// VORNCFG: writes the door's configuration file, question by question, on the sysop's terminal
// in its normal line mode.
#include <iostream>
#include <optional>
#include <utility>

#include "config/config_program.h"
#include "door/door_devices.h"
#include "platform/base/clock.h"
#include "platform/base/descriptor_io.h"
#include "platform/console/keyboard.h"
#include "platform/console/local_screen.h"
#include "platform/console/teletype_view.h"
#include "platform/runtime/fatal_signals.h"
#include "platform/runtime/program_options.h"
#include "platform/runtime/run_time_error.h"

namespace {

constexpr brimwold::ProgramHelp kHelp{
    "vorncfg", "",
    "Writes the door's configuration file (Enter: VORN.CNF) question by question,\n"
    "one answer a line. An old file is copied to VORNCNF.bak in this folder and its\n"
    "values are offered: Enter keeps them.\n"
    "Exit status: 0, or the run-time error number after a failed file operation.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> end = brimwold::AnswerProgramOptions(argc, argv, kHelp)) return *end;
  brimwold::InstallRunTimeErrorReport();
  brimwold::InstallInterruptCleanup();
  brimwold::SystemClock clock;
  brimwold::LocalScreen screen;
  brimwold::TeletypeView teletype;
  screen.AttachView(&teletype);
  brimwold::NoKeyboard keyboard;  // answers come as whole lines from standard input
  brimwold::DoorDevices devices;
  devices.clock = &clock;
  devices.screen = &screen;
  devices.keyboard = &keyboard;
  brimwold::ConfigOutput output(devices);
  // Typed text is taken in the character set the screen is shown in.
  brimwold::LineInput answers(std::cin, brimwold::LocaleIsUtf8());
  std::optional<brimwold::RunTimeError> fault = brimwold::RunConfigProgram(output, answers);
  screen.AttachView(nullptr);
  if (!fault) return 0;
  std::cerr << brimwold::FormatRunTimeError(*fault) << '\n';
  return fault->number;
}
