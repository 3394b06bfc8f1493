// Whole visits over the in-process board: a remote caller plays from the ANSI question to the
// closing screen, and the files the visit leaves are checked.
#include "game/main_flow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/ladder.h"
#include "game/records/question_record.h"
#include "platform/base/text_utils.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/file_lock.h"
#include "tests/support/door_rig.h"
#include "tests/support/game_board.h"
#include "tests/support/game_records.h"

namespace brimwold {
namespace {

using testing::DoorRig;
using testing::GameBoard;
using testing::PlayerFileBytes;
using testing::QuestionFileBytes;
using testing::QuestionOf;
using testing::RemoteCallerBoard;

constexpr std::size_t kUserRecordSize = 400;
constexpr std::size_t kUserFlagsOffset = 392;

std::string Bytes(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

PlayerRecord Player(std::string_view first, std::string_view last, std::string_view lastOn,
                    int position, std::int32_t points) {
  return testing::PlayerBuilder(ClearedPlayer())
      .LastName(last)
      .FirstName(first)
      .FullName(std::string(first) + " " + std::string(last))
      .LastOn(lastOn)
      .Position(position)
      .Points(points);
}

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The board of the visits: the caller JOHN SMITH without graphics, the sysop ANNA QUILL, points
// in effect, three chances, the answer offered after a failure, and one question in the pool.
GameBoard VisitBoard() {
  GameBoard game(RemoteCallerBoard());
  game.Setting(2) = "Demo Board";
  game.Setting(7) = "blt1";
  game.Setting(17) = "750";
  game.files["QUESTION.DAT"] = QuestionFileBytes({{"WHAT IS THE CAPITAL OF FRANCE", "Paris"}});
  game.files["bwd.dat"] = "~male art~\r\n";
  game.files["lkm.dat"] = "~female art~\r\n";
  return game;
}

struct Played {
  std::unique_ptr<DoorRig> rig;
  int code = 0;
  bool cutShort = false;  // VisitOver at the end: a lost carrier or a script that ran out
  std::string sent;
  std::string File(const std::string& name) const { return rig->File(name); }
  bool Exists(const std::string& name) const { return rig->dir.Exists(name); }
};

// Runs one visit; the caller types `script` at once, and the carrier drops at `carrierLostAt`
// (a tick) when that is given.
Played Play(const GameBoard& game, std::string_view script, std::int64_t carrierLostAt = -1) {
  Played p;
  p.rig = std::make_unique<DoorRig>(game.pcboard);
  for (const auto& [name, bytes] : game.files) p.rig->dir.Write(name, bytes);
  p.rig->line->Type(script);
  if (carrierLostAt >= 0) p.rig->line->SetCarrier(false, carrierLostAt);
  p.code = p.rig->Run([](DoorLayer& door) { RunVisit(door); });
  p.sent = p.rig->Sent();
  p.cutShort = p.rig->layer->VisitOver;
  return p;
}

// The caller JOHN SMITH's won turn against the sysop, as the player file holds it afterwards.
std::string PlayerFileAfterAWin() {
  PlayerRecord caller = Player("JOHN", "SMITH", "261222", 1, 2500);
  caller.Sex = 'M';
  PlayerRecord sysop = Player("ANNA", "QUILL", "800101", 2, 2500);
  sysop.TimesChallenged.Set(1);
  sysop.TimesLost.Set(1);
  sysop.LostOnQuestion.Set(2);
  return PlayerFileBytes({caller, sysop});
}

// ANSI yes, a key at the title, no help, play, challenge position 1, the rules' Enter.
constexpr std::string_view kToTheQuestion = "y\rx\r\r1\r\r";

TEST(Visit, FirstCallerTakesTheTopFromTheSysopAndLeavesEveryFile) {
  GameBoard game = VisitBoard();
  std::string script(kToTheQuestion);
  script += "paris\r";                     // the right answer
  script += "\r";                          // congratulations
  script += "\r";                          // the standings
  script += "y\rwho, me?\ryou, yes\r\r\r";  // a question contributed, confirmed, thanks
  script += "\r\r";                        // review the points bulletin, then Enter
  Played p = Play(game, script);
  ASSERT_EQ(p.code, 0);
  EXPECT_FALSE(p.cutShort);

  // The sysop's record was created alone (the backup holds it), then the caller was enrolled in
  // position 2 and took position 1 with its 2500 points; the sysop moved down one loss richer.
  EXPECT_EQ(p.File("vorn.bup"), PlayerFileBytes({Player("ANNA", "QUILL", "800101", 1, 2500)}));
  EXPECT_EQ(p.File("VORN.USR"), PlayerFileAfterAWin());

  // The question pointer moved on from the first question.
  QuestionRecord pointer = QuestionOf("3", "0");
  EXPECT_EQ(p.File("nextques.dat"), Bytes(&pointer, sizeof pointer));

  const std::string plainRows =
      Centre("SMITH     ") + "\r\n \r\n" + Centre("QUILL      __________") + "\r\n \r\n";
  std::string underscores = "__________";
  std::string expectedPlain = Centre("Demo Board presents") + "\r\n" + Centre("Brimwold") +
                              "\r\n \r\n" + plainRows;
  std::vector<std::string> lowerRows;
  for (int row = 3; row <= 7; ++row) {
    std::string names = underscores;
    for (int i = 1; i < row; ++i) names += " " + underscores;
    lowerRows.push_back(Centre(names));
    expectedPlain += Centre(names) + "\r\n \r\n";
  }
  expectedPlain += " \r\n" + Centre("Have you tried your luck lately!") + "\r\n";
  EXPECT_EQ(p.File("BLT1"), expectedPlain);

  auto esc = [&](int slot) { return "\x1b[" + p.rig->layer->ColourTable()[slot] + "m"; };
  std::string expectedAnsi = esc(6) + Centre("Demo Board presents") + "\r\n" + esc(7) +
                             Centre("Brimwold") + "\r\n \r\n" + esc(1) + Centre("SMITH     ") +
                             "\r\n \r\n" + esc(7) + Centre("QUILL      __________") + "\r\n \r\n";
  const int rowColours[] = {6, 2, 3, 5, 8};
  for (int i = 0; i < 5; ++i) expectedAnsi += esc(rowColours[i]) + lowerRows[i] + "\r\n \r\n";
  expectedAnsi += " \r\n" + esc(2) + Centre("Have your tried your luck lately!") + "\r\n";
  EXPECT_EQ(p.File("BLT1G"), expectedAnsi);

  // The title of the ANSI points bulletin has no escape: colour 3 was the last one sent.
  std::string name1 = "JOHN SMITH" + std::string(20, ' ');
  std::string name2 = "ANNA QUILL" + std::string(20, ' ');
  EXPECT_EQ(p.File("Vornpts"),
            "Brimwold - Point Standings\r\n" + name1 + "    2500\r\n" + name2 + "    2500\r\n");
  EXPECT_EQ(p.File("Vornptsg"), "Brimwold - Point Standings\r\n" + esc(2) + name1 + esc(7) +
                                    "    2500\r\n" + esc(2) + name2 + esc(7) + "    2500\r\n");

  EXPECT_EQ(p.File("NEW_QUES.DAT"), "WHO  ME?,YOU  YES,JOHN SMITH\r\n");
  const std::string stamp = "12-22-26 10:00";
  EXPECT_EQ(p.File("vorn.log"), stamp + " JOHN SMITH\r\n" +                            //
                                    stamp + " User elected to play\r\n" +              //
                                    stamp + " Challenged ANNA QUILL\r\n" +             //
                                    stamp + " Question asked : WHAT IS THE CAPITAL OF FRANCE\r\n" +
                                    stamp + " Correct answer: Paris\r\n" +             //
                                    stamp + " User answerd: PARIS\r\n" +               //
                                    stamp + " User answered correctly \r\n" +          //
                                    stamp + " User question: WHO  ME?\r\n" +           //
                                    stamp + " User answer: YOU  YES\r\n");

  // Flag 4 of byte 392 of the caller's USERS record is cleared, the others kept.
  std::string users = p.File("PCB/USERS");
  ASSERT_GE(users.size(), 2 * kUserRecordSize);
  EXPECT_EQ(static_cast<unsigned char>(users[kUserRecordSize + kUserFlagsOffset]), 0xFB);

  EXPECT_EQ(p.rig->layer->DoorName, "VORN708");
  EXPECT_EQ(Count(p.sent, "Do you want ANSI graphics?"), 1u);
  EXPECT_EQ(Count(p.sent, "~male art~"), 1u);
  EXPECT_EQ(Count(p.sent, "Hang on while I get the other Players!"), 2u);  // created, then read
  EXPECT_NE(p.sent.find("*****   (Max 5 )"), std::string::npos);
  EXPECT_NE(p.sent.find("You now have 2500 total points."), std::string::npos);
  EXPECT_NE(p.sent.find("Thank you for playing"), std::string::npos);
  EXPECT_NE(p.sent.find("Returning you back to  "), std::string::npos);
  std::string reset = "\x1b[" + p.rig->layer->ColourTable()[0] + "m";
  EXPECT_EQ(p.sent.substr(p.sent.size() - reset.size()), reset);
}

TEST(Visit, SecondCallTheSameDayIsTurnedAwayAndRewritesNothing) {
  GameBoard game = VisitBoard();
  Played first = Play(game, std::string(kToTheQuestion) + "paris\r\r\r\r\r\r");
  ASSERT_EQ(first.code, 0);
  ASSERT_FALSE(first.cutShort);
  GameBoard again = VisitBoard();
  for (const char* name : {"VORN.USR", "nextques.dat"}) again.files[name] = first.File(name);

  // ANSI yes, a key, no help, the Enter after the refusal, no question, no review.
  Played p = Play(again, "y\rx\r\r\rn\r");
  ASSERT_EQ(p.code, 0);
  EXPECT_FALSE(p.cutShort);
  EXPECT_NE(p.sent.find("Welcome back JOHN SMITH"), std::string::npos);
  EXPECT_NE(p.sent.find("Sorry you have had your chance to play today"), std::string::npos);
  EXPECT_NE(p.sent.find("Try again tomorrow!"), std::string::npos);
  EXPECT_EQ(p.sent.find("Who do you wish to challenge?"), std::string::npos);
  EXPECT_NE(p.sent.find("Would you like to enter a question?"), std::string::npos);
  EXPECT_EQ(p.File("VORN.USR"), first.File("VORN.USR"));
  EXPECT_FALSE(p.Exists("vorn.bup"));
  EXPECT_EQ(p.File("nextques.dat"), first.File("nextques.dat"));
}

TEST(Visit, CarrierLostAtTheTitleSavesTheEnrolledCaller) {
  GameBoard game = VisitBoard();
  Played p = Play(game, "y\r", 1000);  // the title's key is never typed
  ASSERT_EQ(p.code, 0);
  EXPECT_TRUE(p.cutShort);
  PlayerRecord sysop = Player("ANNA", "QUILL", "800101", 1, 2500);
  PlayerRecord caller = Player("JOHN", "SMITH", "", 2, 0);
  caller.Sex = 'M';
  EXPECT_EQ(p.File("vorn.bup"), PlayerFileBytes({sysop}));
  EXPECT_EQ(p.File("VORN.USR"), PlayerFileBytes({sysop, caller}));
  EXPECT_EQ(p.sent.find("Welcome"), std::string::npos);
  EXPECT_EQ(p.File("vorn.log"), "");  // the log was open, nothing had happened yet
}

TEST(Visit, CarrierLostAtTheAnsiQuestionTouchesNoGameFile) {
  GameBoard game = VisitBoard();
  Played p = Play(game, "", 1000);
  ASSERT_EQ(p.code, 0);
  EXPECT_TRUE(p.cutShort);
  EXPECT_NE(p.sent.find("Do you want ANSI graphics?  (y/n) "), std::string::npos);
  for (const char* name : {"VORN.USR", "vorn.bup", "vorn.log", "nextques.dat", "BLT1"}) {
    EXPECT_FALSE(p.Exists(name)) << name;
  }
}

TEST(Visit, AnsiQuestionRepeatsUntilYesOrNoAndNoReturnsToTheBoard) {
  GameBoard game = VisitBoard();
  Played p = Play(game, "x\rn\r");
  ASSERT_EQ(p.code, 0);
  EXPECT_FALSE(p.cutShort);
  EXPECT_EQ(Count(p.sent, "Do you want ANSI graphics?"), 2u);
  EXPECT_FALSE(p.rig->layer->VisitOver);
  EXPECT_FALSE(p.Exists("VORN.USR"));
  EXPECT_FALSE(p.Exists("vorn.log"));
}

TEST(Visit, CallerWithGraphicsIsNotAskedForThem) {
  GameBoard game = VisitBoard();
  game.pcboard.sys.Graphics = 'Y';
  Played p = Play(game, "x\rn\rn\rn\r");  // a key, no help, declines, no question, no review
  ASSERT_EQ(p.code, 0);
  EXPECT_FALSE(p.cutShort);
  EXPECT_EQ(p.sent.find("ANSI graphics"), std::string::npos);
  EXPECT_NE(p.sent.find("Do you wish to play (Y or n)"), std::string::npos);
  // Declining skips the turn: the enrolled caller is not kept.
  EXPECT_EQ(p.File("VORN.USR"), PlayerFileBytes({Player("ANNA", "QUILL", "800101", 1, 2500)}));
  EXPECT_FALSE(p.Exists("vorn.bup"));
}

// "$SYSOP$" is PCBOARD.DAT's sysop; a board that gives none (DOOR32.SYS, a short DOOR.SYS, no
// PCBOARD.DAT) has the sysop of the configuration.
TEST(Visit, TheSysopsNameInDisplayFilesComesFromTheConfigurationWhenTheBoardGivesNone) {
  for (const char* boardsSysop : {"", "Board Sysop"}) {
    GameBoard game = VisitBoard();
    game.pcboard.sys.Graphics = 'Y';
    game.pcboard.dat[2] = boardsSysop;
    game.files["bwd.dat"] = "~art by $SYSOP$~\r\n";
    Played p = Play(game, "x\rn\rn\rn\r");
    ASSERT_EQ(p.code, 0);
    std::string want = *boardsSysop ? "~art by Board Sysop~" : "~art by Anna Quill~";
    EXPECT_NE(p.sent.find(want), std::string::npos) << boardsSysop;
  }
}

// Every guess wrong, "try again" answered with Enter: the number of guesses the setting gives.
TEST(Visit, ChancesAreCappedAtTenAndNeverBelowOne) {
  struct Case {
    const char* chances;
    int guesses;
  };
  for (const Case c : {Case{"25", 10}, Case{"0", 1}, Case{"3", 3}}) {
    GameBoard game = VisitBoard();
    game.Setting(9) = c.chances;
    game.Setting(13) = "N";  // no answer offered
    std::string script(kToTheQuestion);
    for (int i = 0; i < c.guesses; ++i) script += i + 1 < c.guesses ? "rome\r\r" : "rome\r";
    script += "\r\r\rn\r";  // after the guesses, the standings, no question, no review
    Played p = Play(game, script);
    ASSERT_EQ(p.code, 0) << c.chances;
    EXPECT_FALSE(p.cutShort) << c.chances;
    EXPECT_EQ(Count(p.sent, "guess was wrong"), static_cast<std::size_t>(c.guesses)) << c.chances;
    EXPECT_EQ(Count(p.sent, "Would you care to try again"),
              static_cast<std::size_t>(c.guesses - 1))
        << c.chances;
    EXPECT_NE(p.sent.find("You will have " + std::to_string(c.guesses) + " chances"),
              std::string::npos)
        << c.chances;
    // The sysop held off the challenge: 500 points, and stays on top by points.
    EXPECT_EQ(p.File("VORN.USR").substr(0, 83),
              PlayerFileBytes({[] {
                PlayerRecord r = Player("ANNA", "QUILL", "800101", 1, 3000);
                r.TimesChallenged.Set(1);
                return r;
              }()}))
        << c.chances;
  }
}

TEST(Visit, WrongGuessesLowerTheStakeRevealTheAnswerAndPayTheDefender) {
  GameBoard game = VisitBoard();
  game.files["QUESTION.DAT"] = QuestionFileBytes({{"THE FAMOUS FORMULA", "E=MC2"}});
  game.Setting(18) = "Y";
  game.Setting(19) = "1000";
  std::string script(kToTheQuestion);
  script += "e=mc3\r\r" "e=m\r\r" "emc2\r";  // three wrong guesses
  script += "\r";                            // after the guesses
  script += "\r\r";                          // see the answer, Enter
  script += "\r\rn\r";                       // the standings, no question, no review
  Played p = Play(game, script);
  ASSERT_EQ(p.code, 0);
  EXPECT_FALSE(p.cutShort);
  EXPECT_NE(p.sent.find("For every wrong guess the points you are playing for will be reduced by "
                        "1000"),
            std::string::npos);
  std::size_t first = p.sent.find("You are playing for 2500");
  std::size_t second = p.sent.find("You are playing for 1500");
  std::size_t third = p.sent.find("You are playing for 500");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(p.sent.find("*=**N   (Max 5 )"), std::string::npos);
  EXPECT_NE(p.sent.find("E=MCN   (Max 5 )"), std::string::npos);  // revealed by the first guess
  EXPECT_NE(p.sent.find("The correct answer was: E=MC2"), std::string::npos);

  PlayerRecord sysop = Player("ANNA", "QUILL", "800101", 1, 3000);
  sysop.TimesChallenged.Set(1);
  PlayerRecord caller = Player("JOHN", "SMITH", "261222", 2, 0);
  caller.Sex = 'M';
  EXPECT_EQ(p.File("VORN.USR"), PlayerFileBytes({sysop, caller}));
  // Not answered: the question stays in play.
  QuestionRecord pointer = QuestionOf("2", "0");
  EXPECT_EQ(p.File("nextques.dat"), Bytes(&pointer, sizeof pointer));
}

TEST(Visit, FullLadderRefusesTheCallerAndChangesNoFile) {
  for (int records : {400, 401}) {
    GameBoard game = VisitBoard();
    std::vector<PlayerRecord> players;
    for (int i = 1; i <= records; ++i) {
      players.push_back(Player("PLAYER", "NO" + std::to_string(i), "261201", i, 0));
    }
    game.files["VORN.USR"] = PlayerFileBytes(players);
    Played p = Play(game, "y\r\r");
    ASSERT_EQ(p.code, 0) << records;
    EXPECT_NE(p.sent.find("Notify the SYSOP that the user file has reached its max"),
              std::string::npos)
        << records;
    EXPECT_NE(p.sent.find("Thank you !!"), std::string::npos) << records;
    EXPECT_EQ(p.sent.find("Version 7.08"), std::string::npos) << records;
    EXPECT_EQ(p.File("VORN.USR"), game.files["VORN.USR"]) << records;
    EXPECT_FALSE(p.Exists("vorn.bup")) << records;
    EXPECT_FALSE(p.Exists("BLT1")) << records;
  }
}

TEST(Visit, StoredNamesWithControlBytesAreShownAndWrittenWithQuestionMarks) {
  GameBoard game = VisitBoard();
  // A record an older door stored from a board's name, escape sequences and all.
  PlayerRecord stored = Player("EVE\x1b]0;X\x07", "MAL\x9bLORY", "261201", 2, 100);
  const std::string storedName = stored.FullName.Get();
  const std::string shown = "EVE?]0;X? MAL?LORY";
  game.files["VORN.USR"] = PlayerFileBytes({Player("ANNA", "QUILL", "800101", 1, 2500), stored});
  // To the offers, challenge position 2, answer, then Enter through to the end.
  Played p = Play(game, "y\rx\r\r2\r\rparis\r\r\r\r\r\r");
  ASSERT_EQ(p.code, 0);
  EXPECT_FALSE(p.cutShort);
  EXPECT_NE(p.sent.find("2 - \x1b[" + p.rig->layer->ColourTable()[6] + "m" + shown),
            std::string::npos)
      << "the offer";
  EXPECT_NE(p.sent.find("You have challenged " + shown), std::string::npos);
  EXPECT_NE(p.sent.find("If you answer wrong " + shown + " gets 500 points."), std::string::npos);
  for (const char* bytes : {"\x1b]", "\x07", "\x9b"}) {
    EXPECT_EQ(p.sent.find(bytes), std::string::npos) << ::testing::PrintToString(bytes);
  }
  EXPECT_NE(p.File("BLT1").find("MAL?LORY  "), std::string::npos) << "the pyramid";
  EXPECT_NE(p.File("Vornpts").find(shown), std::string::npos);
  EXPECT_NE(p.File("vorn.log").find("Challenged " + shown), std::string::npos);
  for (const char* name : {"BLT1", "BLT1G", "Vornpts", "Vornptsg", "vorn.log"}) {
    EXPECT_EQ(p.File(name).find_first_of("\x07\x9b"), std::string::npos) << name;
  }
  // The player file keeps what it held: the sysop mends the name in vornutil.
  EXPECT_NE(p.File("VORN.USR").find(storedName), std::string::npos);
}

TEST(Visit, WithoutAQuestionFileNoTurnIsTakenOrSaved) {
  GameBoard game = VisitBoard();
  game.files.erase("QUESTION.DAT");
  // ANSI yes, the Enter after the missing file, a key, no help, the Enter after "no question".
  Played p = Play(game, "y\r\rx\r\r\rn\r");
  ASSERT_EQ(p.code, 0);
  EXPECT_FALSE(p.cutShort);
  EXPECT_NE(p.sent.find("Question File not found"), std::string::npos);
  EXPECT_NE(p.sent.find("Notify the Sysop!!"), std::string::npos);
  EXPECT_NE(p.sent.find("There is no question to play today"), std::string::npos);
  EXPECT_EQ(p.sent.find("Do you wish to play"), std::string::npos);
  EXPECT_EQ(p.sent.find("G O O D"), std::string::npos);
  EXPECT_NE(p.sent.find("Thank you for playing"), std::string::npos);
  // The sysop's new file is all there is: the caller was not stamped or kept.
  EXPECT_EQ(p.File("VORN.USR"), PlayerFileBytes({Player("ANNA", "QUILL", "800101", 1, 2500)}));
  EXPECT_FALSE(p.Exists("vorn.bup"));
}

// Runs one visit with `onWait` called after each of its waits, as another node acts meanwhile.
// The caller types each key a second after the last, so that the visit waits for every one.
Played PlayBeside(const GameBoard& game, std::string_view script,
                  const std::function<void(DoorRig&, std::int64_t)>& onWait) {
  Played p;
  p.rig = std::make_unique<DoorRig>(game.pcboard);
  for (const auto& [name, bytes] : game.files) p.rig->dir.Write(name, bytes);
  for (std::size_t i = 0; i < script.size(); ++i) {
    p.rig->line->Type(script.substr(i, 1), static_cast<std::int64_t>(i + 1) * 1000);
  }
  DoorRig& rig = *p.rig;
  rig.clock.onWait = [&rig, &onWait](std::int64_t tick) { onWait(rig, tick); };
  p.code = p.rig->Run([](DoorLayer& door) { RunVisit(door); });
  rig.clock.onWait = nullptr;
  p.sent = p.rig->Sent();
  p.cutShort = p.rig->layer->VisitOver;
  return p;
}

// A won turn against the sysop and no question, no review.
const std::string kWonTurn = std::string(kToTheQuestion) + "paris\r\r\r" + "n\rn\r";

TEST(Visit, APlayerFileHeldByAnotherNodeTurnsNobodyAwayAndTheSaveWaitsForIt) {
  GameBoard game = VisitBoard();
  game.files["VORN.USR"] = PlayerFileBytes({Player("ANNA", "QUILL", "800101", 1, 2500)});
  // Another node holds the lock from before this caller arrives until 5 s after this door
  // began to wait for it.
  FileLock otherNode;
  bool released = false;
  std::int64_t waitingFrom = -1;
  Played p = PlayBeside(game, kWonTurn, [&](DoorRig& rig, std::int64_t tick) {
    if (released) return;
    ASSERT_EQ(otherNode.TryLock("VORN.USR"), 0);  // taken at the first wait, the ANSI question
    if (waitingFrom < 0 && rig.Sent().find("Saving your turn...") != std::string::npos) {
      waitingFrom = tick;
    }
    if (waitingFrom >= 0 && tick - waitingFrom >= 5000) {
      otherNode.Release();
      released = true;
    }
  });
  ASSERT_EQ(p.code, 0);
  EXPECT_FALSE(p.cutShort);
  EXPECT_EQ(p.sent.find("another node"), std::string::npos);
  EXPECT_NE(p.sent.find("Who do you wish to challenge?"), std::string::npos);
  EXPECT_EQ(Count(p.sent, "Saving your turn..."), 1u);
  EXPECT_GE(waitingFrom, 0);
  // The turn is kept, and shown once saved.
  EXPECT_EQ(p.File("VORN.USR"), PlayerFileAfterAWin());
  std::size_t saving = p.sent.find("Saving your turn...");
  EXPECT_NE(p.sent.find(Centre("SMITH     "), saving), std::string::npos);
  EXPECT_NE(p.sent.find("Thank you for playing"), std::string::npos);
  FileLock after;
  EXPECT_EQ(after.TryLock("VORN.USR"), 0);
}

TEST(Visit, ALockHeldAllTheWaitEndsTheDoorThroughTheFatalPathNamingTheLockFile) {
  GameBoard game = VisitBoard();
  const std::string before = PlayerFileBytes({Player("ANNA", "QUILL", "800101", 1, 2500)});
  game.files["VORN.USR"] = before;
  FileLock hung;
  std::int64_t waitingFrom = -1;
  Played p = PlayBeside(game, kWonTurn, [&](DoorRig& rig, std::int64_t tick) {
    ASSERT_EQ(hung.TryLock("VORN.USR"), 0);
    if (waitingFrom < 0 && rig.Sent().find("Saving your turn...") != std::string::npos) {
      waitingFrom = tick;
    }
  });
  EXPECT_EQ(p.code, 99);
  const std::string lockFile = p.rig->dir / "VORN.USR.lck";
  EXPECT_NE(p.File("$door.err").find("Error: Lock still held after 30 seconds: " + lockFile),
            std::string::npos)
      << p.File("$door.err");
  EXPECT_GE(p.rig->clock.Tick() - waitingFrom, 30000);
  EXPECT_EQ(p.File("VORN.USR"), before);
  EXPECT_FALSE(p.Exists("vorn.bup"));
}

TEST(Visit, ThePlayerFileIsNeverLockedWhileTheCallerIsWaitedFor) {
  GameBoard game = VisitBoard();
  int waits = 0, busy = 0;
  Played p = PlayBeside(game, kWonTurn, [&](DoorRig& rig, std::int64_t) {
    if (!rig.dir.Exists("VORN.USR")) return;
    FileLock other;
    ++waits;
    if (other.TryLock("VORN.USR") == kDosLockViolation) ++busy;
  });
  EXPECT_EQ(p.code, 0);
  EXPECT_EQ(p.File("VORN.USR"), PlayerFileAfterAWin());
  EXPECT_GT(waits, 10);
  EXPECT_EQ(busy, 0);
}

// The turn of MARY JONES on another node, saved while JOHN SMITH plays: she was enrolled and
// failed against the sysop, who won the defender's 500 points.
std::string AnotherNodesSave() {
  PlayerRecord sysop = Player("ANNA", "QUILL", "800101", 1, 3000);
  sysop.TimesChallenged.Set(1);
  PlayerRecord mary = Player("MARY", "JONES", "261222", 2, 0);
  mary.Sex = 'M';
  return PlayerFileBytes({sysop, mary});
}

// Writes the other node's file (and `pointer` as nextques.dat when given) the first time the
// visit has shown `when`.
std::function<void(DoorRig&, std::int64_t)> SaveOnAnotherNode(std::string when,
                                                              std::string players,
                                                              std::string pointer = {}) {
  auto done = std::make_shared<bool>(false);
  return [=](DoorRig& rig, std::int64_t) {
    if (*done || rig.Sent().find(when) == std::string::npos) return;
    *done = true;
    rig.dir.Write("VORN.USR", players);
    if (!pointer.empty()) rig.dir.Write("nextques.dat", pointer);
  };
}

TEST(Visit, AnotherNodesSaveMeanwhileIsKeptAndTheTurnIsMadeAgainOnIt) {
  GameBoard game = VisitBoard();
  game.files["VORN.USR"] = PlayerFileBytes({Player("ANNA", "QUILL", "800101", 1, 2500)});
  const std::string other = AnotherNodesSave();
  Played p = PlayBeside(game, kWonTurn, SaveOnAnotherNode("Do you wish to play", other));
  ASSERT_EQ(p.code, 0);
  EXPECT_FALSE(p.cutShort);

  // John, not on that ladder, comes in at the bottom with his turn: the stake, and the
  // exchange with the sysop, who still stood above him; then the sort by points.
  PlayerRecord sysop = Player("ANNA", "QUILL", "800101", 1, 3000);
  sysop.TimesChallenged.Set(2);
  sysop.TimesLost.Set(1);
  sysop.LostOnQuestion.Set(2);
  PlayerRecord john = Player("JOHN", "SMITH", "261222", 2, 2500);
  john.Sex = 'M';
  PlayerRecord mary = Player("MARY", "JONES", "261222", 3, 0);
  mary.Sex = 'M';
  EXPECT_EQ(p.File("VORN.USR"), PlayerFileBytes({sysop, john, mary}));
  EXPECT_EQ(p.File("vorn.bup"), other);

  // The standings and both bulletins are of that ladder.
  std::size_t saved = p.sent.find("Hang on a second or two!!!");
  ASSERT_NE(saved, std::string::npos);
  EXPECT_NE(p.sent.find(Centre("SMITH      JONES     "), saved), std::string::npos);
  EXPECT_NE(p.File("BLT1").find(Centre("SMITH      JONES     ")), std::string::npos);
  EXPECT_NE(p.File("Vornpts").find("MARY JONES"), std::string::npos);
  EXPECT_NE(p.File("vorn.log").find(" Merged with another node's save: JOHN SMITH\r\n"),
            std::string::npos);
  QuestionRecord pointer = QuestionOf("3", "0");
  EXPECT_EQ(p.File("nextques.dat"), Bytes(&pointer, sizeof pointer));
}

TEST(Visit, AQuestionPointerAnotherNodeMovedOnAlreadyIsNotMovedAgain) {
  GameBoard game = VisitBoard();
  game.files["VORN.USR"] = PlayerFileBytes({Player("ANNA", "QUILL", "800101", 1, 2500)});
  QuestionRecord first = QuestionOf("2", "0");
  game.files["nextques.dat"] = Bytes(&first, sizeof first);
  // The other node's caller answered the same question and moved the pointer on.
  QuestionRecord moved = QuestionOf("3", "0");
  const std::string movedBytes = Bytes(&moved, sizeof moved);
  Played p = PlayBeside(game, kWonTurn,
                        SaveOnAnotherNode("Do you wish to play", AnotherNodesSave(), movedBytes));
  ASSERT_EQ(p.code, 0);
  EXPECT_EQ(p.File("nextques.dat"), movedBytes);
  EXPECT_NE(p.sent.find("WHAT IS THE CAPITAL OF FRANCE"), std::string::npos);
}

// vornutil's merge holds the new-question file's lock from reading it to emptying it: a
// question contributed meanwhile waits for it and lands in the emptied file, never lost.
TEST(Visit, AContributionWaitsWhileTheNewQuestionFileIsMerged) {
  GameBoard game = VisitBoard();
  game.files["NEW_QUES.DAT"] = "";
  FileLock merge;
  bool released = false;
  std::int64_t confirmedAt = -1;
  std::string atRelease;
  std::string script(kWonTurn.substr(0, kWonTurn.size() - 4));  // to the offer of a question
  script += "y\rwho, me?\ryou, yes\ry\r\rn\r";
  Played p = PlayBeside(game, script, [&](DoorRig& rig, std::int64_t tick) {
    if (released) return;
    ASSERT_EQ(merge.TryLock("NEW_QUES.DAT"), 0);
    if (confirmedAt < 0 && rig.Sent().find("Is this correct ? (Y or n)") != std::string::npos) {
      confirmedAt = tick;
    }
    if (confirmedAt >= 0 && tick - confirmedAt >= 3000) {
      atRelease = rig.dir.Read("NEW_QUES.DAT");
      merge.Release();
      released = true;
    }
  });
  ASSERT_EQ(p.code, 0);
  EXPECT_FALSE(p.cutShort);
  EXPECT_TRUE(released);
  EXPECT_EQ(atRelease, "");  // nothing was written while the merge held the file
  EXPECT_EQ(p.File("NEW_QUES.DAT"), "WHO  ME?,YOU  YES,JOHN SMITH\r\n");
  EXPECT_NE(p.sent.find("Thanks for the new question"), std::string::npos);
  FileLock after;
  EXPECT_EQ(after.TryLock("NEW_QUES.DAT"), 0);
}

TEST(Visit, ACallerWhoFindsNoRoomOnTheLadderAnotherNodeSavedChangesNothing) {
  GameBoard game = VisitBoard();
  game.files["VORN.USR"] = PlayerFileBytes({Player("ANNA", "QUILL", "800101", 1, 2500)});
  std::vector<PlayerRecord> full;
  for (int i = 1; i <= kMaxPlayers; ++i) {
    full.push_back(Player("PLAYER", std::to_string(i), "261221", i, 0));
  }
  const std::string other = PlayerFileBytes(full);
  Played p = PlayBeside(game, kWonTurn, SaveOnAnotherNode("Do you wish to play", other));
  ASSERT_EQ(p.code, 0);
  EXPECT_TRUE(p.cutShort);
  EXPECT_NE(p.sent.find("Notify the SYSOP that the user file has reached its max"),
            std::string::npos);
  EXPECT_EQ(p.File("VORN.USR"), other);
  EXPECT_FALSE(p.Exists("vorn.bup"));
  EXPECT_EQ(p.sent.find("Would you like to enter a question?"), std::string::npos);
}

TEST(Visit, ZellOptionAsksTheSexUntilAnsweredAndAWomanOnTopNamesTheLadderLarkmere) {
  GameBoard game = VisitBoard();
  game.Setting(12) = "Y";
  // ANSI yes, "x" then "f" to the sex question, a key, no help, play, position 1, the rules.
  std::string script = "y\rx\rf\rk\r\r1\r\r";
  script += "paris\r\r\rn\rn\r";  // right, congratulations, standings, no question, no review
  Played p = Play(game, script);
  ASSERT_EQ(p.code, 0);
  EXPECT_FALSE(p.cutShort);
  EXPECT_EQ(Count(p.sent, "Are you a Male or Female ?"), 2u);
  EXPECT_EQ(Count(p.sent, "~female art~"), 1u);
  EXPECT_EQ(p.sent.find("~male art~"), std::string::npos);
  std::string players = p.File("VORN.USR");
  ASSERT_EQ(players.size(), 2 * sizeof(PlayerRecord));
  EXPECT_EQ(players[82], 'F');  // the caller, now in position 1
  EXPECT_NE(p.File("BLT1").find(Centre("Larkmere") + "\r\n"), std::string::npos);
  std::size_t closing = p.sent.rfind("Thank you for playing");
  ASSERT_NE(closing, std::string::npos);
  EXPECT_NE(p.sent.find(Centre("Brimwold"), closing), std::string::npos);
}

TEST(Visit, BulletinThatCannotBeWrittenEndsThroughTheFatalPathAfterSavingTheTurn) {
  GameBoard game = VisitBoard();
  game.Setting(7) = "NOSUCHDIR\\BLT1";
  Played p = Play(game, std::string(kToTheQuestion) + "paris\r\r\r\r\r\r");
  EXPECT_EQ(p.code, 99);
  EXPECT_NE(p.File("$door.err").find("Runtime error: 3"), std::string::npos);
  EXPECT_EQ(p.File("VORN.USR"), PlayerFileAfterAWin());
  EXPECT_EQ(p.File("vorn.bup"), PlayerFileBytes({Player("ANNA", "QUILL", "800101", 1, 2500)}));
  QuestionRecord pointer = QuestionOf("3", "0");
  EXPECT_EQ(p.File("nextques.dat"), Bytes(&pointer, sizeof pointer));
}

TEST(Visit, EmptyBulletinPathWritesNoLadderBulletinAndKeepsTheTurn) {
  GameBoard game = VisitBoard();
  game.Setting(7) = "";
  Played p = Play(game, std::string(kToTheQuestion) + "paris\r\r\r\r\r\r");
  EXPECT_EQ(p.code, 0);
  EXPECT_FALSE(p.cutShort);
  EXPECT_EQ(p.File("VORN.USR"), PlayerFileAfterAWin());
  EXPECT_FALSE(p.Exists("$door.err"));
  EXPECT_FALSE(p.Exists("G"));  // what the ANSI bulletin of an empty path would be called
  EXPECT_NE(p.sent.find("Thank you for playing"), std::string::npos);
}

}  // namespace
}  // namespace brimwold
