// VORNFIX: clears every player's standing after backing up the player file.
#include <iostream>
#include <optional>

#include "fix/player_fix.h"
#include "platform/runtime/fatal_signals.h"
#include "platform/runtime/program_options.h"
#include "platform/runtime/run_time_error.h"

namespace {

constexpr brimwold::ProgramHelp kHelp{
    "vornfix", "",
    "Asks for the player file (Enter: VORN.USR), copies it to VORN.bak in this\n"
    "folder and clears every player's standing (positions, challenges, points),\n"
    "keeping the players.\n"
    "Exit status: 0, or the run-time error number after a failed file operation.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> end = brimwold::AnswerProgramOptions(argc, argv, kHelp)) return *end;
  brimwold::InstallRunTimeErrorReport();
  brimwold::InstallInterruptCleanup();
  std::optional<brimwold::RunTimeError> fault = brimwold::RunPlayerFix(std::cin, std::cout);
  if (!fault) return 0;
  std::cout.flush();
  std::cerr << brimwold::FormatRunTimeError(*fault) << '\n';
  return fault->number;
}
