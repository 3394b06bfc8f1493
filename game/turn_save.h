// Writing a turn to the player file while its lock is held. The visit itself (game/visit.h,
// SaveTurn) takes the lock, waiting while another node saves, and lets it go before it shows
// anything; what happens in between is here, so that it can be measured on its own.
#pragma once

#include <string_view>

#include "door/file_access.h"
#include "game/game_files.h"
#include "game/ladder.h"
#include "game/ladder_merge.h"
#include "game/questions.h"

namespace brimwold {

struct TurnToSave {
  std::string_view PlayerFileName;
  std::string_view LoadedBytes;        // the player file as the visit loaded it
  const LadderTurn& Turn;              // the turn's own changes
  const QuestionState* Question;       // the pointer to move on once; nullptr: it stays
};

struct TurnSaved {
  FileFailure Failure;
  bool Merged = false;  // another node had saved meanwhile: the turn was made again on its ladder
  bool NoRoom = false;  // the caller could not be put back on a full ladder: nothing written
};

// Reads the player file afresh. When it is byte for byte what the visit loaded, `table` is
// written as it is; otherwise the turn is merged into the ladder the file now holds, which
// becomes `table` and is written. The file as it stood goes to "vorn.bup" first; then, when
// asked, the question pointer moves on if it still names the question asked.
TurnSaved WriteTurn(LayerFiles& files, Ladder& table, const TurnToSave& save);

}  // namespace brimwold
