// The real door on several nodes of one game folder at once: every caller plays, none is turned
// away, and every turn saved is in the player file as the rules give for the turns played one
// after the other in the order they were saved.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/challenge.h"
#include "game/ladder.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/file_lock.h"
#include "tests/support/door_nodes.h"
#include "tests/support/game_board.h"
#include "tests/support/game_records.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ChallengeTurn;
using testing::NodeDoor;
using testing::TempDir;
using testing::TurnPlay;
using testing::TurnScript;

// A loaded machine runs sixteen doors slowly: a prompt that never comes is a hang, nothing less.
constexpr int kPromptMs = 60000;
constexpr int kQuestionAsked = 2;  // the first question of the pool

// What the tests compare of a player: his place is his index.
struct Standing {
  std::string name;
  std::int32_t points = 0;
  int challenged = 0;
  int lost = 0;
  int lostOn = 0;
  std::string lastOn = "240101";
  char sex = 'M';
};

std::string Text(const Standing& s) {
  return s.name + " " + std::to_string(s.points) + " c" + std::to_string(s.challenged) + " l" +
         std::to_string(s.lost) + " q" + std::to_string(s.lostOn) + " " + s.lastOn + s.sex;
}

std::vector<std::string> Texts(const std::vector<Standing>& ladder) {
  std::vector<std::string> out;
  for (const Standing& s : ladder) out.push_back(Text(s));
  return out;
}

std::string PlayerFile(const std::vector<Standing>& ladder) {
  std::vector<PlayerRecord> records;
  for (const Standing& s : ladder) {
    records.push_back(testing::PlayerBuilder(ClearedPlayer())
                          .Named(s.name)
                          .LastOn(s.lastOn)
                          .Position(static_cast<int>(records.size() + 1))
                          .Points(s.points)
                          .TimesChallenged(s.challenged)
                          .TimesLost(s.lost)
                          .LostOnQuestion(s.lostOn)
                          .Sex(s.sex));
  }
  return testing::PlayerFileBytes(records);
}

// The ladder of a player file, with each record's Position checked to be its place.
std::vector<Standing> Decode(const std::string& bytes) {
  EXPECT_EQ(bytes.size() % sizeof(PlayerRecord), 0u) << "whole records";
  Ladder ladder;
  EXPECT_TRUE(LadderFromBytes(bytes, ladder));
  std::vector<Standing> out;
  for (int i = 1; i <= ladder.PlayerCount; ++i) {
    const PlayerRecord& r = ladder.Entry(i);
    EXPECT_EQ(r.Position.Get(), i) << r.FullName.Get();
    out.push_back({r.FullName.Get(), r.Points.Get(), r.TimesChallenged.Get(), r.TimesLost.Get(),
                   r.LostOnQuestion.Get(), r.LastOn.Get(), r.Sex});
  }
  return out;
}

std::string Today() {
  time_t now = ::time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  std::ostringstream out;
  out << std::setfill('0') << std::setw(2) << local.tm_year % 100 << std::setw(2)
      << local.tm_mon + 1 << std::setw(2) << local.tm_mday;
  return out.str();
}

int PlaceOf(const std::vector<Standing>& ladder, const std::string& name) {
  for (std::size_t i = ladder.size(); i-- > 0;) {
    if (ladder[i].name == name) return static_cast<int>(i) + 1;
  }
  return static_cast<int>(ladder.size()) + 1;  // enrolled at the bottom
}

// One caller's turn as the tests plan it: whom he challenges, by the place offered on the
// ladder he loaded, and whether he answers.
struct Turn {
  Turn(std::string who, int place, bool wins = true)
      : caller(std::move(who)), opponent(place), won(wins) {}
  std::string caller;
  int opponent = 0;  // the place typed at the offer
  bool won = true;
  std::string opponentName;  // filled in from the ladder the caller loaded
  std::int32_t stake = 0;
};

// The opponent's name and the stake of the offer, on the ladder the caller loaded.
void Plan(Turn& t, const std::vector<Standing>& loaded) {
  t.opponentName = loaded[static_cast<std::size_t>(t.opponent - 1)].name;
  for (const ChallengeOffer& offer : ChallengeOffers(PlaceOf(loaded, t.caller))) {
    if (offer.Offered && offer.Position == t.opponent) t.stake = offer.Stake;
  }
  ASSERT_GT(t.stake, 0) << t.caller << " may not challenge place " << t.opponent;
}

// The rules for one turn after another, each on the ladder the last one left: the caller found
// by name (or new at the bottom), the day stamped, the stake won; the opponent one more time
// challenged, 500 points for holding, or his place lost while he stands above the caller; then
// the sort by points, equal points keeping their order.
void Replay(std::vector<Standing>& ladder, const Turn& t, bool points, const std::string& today) {
  int c = PlaceOf(ladder, t.caller) - 1;
  if (c == static_cast<int>(ladder.size())) ladder.push_back({t.caller, 0, 0, 0, 0, "", ' '});
  ladder[c].lastOn = today;
  ladder[c].sex = 'M';  // without the Zell option every caller is stored as a man
  if (t.won && points) ladder[c].points += t.stake;
  for (int o = 0; o < static_cast<int>(ladder.size()); ++o) {
    if (o == c || ladder[o].name != t.opponentName) continue;
    ++ladder[o].challenged;
    if (!t.won && points) ladder[o].points += 500;
    if (t.won && o < c) {
      std::swap(ladder[o], ladder[c]);
      ++ladder[c].lost;
      ladder[c].lostOn = kQuestionAsked;
    }
    break;
  }
  if (points) {
    std::stable_sort(ladder.begin(), ladder.end(),
                     [](const Standing& a, const Standing& b) { return a.points > b.points; });
  }
}

// A game folder: the test board's settings (points as asked, no Zell option, three chances, the
// answer offered after a failure, the ladder bulletin BLT1, the door log), one question, the
// ladder.
struct SharedGame {
  SharedGame(bool points, const std::vector<Standing>& players) : pointsInEffect(points) {
    testing::GameBoard game;
    game.Setting(10) = points ? "Y" : "N";
    game.WriteGameFiles(dir, "VORN.CNF");
    dir.Write("VORN.USR", PlayerFile(players));
  }

  TurnScript ScriptOf(const Turn& t) const {
    TurnPlay play;
    play.opponent = t.opponent;
    play.answersRight = t.won;
    play.pointsInEffect = pointsInEffect;
    return ChallengeTurn(play);
  }

  // The callers of the merged saves in the order they were saved, from the door log.
  std::vector<std::string> MergedSaves() const {
    std::vector<std::string> names;
    std::istringstream log(dir.Read("vorn.log"));
    const std::string mark = " Merged with another node's save: ";
    for (std::string line; std::getline(log, line);) {
      std::size_t at = line.find(mark);
      if (at == std::string::npos) continue;
      std::string name = line.substr(at + mark.size());
      if (!name.empty() && name.back() == '\r') name.pop_back();
      names.push_back(name);
    }
    return names;
  }

  // No temporary file of a rewrite is left and nobody holds the lock.
  void ExpectNothingLeftBehind() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
          << entry.path();
    }
    FileLock lock;
    EXPECT_EQ(lock.TryLock(dir / "VORN.USR"), 0);
  }

  TempDir dir;
  bool pointsInEffect;
};

std::vector<Standing> NamedLadder(const std::vector<std::string>& names) {
  std::vector<Standing> ladder;
  for (const std::string& name : names) ladder.push_back({name});
  return ladder;
}

// --- two doors, the saves in a known order --------------------------------------------------

struct TwoTurns {
  const char* what;
  std::vector<Turn> turns;  // in the order their doors save
};

void PrintTo(const TwoTurns& c, std::ostream* os) { *os << c.what; }

class TwoDoors : public ::testing::TestWithParam<TwoTurns> {};

TEST_P(TwoDoors, BothAtTheOfferAtOnceAndBothTurnsAreKept) {
  const std::vector<Standing> ladder =
      NamedLadder({"ALICE ASH", "BRIAN BIRCH", "CORA CEDAR", "DAVID DEAL", "EMMA ELM",
                   "FRANK FIR", "GRACE GUM", "HENRY HAZEL"});
  SharedGame game(false, ladder);
  std::vector<Turn> turns = GetParam().turns;
  std::vector<std::unique_ptr<NodeDoor>> doors;
  std::vector<TurnScript> scripts;
  for (Turn& t : turns) {
    std::vector<Standing> loaded = ladder;
    Plan(t, loaded);
    doors.push_back(std::make_unique<NodeDoor>(game.dir.Path(), static_cast<int>(doors.size()) + 1,
                                               t.caller));
    scripts.push_back(game.ScriptOf(t));
  }
  // Both show the offer before either chooses, then both play up to the save.
  constexpr std::size_t kOffer = 3;
  for (std::size_t d = 0; d < doors.size(); ++d) {
    std::vector<testing::Step> before(scripts[d].beforeSave.begin(),
                                      scripts[d].beforeSave.begin() + kOffer);
    ASSERT_TRUE(doors[d]->Play(before, kPromptMs)) << doors[d]->Output();
  }
  for (std::size_t d = 0; d < doors.size(); ++d) {
    std::vector<testing::Step> rest(scripts[d].beforeSave.begin() + kOffer,
                                    scripts[d].beforeSave.end());
    ASSERT_TRUE(doors[d]->Play(rest, kPromptMs)) << doors[d]->Output();
  }
  // One after the other, each door's save done before the next one's begins.
  for (std::size_t d = 0; d < doors.size(); ++d) {
    ASSERT_TRUE(doors[d]->Answer(scripts[d].save, kPromptMs)) << doors[d]->Output();
    ASSERT_TRUE(doors[d]->Answer(scripts[d].afterSave.front(), kPromptMs)) << doors[d]->Output();
  }
  for (std::size_t d = 0; d < doors.size(); ++d) {
    std::vector<testing::Step> rest(scripts[d].afterSave.begin() + 1, scripts[d].afterSave.end());
    ASSERT_TRUE(doors[d]->Play(rest, kPromptMs)) << doors[d]->Output();
    EXPECT_EQ(doors[d]->Wait(kPromptMs), 0) << game.dir.Read("$door.err");
    EXPECT_EQ(doors[d]->Output().find("another node"), std::string::npos);
  }

  std::vector<Standing> expected = ladder;
  for (const Turn& t : turns) Replay(expected, t, false, Today());
  EXPECT_EQ(Texts(Decode(game.dir.Read("VORN.USR"))), Texts(expected));
  EXPECT_EQ(game.MergedSaves(), std::vector<std::string>{turns[1].caller});
  // The standings the second caller saw at the end are those of both turns.
  const std::vector<Standing> saved = Decode(game.dir.Read("VORN.USR"));
  const std::string lastName = saved.front().name.substr(saved.front().name.find(' ') + 1);
  EXPECT_NE(game.dir.Read("BLT1").find(lastName), std::string::npos);
  game.ExpectNothingLeftBehind();
}

INSTANTIATE_TEST_SUITE_P(
    Turns, TwoDoors,
    ::testing::Values(
        TwoTurns{"DifferentOpponents", {{"FRANK FIR", 4}, {"HENRY HAZEL", 7}}},
        // The upper caller wins first; the opponent, moved down, still stands above the other.
        TwoTurns{"TheSameOpponentTheUpperCallerFirst", {{"EMMA ELM", 3}, {"FRANK FIR", 3}}},
        // The opponent has lost his place below the second caller: no exchange for him.
        TwoTurns{"TheOpponentFellBelowTheSecondCaller", {{"HENRY HAZEL", 5}, {"GRACE GUM", 5}}},
        // A new caller enrolled at the bottom while the other node saves.
        TwoTurns{"ACallerEnrolledWhileAnotherSaves", {{"GRACE GUM", 5}, {"NORA NEW", 6}}}),
    [](const ::testing::TestParamInfo<TwoTurns>& info) { return std::string(info.param.what); });

// --- sixteen doors at once ------------------------------------------------------------------

// Forty players, all on 0 points; the callers are every other one from place 5 to place 35,
// each challenging one of his offers, every fourth one failing.
std::vector<Standing> FortyPlayers() {
  std::vector<Standing> ladder;
  for (int i = 1; i <= 40; ++i) {
    std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    ladder.push_back({"PLAYER " + n});
  }
  return ladder;
}

std::vector<Turn> SixteenTurns(const std::vector<Standing>& ladder) {
  std::vector<Turn> turns;
  for (int k = 0; k < 16; ++k) {
    int place = 5 + 2 * k;
    std::array<ChallengeOffer, 3> offers = ChallengeOffers(place);
    Turn t(ladder[static_cast<std::size_t>(place - 1)].name, offers[k % 3].Position, k % 4 != 3);
    Plan(t, ladder);
    turns.push_back(t);
  }
  return turns;
}

// Sixteen doors started together play a whole turn each; those of `killed` are killed with
// SIGKILL at a step of their turn before its save. The player file must be the replay of the
// turns saved, in the order the door log gives for them.
void PlaySixteen(const std::vector<int>& killed, std::mt19937& random) {
  const std::vector<Standing> ladder = FortyPlayers();
  SharedGame game(true, ladder);
  std::vector<Turn> turns = SixteenTurns(ladder);
  std::vector<std::unique_ptr<NodeDoor>> doors;
  std::vector<TurnScript> scripts;
  for (std::size_t k = 0; k < turns.size(); ++k) {
    doors.push_back(std::make_unique<NodeDoor>(game.dir.Path(), static_cast<int>(k) + 1,
                                               turns[k].caller));
    scripts.push_back(game.ScriptOf(turns[k]));
  }
  auto isKilled = [&](std::size_t k) {
    return std::find(killed.begin(), killed.end(), static_cast<int>(k)) != killed.end();
  };
  // Every door has loaded the ladder (its title is shown) before any of them goes on.
  for (std::size_t k = 0; k < doors.size(); ++k) {
    ASSERT_TRUE(doors[k]->Answer(scripts[k].beforeSave.front(), kPromptMs))
        << "door " << k << " status " << doors[k]->Wait(0) << ": " << doors[k]->Output()
        << game.dir.Read("$door.err")
        << game.dir.Read("NODE" + std::to_string(k + 1) + "/stderr.txt");
  }
  for (std::size_t k = 0; k < doors.size(); ++k) {
    std::vector<testing::Step> rest(scripts[k].beforeSave.begin() + 1, scripts[k].beforeSave.end());
    if (isKilled(k)) {
      std::uniform_int_distribution<std::size_t> at(0, rest.size());
      rest.resize(at(random));
    }
    ASSERT_TRUE(doors[k]->Play(rest, kPromptMs)) << doors[k]->Output();
    if (isKilled(k)) doors[k]->Kill();
  }
  // All the saves at once.
  for (std::size_t k = 0; k < doors.size(); ++k) {
    if (isKilled(k)) continue;
    ASSERT_TRUE(doors[k]->Answer(scripts[k].save, kPromptMs)) << doors[k]->Output();
  }
  std::vector<Turn> saved;
  for (std::size_t k = 0; k < doors.size(); ++k) {
    if (isKilled(k)) {
      EXPECT_EQ(doors[k]->Wait(kPromptMs), 128 + SIGKILL);
      continue;
    }
    ASSERT_TRUE(doors[k]->Play(scripts[k].afterSave, kPromptMs)) << doors[k]->Output();
    EXPECT_EQ(doors[k]->Wait(kPromptMs), 0) << game.dir.Read("$door.err");
    const std::string& seen = doors[k]->Output();
    EXPECT_NE(seen.find("Who do you wish to challenge?"), std::string::npos);
    EXPECT_EQ(seen.find("another node"), std::string::npos);
    saved.push_back(turns[k]);
  }

  // The save order: the one door that found the file as it loaded it, then the log's merges.
  std::vector<std::string> order = game.MergedSaves();
  ASSERT_EQ(order.size() + 1, saved.size()) << game.dir.Read("vorn.log");
  for (const Turn& t : saved) {
    if (std::find(order.begin(), order.end(), t.caller) == order.end()) {
      order.insert(order.begin(), t.caller);
      break;
    }
  }
  ASSERT_EQ(order.size(), saved.size());
  std::vector<Standing> expected = ladder;
  const std::string today = Today();
  for (const std::string& caller : order) {
    auto t = std::find_if(saved.begin(), saved.end(),
                          [&](const Turn& turn) { return turn.caller == caller; });
    ASSERT_NE(t, saved.end()) << caller << " saved, but was killed";
    Replay(expected, *t, true, today);
  }
  EXPECT_EQ(Texts(Decode(game.dir.Read("VORN.USR"))), Texts(expected));
  // The question was answered on some node, and moved on once.
  EXPECT_EQ(game.dir.Read("nextques.dat").substr(0, 2), std::string("\x01" "3"));
  game.ExpectNothingLeftBehind();
}

TEST(SixteenDoors, StartedTogetherEveryTurnIsSavedAsTheTurnsOneAfterTheOther) {
  std::mt19937 random(1);
  PlaySixteen({}, random);
}

TEST(SixteenDoors, DoorsKilledDuringTheirTurnsChangeNothingAndTheOthersAreAllSaved) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::vector<int> doors(16);
  for (int k = 0; k < 16; ++k) doors[static_cast<std::size_t>(k)] = k;
  std::shuffle(doors.begin(), doors.end(), random);
  doors.resize(5);
  PlaySixteen(doors, random);
}

}  // namespace
}  // namespace brimwold
