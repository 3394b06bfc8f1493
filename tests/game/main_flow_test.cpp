// Whole visits over the in-process board: a remote caller plays from the ANSI question to the
// closing screen, and the files the visit leaves are checked.
#include "game/main_flow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "door/text_utils.h"
#include "game/ladder.h"
#include "game/question_record.h"
#include "tests/support/door_rig.h"

namespace brimwold {
namespace {

using testing::DoorRig;
using testing::RemoteCallerBoard;
using testing::TestBoard;

constexpr std::size_t kUserRecordSize = 400;
constexpr std::size_t kUserFlagsOffset = 392;

std::string Bytes(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

QuestionRecord Question(std::string_view text, std::string_view answer) {
  QuestionRecord r;
  std::memset(&r, 0, sizeof r);
  r.QuestionText.Set(text);
  r.AnswerText.Set(answer);
  return r;
}

std::string QuestionFile(const std::vector<QuestionRecord>& questions) {
  std::string bytes;
  QuestionRecord header = Question(IntToText(static_cast<int>(questions.size())), "0");
  bytes += Bytes(&header, sizeof header);
  for (const QuestionRecord& q : questions) bytes += Bytes(&q, sizeof q);
  return bytes;
}

PlayerRecord Player(std::string_view first, std::string_view last, std::string_view lastOn,
                    int position, std::int32_t points) {
  PlayerRecord r = ClearedPlayer();
  r.LastName.Set(last);
  r.FirstName.Set(first);
  r.FullName.Set(std::string(first) + " " + std::string(last));
  r.LastOn.Set(lastOn);
  r.Position.Set(position);
  r.Points.Set(points);
  return r;
}

std::string PlayerBytes(const std::vector<PlayerRecord>& players) {
  std::string bytes;
  for (const PlayerRecord& p : players) bytes += Bytes(&p, sizeof p);
  return bytes;
}

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The board of the visits: the caller JOHN SMITH without graphics, the sysop ANNA QUILL, points
// in effect, three chances, the answer offered after a failure, and one question in the pool.
struct GameBoard {
  GameBoard() {
    board.config = {"I",   "Demo Board", "Anna", "Quill", "",  "VORN.USR",     "blt1", "Y",
                    "3",   "Y",          "0",    "N",     "Y", "Y",            "N",    "N",
                    "750", "N",          "0",    "",      "QUESTION.DAT", "NEW_QUES.DAT"};
    files["QUESTION.DAT"] = QuestionFile({Question("WHAT IS THE CAPITAL OF FRANCE", "Paris")});
    files["bwd.dat"] = "~male art~\r\n";
    files["lkm.dat"] = "~female art~\r\n";
  }
  std::string& Setting(int line) { return board.config[static_cast<std::size_t>(line - 1)]; }

  TestBoard board = RemoteCallerBoard();
  std::map<std::string, std::string> files;  // game files put in the board's folder
};

struct Played {
  std::unique_ptr<DoorRig> rig;
  int code = 0;
  std::string sent;
  std::string File(const std::string& name) const { return rig->File(name); }
  bool Exists(const std::string& name) const { return rig->dir.Exists(name); }
};

// Runs one visit; the caller types `script` at once, and the carrier drops at `carrierLostAt`
// (a tick) when that is given.
Played Play(const GameBoard& game, std::string_view script, std::int64_t carrierLostAt = -1) {
  Played p;
  p.rig = std::make_unique<DoorRig>(game.board);
  for (const auto& [name, bytes] : game.files) p.rig->dir.Write(name, bytes);
  p.rig->line->Type(script);
  if (carrierLostAt >= 0) p.rig->line->SetCarrier(false, carrierLostAt);
  p.code = p.rig->Run([](DoorLayer& door) { RunVisit(door); });
  p.sent = p.rig->Sent();
  return p;
}

// ANSI yes, a key at the title, no help, play, challenge position 1, the rules' Enter.
constexpr std::string_view kToTheQuestion = "y\rx\r\r1\r\r";

TEST(Visit, FirstCallerTakesTheTopFromTheSysopAndLeavesEveryFile) {
  GameBoard game;
  std::string script(kToTheQuestion);
  script += "paris\r";                     // the right answer
  script += "\r";                          // congratulations
  script += "\r";                          // the standings
  script += "y\rwho, me?\ryou\r\r\r";      // a question contributed, confirmed, thanks
  script += "\r\r";                        // review the points bulletin, then Enter
  Played p = Play(game, script);
  ASSERT_EQ(p.code, 0);

  // The sysop's record was created alone (the backup holds it), then the caller was enrolled in
  // position 2 and took position 1 with its 2500 points; the sysop moved down one loss richer.
  PlayerRecord sysop = Player("ANNA", "QUILL", "800101", 1, 2500);
  EXPECT_EQ(p.File("vorn.bup"), PlayerBytes({sysop}));
  PlayerRecord caller = Player("JOHN", "SMITH", "261222", 1, 2500);
  caller.Sex = 'M';
  sysop.Position.Set(2);
  sysop.TimesChallenged.Set(1);
  sysop.TimesLost.Set(1);
  sysop.LostOnQuestion.Set(2);
  EXPECT_EQ(p.File("VORN.USR"), PlayerBytes({caller, sysop}));

  // The question pointer moved on from the first question.
  QuestionRecord pointer = Question("3", "0");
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

  auto esc = [&](int slot) { return "\x1b[" + p.rig->layer->ColourTable[slot] + "m"; };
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

  EXPECT_EQ(p.File("NEW_QUES.DAT"), "WHO  ME?,YOU,JOHN SMITH\r\n");
  const std::string stamp = "12-22-26 10:00";
  EXPECT_EQ(p.File("vorn.log"), stamp + " JOHN SMITH\r\n" +                            //
                                    stamp + " User elected to play\r\n" +              //
                                    stamp + " Challenged ANNA QUILL\r\n" +             //
                                    stamp + " Question asked : WHAT IS THE CAPITAL OF FRANCE\r\n" +
                                    stamp + " Correct answer: Paris\r\n" +             //
                                    stamp + " User answerd: PARIS\r\n" +               //
                                    stamp + " User answered correctly \r\n" +          //
                                    stamp + " User question: WHO, ME?\r\n" +           //
                                    stamp + " User answer: YOU\r\n");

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
  std::string reset = "\x1b[" + p.rig->layer->ColourTable[0] + "m";
  EXPECT_EQ(p.sent.substr(p.sent.size() - reset.size()), reset);
}

}  // namespace
}  // namespace brimwold
