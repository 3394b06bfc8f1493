/*
 * Replays one turn on a freshly loaded ladder by adding its points and counts to what is there, so
 * the changes of other visits survive. Players are looked up again by name, because entry numbers
 * noted during the turn may no longer hold. Everything happens in memory; saving is left to the
 * caller.
 */
#include "game/ladder_merge.h"

namespace brimwold {
namespace {

int LastEntryNamed(const Ladder& ladder, const std::string& name) {
  int found = 0;
  for (int i = 1; i <= ladder.PlayerCount; ++i) {
    if (ladder.Entry(i).FullName.Get() == name) found = i;
  }
  return found;
}

int FirstEntryNamed(const Ladder& ladder, const std::string& name, int except) {
  for (int i = 1; i <= ladder.PlayerCount; ++i) {
    if (i != except && ladder.Entry(i).FullName.Get() == name) return i;
  }
  return 0;
}

// A new entry at the bottom, as EnrolCaller makes one, with the caller's names.
int AppendCaller(Ladder& ladder, const PlayerRecord& caller) {
  int entry = ladder.PlayerCount + 1;
  PlayerRecord r = ClearedPlayer();
  r.LastName.Set(caller.LastName.Get());
  r.FirstName.Set(caller.FirstName.Get());
  r.FullName.Set(caller.FullName.Get());
  r.Position.Set(entry);
  ladder.Entry(entry) = r;
  ladder.PlayerCount = entry;
  return entry;
}

void AddPoints(PlayerRecord& player, std::int32_t points) {
  // Widened to 64 bits so that the addition itself cannot overflow 32 bits.
  player.Points.Set(static_cast<std::int64_t>(player.Points.Get()) + points);
}

}  // namespace

TurnMerge MergeTurn(Ladder& fresh, const LadderTurn& turn) {
  int c = LastEntryNamed(fresh, turn.CallerName);
  if (c == 0) {
    // Checked before the first change, so NoRoom leaves the ladder as it was.
    if (fresh.PlayerCount >= kMaxPlayers) return TurnMerge::NoRoom;
    c = AppendCaller(fresh, turn.Caller);
  }
  PlayerRecord& caller = fresh.Entry(c);
  caller.FirstName.Set(turn.Caller.FirstName.Get());
  caller.LastOn.Set(turn.Caller.LastOn.Get());
  caller.Sex = turn.Caller.Sex;
  if (turn.CountsReset) {
    caller.TimesChallenged.Set(0);
    caller.TimesLost.Set(0);
  }
  AddPoints(caller, turn.CallerPoints);

  // The caller's entry is excluded, so a duplicate of his name cannot make him his own opponent.
  if (int o = turn.OpponentName.empty() ? 0 : FirstEntryNamed(fresh, turn.OpponentName, c)) {
    PlayerRecord& opponent = fresh.Entry(o);
    opponent.TimesChallenged.Set(opponent.TimesChallenged.Get() + 1);
    AddPoints(opponent, turn.DefenderPoints);
    // A smaller entry number is a higher place: with o = 3 and c = 8 they exchange, with o = 8 and
    // c = 3 the caller already stands above. It must come last, since afterwards both references
    // name entries holding the other player.
    if (turn.Exchanged && o < c) ExchangePositions(fresh, c, o, turn.LostOnQuestion);
  }

  if (turn.Sort == TurnSort::ByPoints) SortByPoints(fresh);
  if (turn.Sort == TurnSort::ByPosition) SortByPosition(fresh);
  return TurnMerge::Merged;
}

}  // namespace brimwold
