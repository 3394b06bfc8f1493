// A turn saved onto a ladder that another node saved while this visit played. The visit loaded
// the player file at its start; when the file is no longer what it loaded, writing the visit's
// table would throw away the other node's turn. The turn is made again instead, as its own
// changes, on the player file as it now stands.
#pragma once

#include <cstdint>
#include <string>

#include "game/ladder.h"

namespace brimwold {

enum class TurnSort { None, ByPosition, ByPoints };

// What one visit's turn did to the ladder, noted as the turn went.
struct LadderTurn {
  std::string CallerName;  // the caller's FullName (FindCaller's normalised name)
  // The caller's entry as the turn left it: its FirstName, LastOn and Sex are the turn's, its
  // names those of a new entry when the caller is no longer on the ladder.
  PlayerRecord Caller = ClearedPlayer();
  bool CountsReset = false;           // TimesChallenged and TimesLost cleared on electing to play
  std::int32_t CallerPoints = 0;      // added to the caller by this turn
  std::string OpponentName;           // the opponent's FullName; empty when none was chosen
  std::int32_t DefenderPoints = 0;    // won by the opponent who held off the challenge
  bool Exchanged = false;             // the caller won the opponent's position
  int LostOnQuestion = 0;             // the question the opponent lost it on
  TurnSort Sort = TurnSort::None;     // the end-of-turn sort (none for a turn cut short)
};

enum class TurnMerge {
  Merged,
  NoRoom,  // the caller is not on the ladder and it has 400 players: nothing was changed
};

// Makes the turn's changes on `fresh`:
// - the caller, found by FullName as FindCaller finds him (the last entry of that name), or
//   appended at the bottom when he is not there (enrolled this visit, or deleted meanwhile):
//   his FirstName, LastOn and Sex, the counts when reset, and his points by what the turn added;
// - the opponent, found by FullName (the first entry of that name that is not the caller's);
//   when he is gone nothing of him changes: one more time challenged, the defender's points,
//   and after a won challenge the exchange of positions, but only while he still stands above
//   the caller;
// - then the sort of the turn.
TurnMerge MergeTurn(Ladder& fresh, const LadderTurn& turn);

}  // namespace brimwold
