// The real vornutil in a terminal window of 80 x 25, tried as a new sysop tries it: on a copy of
// the demo board, backing out of every question with Esc and Ctrl-C, with a long player file,
// a slow printer and no printer at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "door/records/pcboard_records.h"
#include "game/records/player_record.h"
#include "game/records/question_record.h"
#include "platform/base/record_fields.h"
#include "tests/support/door_nodes.h"
#include "tests/support/door_rig.h"
#include "tests/support/game_records.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_window.h"

namespace brimwold {
namespace {

using testing::HaveTmux;
using testing::ProgramPath;
using testing::TempDir;
using testing::TmuxWindow;
using Clock = std::chrono::steady_clock;

std::string DemoBoard() {
  return testing::SourcePath("demo/board");
}

// vornutil run in `folder` with `environment` ("NAME=value ..."), then its exit status.
std::string VornutilIn(const std::string& folder, const std::string& environment = "") {
  return "cd '" + folder + "' && env " + environment + " '" + ProgramPath("vornutil") +
         "'; echo EXIT=$?; sleep 60";
}

// vornutil's window, with the steps every test takes in it.
class VornutilWindow : public TmuxWindow {
 public:
  VornutilWindow(const TempDir& dir, const std::string& command) : TmuxWindow(dir.Path(), command) {}

  // Past the title screen to the bar.
  void Start() {
    ASSERT_TRUE(Shows("Press any key to continue")) << Screen();
    Keys("Enter");
    ASSERT_TRUE(Shows("[ Brimwold File Utility ]")) << Screen();
  }
  // The bar's "U" or "Q" opens its pull-down on item 1.
  void OpenMenu(const std::string& letter) {
    Keys(letter);
    ASSERT_TRUE(Shows(letter == "u" ? "List users (Screen )" : "Verify Question file"));
  }
  void Choose(int item) {
    for (int i = 1; i < item; ++i) Keys("Down");
    Keys("Enter");
  }
  // Until `text` is no longer on the screen.
  bool Gone(const std::string& text, int timeoutMs = 5000) {
    for (int waited = 0; waited < timeoutMs; waited += 100) {
      if (Screen().find(text) == std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Until the screen is other than `screen`.
  bool Changed(const std::string& screen, int timeoutMs = 5000) {
    for (int waited = 0; waited < timeoutMs; waited += 100) {
      if (Screen() != screen) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  void Leave() {
    Keys("Escape");
    Keys("Escape");
    ASSERT_TRUE(Shows("EXIT=0")) << Screen();
  }
};

// A copy of the demo board with vornutil's settings for it: the answers its first run takes.
class VornutilOnTheDemoBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::copy(DemoBoard(), board, std::filesystem::copy_options::recursive);
    dir.Write("board/VORNUTIL.cfg", "VORN.USR\r\npcboard\\\r\n");
    players = dir.Read("board/VORN.USR");
    ASSERT_FALSE(players.empty());
  }
  std::string Players() const { return dir.Read("board/VORN.USR"); }

  TempDir dir;
  std::string board = dir / "board";
  std::string players;
};

TEST_F(VornutilOnTheDemoBoard, TheFirstRunsAnswersAsTheReadmeGivesThem) {
  std::filesystem::remove(dir / "board/VORNUTIL.cfg");
  VornutilWindow window(dir, VornutilIn(board));
  ASSERT_TRUE(window.Shows("Press any key to continue")) << window.Screen();
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("Enter the name of your Vorn user file")) << window.Screen();
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("Enter the Entire path of your PCBoard users file")) << window.Screen();
  window.Keys("pcboard Enter");
  ASSERT_TRUE(window.Shows("[ Brimwold File Utility ]")) << window.Screen();
  EXPECT_EQ(dir.Read("board/VORNUTIL.cfg"), "VORN.USR\r\npcboard\\\r\n");
  window.OpenMenu("u");
  window.Choose(5);  // Verify users file
  ASSERT_TRUE(window.Shows("Total users saved")) << window.Screen();
  std::string screen = window.Screen();
  EXPECT_NE(screen.find("EDWIN HOLLOWAY Verified..."), std::string::npos) << screen;
  EXPECT_NE(screen.find("MABEL TREGARTHEN Not found...    Deleted..."), std::string::npos);
  EXPECT_EQ(screen.find("Pcboard user index file not found"), std::string::npos) << screen;
  window.Keys("x");
  ASSERT_TRUE(window.Shows("Rebuilding user file..  Done")) << window.Screen();
  window.Keys("x");
  window.Leave();
  EXPECT_EQ(Players().size(), players.size() - sizeof(PlayerRecord));
}

TEST_F(VornutilOnTheDemoBoard, DeleteUsersBacksOutAtEveryQuestionAndARealYesDeletes) {
  VornutilWindow window(dir, VornutilIn(board));
  window.Start();
  window.OpenMenu("u");
  window.Choose(3);
  const std::string sure = "Do you really want to delete by date?";
  const std::string correct = "Is this correct (Y or n)";
  for (const std::string key : {"Escape", "C-c"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(window.Shows(sure)) << window.Screen();
    window.Keys(key);
    ASSERT_TRUE(window.Gone(sure)) << window.Screen();
    window.Keys("Enter");  // the item again
    ASSERT_TRUE(window.Shows(sure)) << window.Screen();
    window.Keys("y Enter 6 Enter 5 Enter 99 Enter");
    ASSERT_TRUE(window.Shows(correct)) << window.Screen();
    window.Keys(key);
    ASSERT_TRUE(window.Gone(correct)) << window.Screen();
    EXPECT_EQ(Players(), players);
    window.Keys("Enter");
  }
  // Esc at the month.
  ASSERT_TRUE(window.Shows(sure)) << window.Screen();
  window.Keys("y Enter");
  ASSERT_TRUE(window.Shows("Enter month as NN")) << window.Screen();
  window.Keys("Escape");
  ASSERT_TRUE(window.Gone("Enter month as NN")) << window.Screen();
  EXPECT_EQ(Players(), players);

  // A real "y": the players not on since 01/10/24 go, vorn.sav holds the file as it was.
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows(sure)) << window.Screen();
  window.Keys("y Enter 1 Enter 10 Enter 24 Enter");
  ASSERT_TRUE(window.Shows(correct)) << window.Screen();
  window.Keys("y Enter");
  ASSERT_TRUE(window.Shows("Total number of users saved  6")) << window.Screen();
  EXPECT_NE(window.Screen().find("JASPER KNOWLES     ..... Purged"), std::string::npos);
  window.Keys("x");
  window.Leave();
  EXPECT_EQ(Players().size(), 6 * sizeof(PlayerRecord));
  EXPECT_EQ(dir.Read("board/vorn.sav"), players);
}

TEST_F(VornutilOnTheDemoBoard, DeleteUserByNameBacksOutWithEscOrCtrlCAndKeepsABackup) {
  VornutilWindow window(dir, VornutilIn(board));
  window.Start();
  window.OpenMenu("u");
  const std::string more = "Would you like to purge more?";
  for (const std::string key : {"Escape", "C-c", "n Enter"}) {
    SCOPED_TRACE(key);
    window.Choose(4);
    ASSERT_TRUE(window.Shows("Enter user FULL name")) << window.Screen();
    window.Keys("'jasper knowles' Enter");
    ASSERT_TRUE(window.Shows("User found and deleted")) << window.Screen();
    ASSERT_TRUE(window.Shows(more)) << window.Screen();
    window.Keys(key);
    ASSERT_TRUE(window.Gone(more)) << window.Screen();
    if (key != "n Enter") {
      EXPECT_EQ(Players(), players);
      EXPECT_FALSE(dir.Exists("board/vorn.sav"));
    }
    window.Keys("Up Up Up");  // back to item 1
  }
  window.Leave();
  EXPECT_EQ(Players().size(), players.size() - sizeof(PlayerRecord));
  EXPECT_EQ(Players().find("JASPER KNOWLES"), std::string::npos);
  EXPECT_EQ(dir.Read("board/vorn.sav"), players);
}

TEST_F(VornutilOnTheDemoBoard, EditUserFileBacksOutOfEveryFieldAndTheConfirmation) {
  VornutilWindow window(dir, VornutilIn(board));
  window.Start();
  window.OpenMenu("u");
  window.Choose(6);
  const std::string name = "Enter user FULL name";
  const std::string correct = "Is this all correct?";
  // Esc six times, with 999999 typed as the date: back at the name after the first.
  ASSERT_TRUE(window.Shows(name)) << window.Screen();
  window.Keys("'dora fenwick' Enter");
  ASSERT_TRUE(window.Shows("Date last on (YYMMDD)")) << window.Screen();
  window.Keys("999999");
  window.Keys("Escape");
  ASSERT_TRUE(window.Gone("Date last on")) << window.Screen();
  for (const std::string key : {"Escape", "C-c", "Down"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(window.Shows(name)) << window.Screen();
    window.Keys("'dora fenwick' Enter");
    ASSERT_TRUE(window.Shows("Date last on (YYMMDD)")) << window.Screen();
    window.Keys("999999 Enter Enter Enter Enter Enter m Enter");
    ASSERT_TRUE(window.Shows(correct)) << window.Screen();
    window.Keys(key);
    ASSERT_TRUE(window.Gone(correct)) << window.Screen();
  }
  ASSERT_TRUE(window.Shows(name)) << window.Screen();
  window.Keys("quit Enter");
  ASSERT_TRUE(window.Gone(name)) << window.Screen();
  EXPECT_EQ(Players(), players);
  window.Leave();
  EXPECT_EQ(Players(), players);
}

// A door on another node saves a turn while the sysop edits a player: the edit is not written
// over it; run again, the edit is written and the door's turn is kept.
TEST_F(VornutilOnTheDemoBoard, EditUserFileWhileADoorSavesWritesNothingAndASecondTryKeepsBoth) {
  // The demo's first question, which the door asks (its pointer file is made at 2).
  const std::string questions = dir.Read("board/QUESTION.DAT");
  ASSERT_GE(questions.size(), 2 * sizeof(QuestionRecord));
  const QuestionRecord first = RecordFromBytes<QuestionRecord>(std::span(
      reinterpret_cast<const std::uint8_t*>(questions.data()) + sizeof(QuestionRecord),
      sizeof(QuestionRecord)));
  testing::TurnPlay play;
  play.opponent = 10;  // ISOLDE PEVERELL, above JASPER KNOWLES in place 11
  play.answer = first.AnswerText.Get();
  play.pointsInEffect = true;
  const testing::TurnScript turn = testing::ChallengeTurn(play);
  testing::NodeDoor door(board, 2, "Jasper Knowles");
  ASSERT_TRUE(door.Play(turn.beforeSave, 30000)) << door.Output();

  VornutilWindow window(dir, VornutilIn(board));
  window.Start();
  window.OpenMenu("u");
  window.Choose(6);
  const std::string name = "Enter user FULL name";
  const std::string correct = "Is this all correct?";
  auto editEdwin = [&] {
    ASSERT_TRUE(window.Shows(name)) << window.Screen();
    window.Keys("'edwin holloway' Enter");
    ASSERT_TRUE(window.Shows("Date last on (YYMMDD)")) << window.Screen();
    window.Keys("Enter Enter Enter Enter 777 Enter Enter");
    ASSERT_TRUE(window.Shows(correct)) << window.Screen();
    window.Keys("Enter");
    ASSERT_TRUE(window.Gone(correct)) << window.Screen();
  };
  editEdwin();

  // The door's turn is saved meanwhile.
  ASSERT_TRUE(door.Answer(turn.save, 30000)) << door.Output();
  ASSERT_TRUE(door.Answer(turn.afterSave.front(), 30000)) << door.Output();
  const std::string saved = Players();
  ASSERT_NE(saved, players);

  ASSERT_TRUE(window.Shows(name)) << window.Screen();
  window.Keys("quit Enter");
  ASSERT_TRUE(window.Shows("The player file changed while you worked (a game was saved);"))
      << window.Screen();
  EXPECT_TRUE(window.Shows("nothing was written. Please run the item again."));
  EXPECT_EQ(Players(), saved);
  window.Keys("x");
  ASSERT_TRUE(window.Gone("The player file changed")) << window.Screen();

  // The second try works on the file the door left (the menu still marks the item).
  window.Keys("Enter");
  editEdwin();
  ASSERT_TRUE(window.Shows(name)) << window.Screen();
  window.Keys("quit Enter");
  ASSERT_TRUE(window.Gone(name)) << window.Screen();
  window.Leave();
  std::string now = Players();
  ASSERT_EQ(now.size(), saved.size());
  for (std::size_t at = 0; at < now.size(); at += sizeof(PlayerRecord)) {
    PlayerRecord before = RecordFromBytes<PlayerRecord>(
        std::span(reinterpret_cast<const std::uint8_t*>(saved.data()) + at, sizeof(PlayerRecord)));
    PlayerRecord after = RecordFromBytes<PlayerRecord>(
        std::span(reinterpret_cast<const std::uint8_t*>(now.data()) + at, sizeof(PlayerRecord)));
    if (before.FullName.Get() == "EDWIN HOLLOWAY") before.Points.Set(777);
    EXPECT_EQ(testing::RecordText(after), testing::RecordText(before)) << before.FullName.Get();
  }
  EXPECT_NE(now.find("JASPER KNOWLES"), std::string::npos);

  ASSERT_TRUE(door.Play({turn.afterSave.begin() + 1, turn.afterSave.end()}, 30000))
      << door.Output();
  EXPECT_EQ(door.Wait(30000), 0) << dir.Read("board/$door.err");
}

// The desk as it was after a message box and after Verify Question file's message: nothing of
// them stays behind, and the shadow of the next window shows none of their letters.
TEST_F(VornutilOnTheDemoBoard, MessagesLeaveTheScreenAsItWasAndNoPrinterIsSaidSo) {
  std::filesystem::remove(dir / "board/QUESTION.DAT");
  VornutilWindow window(dir, VornutilIn(board, "-u LPT1 PATH=/nonexistent"));
  window.Start();
  window.OpenMenu("q");
  const std::string before = window.Screen();
  window.Choose(1);
  ASSERT_TRUE(window.Shows("Could not find QUESTION.DAT file")) << window.Screen();
  window.Keys("x");
  ASSERT_TRUE(window.Gone("Could not find")) << window.Screen();
  EXPECT_EQ(window.Screen(), before);
  window.Keys("Down Down Down Down Enter");  // Print Question file
  ASSERT_TRUE(window.Shows("No printer: set LPT1 to a file or device, or install lp"))
      << window.Screen();
  window.Keys("x");
  ASSERT_TRUE(window.Gone("No printer")) << window.Screen();
  window.Keys("Up Up Up Up");
  EXPECT_EQ(window.Screen(), before);
  window.Keys("Escape");  // alone: Esc and a letter at once are Alt and the letter
  window.Keys("u");
  window.Keys("Down Enter");  // Print user list
  ASSERT_TRUE(window.Shows("No printer: set LPT1 to a file or device, or install lp"))
      << window.Screen();
  EXPECT_EQ(window.Screen().find("Turn on Printer!"), std::string::npos);
  window.Keys("x");
  ASSERT_TRUE(window.Gone("No printer")) << window.Screen();
  window.Leave();
}

// 61 players, their initials P but for three Q players whose index file is missing, and one P
// player PCBoard does not know.
struct LongPlayerFile {
  LongPlayerFile() {
    for (int i = 1; i <= 58; ++i) {
      Add("PLAYER " + std::to_string(i));
      if (i != 33) index.push_back("PLAYER " + std::to_string(i));
      if (i == 20 || i == 21 || i == 45) Add("QUILLON " + std::to_string(i));
    }
  }
  void Add(const std::string& name) {
    bytes += testing::PlayerFileBytes({testing::PlayerBuilder(testing::FilledPlayer(0))
                                           .FullName(name)
                                           .LastOn("240101")
                                           .Position(static_cast<int>(names.size() + 1))
                                           .Sex('M')});
    names.push_back(name);
  }
  std::string IndexBytes() const {
    std::string out;
    for (const std::string& name : index) {
      UserIndexRecord r;
      r.Unused0[0] = r.Unused0[1] = 0;
      r.Name.Set(name);
      out.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return out;
  }
  std::vector<std::string> names;
  std::vector<std::string> index;
  std::string bytes;
};

TEST(VornutilProgram, VerifyUsersFileShowsEveryPlayerAtSomePauseAndTheTotalsAtTheEnd) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  LongPlayerFile file;
  dir.Write("VORNUTIL.cfg", "VORN.USR\r\npcb\\\r\n");
  dir.Write("VORN.USR", file.bytes);
  ::mkdir((dir / "pcb").c_str(), 0755);
  dir.Write("pcb/pcbndx.P", file.IndexBytes());
  VornutilWindow window(dir, VornutilIn(dir.Path()));
  window.Start();
  window.OpenMenu("u");
  window.Choose(5);
  std::vector<std::string> pages;
  for (int page = 0; page < 6; ++page) {
    ASSERT_TRUE(window.Shows("to continue")) << window.Screen();
    pages.push_back(window.Screen());
    if (pages.back().find("Rebuilding user file..  Done") != std::string::npos) break;
    window.Keys("x");
    ASSERT_TRUE(window.Changed(pages.back())) << window.Screen();
  }
  ASSERT_EQ(pages.size(), 5u);
  std::string all;
  for (const std::string& page : pages) all += page;
  for (const std::string& name : file.names) {
    const bool q = name.starts_with("QUILLON");
    std::string line = name + (q ? " Saved..." : name == "PLAYER 33" ? " Not found...    Deleted..."
                                                                     : " Verified...");
    std::size_t at = all.find(line + " ");
    EXPECT_NE(at, std::string::npos) << line;
    EXPECT_EQ(all.find(line + " ", at + 1), std::string::npos) << line << " seen twice";
  }
  const std::string missing = "Pcboard user index file not found";
  EXPECT_NE(all.find(missing), std::string::npos);
  EXPECT_EQ(all.find(missing), all.rfind(missing));
  const std::string& last = pages.back();
  EXPECT_NE(last.find("Total users deleted           1"), std::string::npos) << last;
  EXPECT_NE(last.find("Total users saved            60"), std::string::npos) << last;
  EXPECT_NE(last.find("Press any key to continue ..."), std::string::npos) << last;
  window.Keys("x");
  window.Leave();
}

// A printer that takes about 200 KB a second, read by the test as the printer would take it.
class SlowPrinter {
 public:
  explicit SlowPrinter(const std::string& path) : path_(path) {
    ::mkfifo(path.c_str(), 0600);
    thread_ = std::thread([this] {
      int fd = ::open(path_.c_str(), O_RDONLY);
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        received_.append(buffer, static_cast<std::size_t>(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ::close(fd);
    });
  }
  ~SlowPrinter() {
    if (thread_.joinable()) {
      // A printer never opened: open it once for writing, so the reader's open ends.
      int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      thread_.join();
    }
  }
  // Everything the printer took, once the program has closed it.
  std::string Printed() {
    thread_.join();
    return received_;
  }

 private:
  std::string path_;
  std::string received_;
  std::thread thread_;
};

// Print Question file of 12,000 questions under a stale header, on the slow printer, under way.
// vornutil's process id is in pid.txt.
class LongPrintout : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    dir.Write("VORNUTIL.cfg", "VORN.USR\r\n\\\r\n");
    std::vector<std::pair<std::string, std::string>> questions;
    for (int i = 1; i <= 12000; ++i) {
      questions.emplace_back("QUESTION NUMBER " + std::to_string(i), "ANSWER " + std::to_string(i));
    }
    dir.Write("question.dat", testing::QuestionFileBytes(questions, "5"));
    printer = std::make_unique<SlowPrinter>(dir / "lpt1");
    window = std::make_unique<VornutilWindow>(
        dir, "cd '" + dir.Path() + "' && env LPT1='" + (dir / "lpt1") +
                 "' sh -c 'echo $$ > pid.txt; exec \"$0\"' '" + ProgramPath("vornutil") +
                 "'; echo EXIT=$?; sleep 60");
    window->Start();
    window->OpenMenu("q");
    window->Choose(5);
    // The printer is slow: the figure comes down from 388 a page at a time.
    ASSERT_TRUE(window->Shows("Pages remaining ...")) << window->Screen();
  }
  // What reached the printer ends at a page start, the printout far from its end.
  void ExpectStoppedAtAPageStart() {
    const std::string printed = printer->Printed();
    ASSERT_GT(printed.size(), 3u);
    EXPECT_EQ(printed.substr(0, 3), "\f\r\n");
    EXPECT_EQ(printed.substr(printed.size() - 3), "\f\r\n");
    EXPECT_EQ(printed.find("QUESTION NUMBER 12000"), std::string::npos);
  }

  TempDir dir;
  std::unique_ptr<SlowPrinter> printer;
  std::unique_ptr<VornutilWindow> window;
};

TEST_F(LongPrintout, EscStopsItWithinASecondAtAPageStart) {
  const Clock::time_point esc = Clock::now();
  window->Keys("Escape");
  ASSERT_TRUE(window->Shows("Stopped after question")) << window->Screen();
  EXPECT_LE(Clock::now() - esc, std::chrono::seconds(1));
  ASSERT_TRUE(window->Shows("Press any key to continue ...")) << window->Screen();
  window->Keys("x");
  ASSERT_TRUE(window->Shows("Print Question file")) << window->Screen();
  window->Leave();
  ExpectStoppedAtAPageStart();
}

// SIGINT stops the printout as Esc does, and vornutil then ends in order.
TEST_F(LongPrintout, SigintStopsItAndEndsTheUtility) {
  const pid_t pid = std::stoi(dir.Read("pid.txt"));
  const Clock::time_point sent = Clock::now();
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  ASSERT_TRUE(window->Shows("EXIT=0")) << window->Screen();
  EXPECT_LE(Clock::now() - sent, std::chrono::seconds(1));
  ExpectStoppedAtAPageStart();
}

// From a script, or with its output going to a file, there is no sysop to answer the menus.
TEST(VornutilProgram, WithoutATerminalItSaysSoAndEndsWithStatusOne) {
  TempDir dir;
  testing::PipedRun run = testing::RunPiped(dir.Path(), "vornutil", "\r\r\r");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vornutil needs a terminal\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(dir.Exists("VORNUTIL.cfg"));

  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxWindow window(dir.Path(), "cd '" + dir.Path() + "' && '" + ProgramPath("vornutil") +
                                    "' > screen.txt; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(window.Shows("EXIT=1")) << window.Screen();
  EXPECT_NE(window.Screen().find("vornutil needs a terminal"), std::string::npos);
  EXPECT_EQ(dir.Read("screen.txt"), "");
}

}  // namespace
}  // namespace brimwold
