// VORNCFG: writes the door's configuration file, prompt by prompt, on the sysop's terminal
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
#include "platform/runtime/sysop_program.h"

namespace {

constexpr brimwold::ProgramHelp kHelp{
    "vorncfg", "",
    "Writes the door's configuration file (Enter: VORN.CNF) question by question,\n"
    "one answer a line. An old file is copied to VORNCNF.bak in this folder and its\n"
    "values are offered: Enter keeps them.\n"
    "Exit status: 0, or the run-time error number after a failed file operation.\n"};

// The dialogue on the terminal in its normal mode: text straight to it, answers as lines.
std::optional<brimwold::RunTimeError> RunOnTerminal() {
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
  return fault;
}

}  // namespace

int main(int argc, char** argv) {
  return brimwold::RunSysopProgram(argc, argv, kHelp, RunOnTerminal);
}
