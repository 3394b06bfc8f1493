// VORNFIX: clears every player's standing after backing up the player file.
#include <iostream>

#include "fix/player_fix.h"
#include "platform/base/clock.h"
#include "platform/runtime/sysop_program.h"

namespace {

constexpr brimwold::ProgramHelp kHelp{
    "vornfix", "",
    "Asks for the player file (Enter: VORN.USR), copies it to VORN.bak in this\n"
    "folder and clears every player's standing (positions, challenges, points),\n"
    "keeping the players. While a door saves a turn it waits a moment for it.\n"
    "Exit status: 0, or the run-time error number after a failed file operation.\n"};

}  // namespace

int main(int argc, char** argv) {
  // The clock lives inside the lambda for as long as RunPlayerFix, which takes it by reference, is
  // running. A file that is missing or in use only brings a message: nullopt comes back then, as
  // after a successful run.
  return brimwold::RunSysopProgram(argc, argv, kHelp, [] {
    brimwold::SystemClock clock;
    return brimwold::RunPlayerFix(std::cin, std::cout, clock);
  });
}
