// A test board with the game in the door's folder: the BBS's files of a caller, and the game's
// own files beside them (its configuration, question file and title art).
#pragma once

#include <map>
#include <string>

#include "tests/support/door_rig.h"
#include "tests/support/game_records.h"
#include "tests/support/temp_dir.h"

namespace brimwold::testing {

// Change the members, then Write().
struct GameBoard {
  // The configuration of "Test Board" with the sysop Anna Quill: the interrupt driver, the
  // door log, three guesses, points in effect, the BBS's keyboard time-out, no Zell option,
  // the answer shown after a failure, the ladder bulletin BLT1. One question, WHAT IS THE
  // CAPITAL OF FRANCE (PARIS), and the title art bwd.dat.
  explicit GameBoard(TestBoard board = RemoteCallerLoggedOnNow());

  // Line 1-22 of the door's configuration (pcboard.config).
  std::string& Setting(int line);

  // The BBS's files (the configuration as DOOR.CNF among them), then the game's.
  void Write(const TempDir& dir) const;
  // Only the configuration, as `configName`, and the game's files.
  void WriteGameFiles(const TempDir& dir, const std::string& configName) const;

  TestBoard pcboard;
  std::map<std::string, std::string> files;  // the game's files by name: QUESTION.DAT, bwd.dat
};

}  // namespace brimwold::testing
