// A turn made again on the ladder another node saved while it was played.
#include "game/ladder_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_records.h"

namespace brimwold {
namespace {

using testing::PlayerBuilder;

// One player as a case writes him down. Whatever a case leaves out is 0, so the tables name only
// what matters to them.
struct Entry {
  std::string name;
  std::int32_t points = 0;
  int challenged = 0;
  int lost = 0;
};

// Everyone was last on the day before the turn, 261221. In a summary, 261222 therefore marks the
// one record that took the caller's data from the turn.
Ladder LadderOf(const std::vector<Entry>& entries) {
  Ladder ladder;
  for (const Entry& e : entries) {
    int i = ++ladder.PlayerCount;
    ladder.Entry(i) = PlayerBuilder(ClearedPlayer())
                          .Named(e.name)
                          .LastOn("261221")
                          .Points(e.points)
                          .TimesChallenged(e.challenged)
                          .TimesLost(e.lost)
                          .Position(i);
  }
  return ladder;
}

// One line an entry: name, points, times challenged and lost, the question lost on, LastOn and
// sex (the save numbers the positions).
std::vector<std::string> Summary(const Ladder& ladder) {
  std::vector<std::string> out;
  for (int i = 1; i <= ladder.PlayerCount; ++i) {
    const PlayerRecord& r = ladder.Entry(i);
    // Sex is the last character. For the players of LadderOf it is the blank of a cleared record,
    // hence the trailing space in the expected lines.
    out.push_back(r.FullName.Get() + " " + std::to_string(r.Points.Get()) + " c" +
                  std::to_string(r.TimesChallenged.Get()) + " l" +
                  std::to_string(r.TimesLost.Get()) + " q" +
                  std::to_string(r.LostOnQuestion.Get()) + " " + r.LastOn.Get() + r.Sex);
  }
  return out;
}

// The turn of "CAL FORD": played today, a man; the rest as each case sets it.
LadderTurn TurnOf(std::string caller = "CAL FORD") {
  // As it stands, this turn has no opponent, no points and no exchange, so a merge would bring
  // only the caller's own data. The name is set twice: CallerName is what the ladder is searched
  // for, Caller is the record the data comes from.
  LadderTurn turn;
  turn.CallerName = caller;
  turn.Caller = PlayerBuilder(ClearedPlayer()).Named(caller).LastOn("261222").Sex('M');
  return turn;
}

// The ladder as found at the save, the turn to make again on it, and the summary expected from the
// top down.
struct Case {
  const char* what;
  std::vector<Entry> fresh;
  LadderTurn turn;
  std::vector<std::string> expected;
};

// A won challenge. Players are named, not numbered, because the positions seen during the turn may
// no longer hold on the fresh ladder. The question number 7 should appear as q7 only where an
// exchange really takes place.
LadderTurn Won(std::string opponent, std::int32_t stake = 0, TurnSort sort = TurnSort::ByPosition) {
  LadderTurn t = TurnOf();
  t.OpponentName = opponent;
  t.CallerPoints = stake;
  t.Exchanged = true;
  t.LostOnQuestion = 7;
  t.Sort = sort;
  return t;
}

// A failed challenge: Exchanged is not set and the caller gains nothing. The defender's points are
// an amount to add to what he has now, as in 400 + 500 = 900, not a total.
LadderTurn Lost(std::string opponent, std::int32_t defenderPoints, TurnSort sort) {
  LadderTurn t = TurnOf();
  t.OpponentName = opponent;
  t.DefenderPoints = defenderPoints;
  t.Sort = sort;
  return t;
}

TEST(MergeTurn, TheTurnsChangesOnTheLadderAsAnotherNodeLeftIt) {
  LadderTurn reset = Won("OPP ONE");
  // Resetting wins over the stored counts: 5 challenges and 3 losses on the fresh ladder become 0
  // for the caller, while the opponent's are still raised by one.
  reset.CountsReset = true;
  LadderTurn newcomer = Won("OPP ONE", 2000, TurnSort::ByPoints);
  // Both names must change together. The newcomer is on no fresh ladder, so he is added third with
  // 0 + 2000 points, changes places with OPP ONE, and the sort then keeps him between 5000 and
  // 1000.
  newcomer.CallerName = "NEW COMER";
  newcomer.Caller = PlayerBuilder(ClearedPlayer()).Named("NEW COMER").LastOn("261222").Sex('F');
  LadderTurn topExtra = TurnOf();
  topExtra.CallerPoints = 750;
  topExtra.Sort = TurnSort::ByPoints;
  LadderTurn cutShort = Won("OPP ONE", 2500, TurnSort::None);
  // The question number is still 7 in this turn, yet q0 is expected: a loss is recorded together
  // with the exchange. The caller's 2500 stay below the opponent's 100 because no sort runs.
  cutShort.Exchanged = false;  // the visit ended before the exchange, and before the sort

  const Case cases[] = {
      {"the caller found where another save moved him, the opponent still above: exchanged",
       {{"TOP ONE"}, {"OPP ONE", 0, 2}, {"MID ONE"}, {"CAL FORD"}},
       Won("OPP ONE"),
       {"TOP ONE 0 c0 l0 q0 261221 ", "CAL FORD 0 c0 l0 q0 261222M", "MID ONE 0 c0 l0 q0 261221 ",
        "OPP ONE 0 c3 l1 q7 261221 "}},
      {"the caller already above the opponent: one more challenge, no exchange",
       {{"CAL FORD"}, {"OPP ONE"}},
       Won("OPP ONE"),
       {"CAL FORD 0 c0 l0 q0 261222M", "OPP ONE 0 c1 l0 q0 261221 "}},
      {"the opponent gone: nothing of him, the caller's points all the same",
       {{"TOP ONE"}, {"CAL FORD", 700}},
       Won("OPP ONE", 2500, TurnSort::ByPoints),
       {"CAL FORD 3200 c0 l0 q0 261222M", "TOP ONE 0 c0 l0 q0 261221 "}},
      {"enrolled this visit: a new entry at the bottom, then the exchange and the points sort",
       {{"TOP ONE", 5000}, {"OPP ONE", 1000}},
       newcomer,
       {"TOP ONE 5000 c0 l0 q0 261221 ", "NEW COMER 2000 c0 l0 q0 261222F",
        "OPP ONE 1000 c1 l1 q7 261221 "}},
      {"a won tie: the caller keeps the place won",
       {{"OPP ONE", 2500}, {"CAL FORD"}},
       Won("OPP ONE", 2500, TurnSort::ByPoints),
       {"CAL FORD 2500 c0 l0 q0 261222M", "OPP ONE 2500 c1 l1 q7 261221 "}},
      {"the counts reset, over what another node's turn counted meanwhile",
       {{"OPP ONE"}, {"CAL FORD", 0, 5, 3}},
       reset,
       {"CAL FORD 0 c0 l0 q0 261222M", "OPP ONE 0 c1 l1 q7 261221 "}},
      {"a failed challenge: the defender's 500 and the sort by points",
       {{"CAL FORD", 800}, {"OPP ONE", 400}},
       Lost("OPP ONE", 500, TurnSort::ByPoints),
       {"OPP ONE 900 c1 l0 q0 261221 ", "CAL FORD 800 c0 l0 q0 261222M"}},
      {"the top player's extra points, nobody challenged",
       {{"TOP ONE", 1000}, {"CAL FORD", 900}},
       topExtra,
       {"CAL FORD 1650 c0 l0 q0 261222M", "TOP ONE 1000 c0 l0 q0 261221 "}},
      {"a turn cut short: its changes made, nothing sorted",
       {{"OPP ONE", 100}, {"CAL FORD"}},
       cutShort,
       {"OPP ONE 100 c1 l0 q0 261221 ", "CAL FORD 2500 c0 l0 q0 261222M"}},
      {"two entries of the caller's name: the last is his, the opponent is the first other",
       {{"CAL FORD"}, {"OPP ONE"}, {"OPP ONE"}, {"CAL FORD"}},
       Won("OPP ONE"),
       {"CAL FORD 0 c0 l0 q0 261221 ", "CAL FORD 0 c0 l0 q0 261222M", "OPP ONE 0 c0 l0 q0 261221 ",
        "OPP ONE 0 c1 l1 q7 261221 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ladder ladder = LadderOf(c.fresh);
    // The order of the steps shows in the won tie: 0 + 2500 equals the opponent's 2500, so the
    // caller is on top only because the exchange comes first and the sort leaves equal points in
    // their order. In the first case the opponent's count goes from 2 to 3, then the records at 2
    // and 4 change places.
    ASSERT_EQ(MergeTurn(ladder, c.turn), TurnMerge::Merged);
    EXPECT_EQ(Summary(ladder), c.expected);
  }
}

TEST(MergeTurn, OnlyTheTurnsFieldsOfAFoundRecordChange) {
  // Every byte of the stored record is its own; the turn's record differs in all of them.
  PlayerRecord stored = PlayerBuilder(testing::PatternedPlayer(3))
                            .Named("CAL FORD")
                            .LastOn("261221")
                            .Points(100)
                            .Position(1);
  Ladder ladder;
  // The count is raised inside the call, so the record lands at position 1.
  ladder.Entry(++ladder.PlayerCount) = stored;
  LadderTurn turn = TurnOf();
  // A different pattern from the stored record, so a field wrongly copied from the turn shows up
  // in the comparison below.
  turn.Caller =
      PlayerBuilder(testing::PatternedPlayer(9)).Named("CAL FORD").LastOn("261222").Sex('F');
  turn.Caller.FirstName.Set("CALLUM");
  turn.CallerPoints = 50;
  ASSERT_EQ(MergeTurn(ladder, turn), TurnMerge::Merged);

  // Starts from the stored record and changes just four fields. Points are added, 100 + 50, and
  // not replaced by those of the turn's record.
  PlayerRecord expected = stored;
  expected.FirstName.Set("CALLUM");
  expected.LastOn.Set("261222");
  expected.Sex = 'F';
  expected.Points.Set(150);
  // Compares the records as whole texts, so a change in a field not named above fails as well.
  EXPECT_EQ(testing::RecordText(ladder.Entry(1)), testing::RecordText(expected));
}

TEST(MergeTurn, ACallerWhoIsNotOnAFullLadderChangesNothing) {
  std::vector<Entry> full;
  for (int i = 1; i <= kMaxPlayers; ++i) full.push_back({"PLAYER " + std::to_string(i)});
  Ladder ladder = LadderOf(full);
  const std::vector<std::string> before = Summary(ladder);
  // The opponent is on this ladder, so it is the missing caller alone that stops the merge. It
  // must stop before the first change: even the opponent's challenge count stays as it was.
  EXPECT_EQ(MergeTurn(ladder, Won("PLAYER 1")), TurnMerge::NoRoom);
  EXPECT_EQ(Summary(ladder), before);

  // On the ladder already, he plays as any other.
  full.back().name = "CAL FORD";
  ladder = LadderOf(full);
  // The caller holds the last entry and wins against PLAYER 399 above him. A full ladder is no
  // obstacle here, since an exchange needs no new entry.
  ASSERT_EQ(MergeTurn(ladder, Won("PLAYER 399")), TurnMerge::Merged);
  EXPECT_EQ(ladder.Entry(399).FullName.Get(), "CAL FORD");
}

}  // namespace
}  // namespace brimwold
