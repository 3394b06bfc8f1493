// VORNFIX: clears every player's standing after backing up the player file.
#include <iostream>

#include "fix/player_fix.h"
#include "platform/fatal_signals.h"
#include "platform/run_time_error.h"

int main() {
  brimwold::InstallRunTimeErrorReport();
  brimwold::InstallInterruptCleanup();
  std::optional<brimwold::RunTimeError> fault = brimwold::RunPlayerFix(std::cin, std::cout);
  if (!fault) return 0;
  std::cout.flush();
  std::cerr << brimwold::FormatRunTimeError(*fault) << '\n';
  return fault->number;
}
