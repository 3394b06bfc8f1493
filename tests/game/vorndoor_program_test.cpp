// The door program itself, started as a BBS starts it, with the caller on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "door/records/pcboard_records.h"
#include "tests/support/door_rig.h"
#include "tests/support/game_board.h"
#include "tests/support/game_records.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_window.h"

namespace brimwold {
namespace {

using testing::ChildProgram;
using testing::ProgramPath;
using testing::Pty;
using testing::RemoteCallerBoard;
using testing::TempDir;
using testing::TestBoard;

// The copy goes by size and not to a zero byte, so whole records can be compared with file
// contents. A size below the object's compares just its start, as with the first 9 bytes of
// PCBOARD.SYS below.
std::string Bytes(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

// Two words after the program name would be the least it takes, so one of them must bring the
// usage text on standard output, the error in $door.err and exit code 99, the same code a fatal
// signal gives further down.
TEST(DoorProgram, OneParameterGivesTheUsageAndTheFatalEnd) {
  TempDir dir;
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  ChildProgram door({ProgramPath("vorndoor"), "VORN.CNF"}, dir.Path(), {}, -1, out[1]);
  // The parent has to give up its own write end: while it stays open, the read loop below would
  // wait for more instead of meeting the end of the file.
  close(out[1]);
  // The pipe is drained after the wait, so this order suits a short text that fits in the pipe's
  // buffer; a door with more to say would block in its write and not exit.
  EXPECT_EQ(door.Wait(10000), 99);
  std::string transcript;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) transcript.append(buffer, n);
  close(out[0]);
  EXPECT_NE(transcript.find("Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR [LOCAL]\r\n"), std::string::npos);
  EXPECT_NE(transcript.find("Example: tessel tessel.cnf c:\\pcb2 LOCAL\r\n"), std::string::npos);
  std::string err = dir.Read("$door.err");
  EXPECT_NE(err.find(" Tessel 3.0 of 06-02-89\r\n Error:  Invalid command parameters\r\n"),
            std::string::npos)
      << err;
}

// One remote visit in progress: the board's files are on disk and the door is running by the time
// the constructor returns. The board is kept as a copy, so a test can compare the files afterwards
// with what was written. Members are destroyed in reverse order, the door before the terminal and
// the folder it was given.
struct RemoteVisit {
  explicit RemoteVisit(const TestBoard& board) : board(board) {
    board.Write(dir);
    line.CloseSlave();  // the door opens the device by its name
    // The door is made here and not in the initializer list because it may start only after the
    // board's files are written. It learns its line from TSLCOM1, which carries the device name of
    // the pseudo-terminal.
    door = std::make_unique<ChildProgram>(
        std::vector<std::string>{ProgramPath("vorndoor"), "DOOR.CNF", "PCB"}, dir.Path(),
        std::vector<std::string>{"TSLCOM1=" + line.SlaveName()}, -1, -1);
  }
  TestBoard board;
  TempDir dir;
  Pty line;
  std::unique_ptr<ChildProgram> door;
};

TEST(DoorProgram, CallerWithoutGraphicsIsAskedAndMayLeave) {
  RemoteVisit visit(testing::RemoteCallerLoggedOnNow());
  ASSERT_TRUE(visit.line.ReadUntil("Do you want ANSI graphics?  (y/n) ", 10000))
      << visit.line.Output();
  // The answer is neither y nor n, so the door has to refuse it and ask again.
  visit.line.Write("x\r");
  // The whole question again after the echo of the refused answer and one empty line.
  ASSERT_TRUE(visit.line.ReadUntil("(y/n) x\r\nThis door uses extensive ANSI graphics and you "
                                   "are not currenly in graphics mode\r\n\r\nDo you wish to "
                                   "continue with ANSI graphics?\r\nAnswering no will return "
                                   "you to the Board\r\n\r\nDo you want ANSI graphics?  (y/n) ",
                                   10000))
      << visit.line.Output();
  visit.line.Write("n\r");
  EXPECT_EQ(visit.door->Wait(10000), 0);
  std::string output = visit.line.Output();
  std::size_t asked = 0;
  // The search resumes one character past the last hit. The longer explanation asks about
  // "continue with ANSI graphics?", which does not match, so the count is of the prompt alone:
  // once at the start and once after the x, but not after the n.
  for (std::size_t at = output.find("Do you want ANSI graphics?"); at != std::string::npos;
       at = output.find("Do you want ANSI graphics?", at + 1))
    ++asked;
  EXPECT_EQ(asked, 2u);
  // PCBOARD.SYS comes back as it was but for the minutes left; the caller's record loses flag 4.
  PcboardSys sys;
  std::string sysBytes = visit.dir.Read("PCB/PCBOARD.SYS");
  // The size is checked before the copy, as memcpy would otherwise read past the end of a short
  // file.
  ASSERT_EQ(sysBytes.size(), sizeof sys);
  std::memcpy(&sys, sysBytes.data(), sizeof sys);
  // MinutesLeft depends on how the run went, so the value found is put into the expected record.
  // The remaining bytes must match exactly.
  PcboardSys expected = visit.board.sys;
  expected.MinutesLeft = sys.MinutesLeft;
  EXPECT_EQ(sysBytes, Bytes(&expected, sizeof expected));
  std::string users = visit.dir.Read("PCB/USERS");
  UserRecord caller = visit.board.users[1];
  // Clears the one bit and leaves the others: flags of 0x07 would become 0x03.
  caller.UserFlags &= ~0x04;
  // USERS is a row of 400-byte records, so the caller, index 1, lies at bytes 400 to 799. The
  // neighbours must be untouched, and as substr(800) runs to the end of the file, its match with
  // 400 bytes also proves that nothing was appended.
  EXPECT_EQ(users.substr(400, 400), Bytes(&caller, sizeof caller));
  EXPECT_EQ(users.substr(0, 400), Bytes(&visit.board.users[0], 400));
  EXPECT_EQ(users.substr(800), Bytes(&visit.board.users[2], 400));
}

TEST(DoorProgram, HangingUpDuringTheQuestionEndsTheVisitCutShort) {
  RemoteVisit visit(testing::RemoteCallerLoggedOnNow());
  ASSERT_TRUE(visit.line.ReadUntil("Do you want ANSI graphics?  (y/n) ", 10000));
  // Closing the master side is the hang-up: the door's side of the terminal loses its partner
  // while the door waits for an answer. The exit code is still 0, as for a visit that ends in good
  // order.
  visit.line.CloseMaster();
  EXPECT_EQ(visit.door->Wait(15000), 0);
  std::string sys = visit.dir.Read("PCB/PCBOARD.SYS");
  ASSERT_EQ(sys.size(), 128u);
  // A dropped caller leaves PCBOARD.SYS with its first 9 bytes as they were and the rest blanked:
  // 9 + 119 = 128 bytes, the whole file.
  EXPECT_EQ(sys.substr(0, 9), Bytes(&visit.board.sys, 9));
  EXPECT_EQ(sys.substr(9), std::string(119, ' '));
  std::string log = visit.dir.Read("PCB/CALLER");
  EXPECT_NE(log.find(" JOHN SMITH Off Abnormally"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string(62, '*') + "\r\n"), std::string::npos);
  UserRecord caller;
  // The string from Read lives until the end of this statement, long enough for the copy. The
  // offset of 400 skips the first user's record.
  std::memcpy(&caller, visit.dir.Read("PCB/USERS").data() + 400, sizeof caller);
  // A visit cut short still counts as a call, so the time in the caller's record must have moved
  // on from the one written at the start.
  EXPECT_NE(caller.TimeLastOn.Get(), visit.board.users[1].TimeLastOn.Get());
}

TEST(DoorProgram, AFatalSignalIsARunTimeErrorAndTheTerminalIsLeftSane) {
  TestBoard board = testing::RemoteCallerLoggedOnNow();
  TempDir dir;
  board.Write(dir);
  Pty line;
  line.CloseSlave();
  Pty console;
  // The modes are taken before the door starts, since it changes them while it runs; they are what
  // the console must show again at the end.
  termios before{};
  tcgetattr(console.slave(), &before);
  // Under AddressSanitizer the door's own handler must see the signal, not the sanitizer's; and
  // the leak check stays off, as the fault leaves the frames it hit without unwinding them.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The added options follow those of the environment, so they win where both set the same one.
  // The child gets them through its own environment, and this process keeps its settings.
  std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                            ":handle_segv=0:handle_abort=0:detect_leaks=0";
  ChildProgram door({ProgramPath("vorndoor"), "DOOR.CNF", "PCB"}, dir.Path(),
                    {"TSLCOM1=" + line.SlaveName(), asanOptions}, console.slave(),
                    console.slave(), -1, true);
  // Waiting for the question makes sure that the signal falls in a running visit and not in the
  // start-up.
  ASSERT_TRUE(line.ReadUntil("Do you want ANSI graphics?  (y/n) ", 10000));
  door.Signal(SIGSEGV);
  // The fatal path waits up to 15 seconds for a key on the sysop's console.
  ASSERT_TRUE(console.ReadUntil("(15 second delay) Press (Enter): ", 15000));
  console.Write("\r");
  EXPECT_EQ(door.Wait(20000), 99) << console.Output();
  EXPECT_NE(dir.Read("$door.err").find("Runtime error: 216 PC=0000:0000"), std::string::npos)
      << dir.Read("$door.err");
  // The caller's line keeps its raw modes until the fatal texts are out: no CR CR LF.
  ASSERT_TRUE(line.ReadUntil("Fatal Error!  Returning to system...", 5000)) << line.Output();
  // ReadUntil is satisfied by the words themselves, and the line end after them may still be on
  // its way. This further read collects it for the checks below.
  line.ReadFor(200);
  // The checks look at the text from the run-time error on, so that nothing sent earlier can
  // decide them. Were the error text missing, substr would throw on npos and the test would fail
  // there.
  std::string fatal = line.Output().substr(line.Output().find("Runtime error: 216"));
  // With output processing on, a terminal turns LF into CR LF, so a CR LF sent by the door would
  // arrive as CR CR LF. Finding one would mean the modes were put back too early.
  EXPECT_EQ(fatal.find("\r\r\n"), std::string::npos) << ::testing::PrintToString(fatal);
  EXPECT_NE(fatal.find("Returning to system...\r\n"), std::string::npos)
      << ::testing::PrintToString(fatal);
  termios after{};
  tcgetattr(console.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// The BBS taking the node down, the sysop's terminal closing, or someone stopping the program
// during a LOCAL visit: an orderly end with the terminal as it was.
TEST(DoorProgram, StopSignalsEndALocalVisitAndRestoreTheTerminal) {
  TestBoard board = testing::RemoteCallerLoggedOnNow();
  TempDir dir;
  board.Write(dir);
  // The board is written once, so the second and later doors start on the files their forerunner
  // left. The terminal is new for each signal, which keeps one round's modes out of the next
  // comparison.
  for (int signal : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal);
    Pty console;
    termios before{};
    tcgetattr(console.slave(), &before);
    // With LOCAL the visit runs on the console itself, and no TSLCOM1 is given.
    ChildProgram door({ProgramPath("vorndoor"), "DOOR.CNF", "PCB", "LOCAL"}, dir.Path(), {},
                      console.slave(), console.slave(), -1, true);
    ASSERT_TRUE(console.ReadUntil("Do you want ANSI graphics?", 10000)) << console.Output();
    door.Signal(signal);
    // These signals end the visit with 0, where SIGSEGV above ends it with 99.
    EXPECT_EQ(door.Wait(10000), 0) << console.Output();
    termios after{};
    tcgetattr(console.slave(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
  }
}

}  // namespace
}  // namespace brimwold

namespace brimwold {
namespace {

using testing::Caller;
using testing::HaveTmux;
using testing::TmuxWindow;

TEST(DoorProgram, FullRemoteVisitFromAMissingPlayerFileAndTheSecondCallOfTheDay) {
  testing::GameBoard board;
  board.files["QUESTION.DAT"] = testing::QuestionFileBytes(
      {{"WHAT IS THE CAPITAL OF FRANCE", "PARIS"}, {"HOW MANY LEGS HAS A SPIDER", "8"}});
  TempDir dir;
  board.Write(dir);
  // Plays one call and returns the exit code with the text received. The terminal and the door are
  // new for each call but the folder is shared, so the second call finds the ladder and the dates
  // that the first one saved.
  auto visit = [&](const std::function<void(Caller&)>& play) {
    Pty line;
    line.CloseSlave();
    ChildProgram door({ProgramPath("vorndoor"), "DOOR.CNF", "PCB"}, dir.Path(),
                      {"TSLCOM1=" + line.SlaveName()}, -1, -1);
    Caller caller(line);
    play(caller);
    int code = door.Wait(15000);
    // The answers read no further than their prompts need. This picks up the door's last words
    // before the terminal is destroyed.
    line.ReadFor(100);
    return std::make_pair(code, line.Output());
  };

  // The prompts must come in this order. A bare Enter at "(y or N)" takes the No, and "paris" in
  // small letters is accepted for the stored "PARIS".
  auto [code, output] = visit([](Caller& c) {
    EXPECT_TRUE(c.Answer("(y/n) ", "y\r"));
    EXPECT_TRUE(c.Answer("Press any key to continue", "x"));
    EXPECT_TRUE(c.Answer("(y or N) ", "\r"));
    EXPECT_TRUE(c.Answer("Do you wish to play", "y\r"));
    EXPECT_TRUE(c.Answer("Enter the number that you wish to challenge", "1\r"));
    EXPECT_TRUE(c.Answer("Press (Enter) to continue:", "\r"));
    EXPECT_TRUE(c.Answer("guess?", "paris\r"));
    EXPECT_TRUE(c.Answer("Press (Enter) to continue:", "\r"));
    EXPECT_TRUE(c.Answer("Press (Enter) to continue:", "\r"));
    EXPECT_TRUE(c.Answer("Would you like to enter a question?", "n\r"));
    EXPECT_TRUE(c.Answer("Point Standings", "n\r"));
  });
  EXPECT_EQ(code, 0) << output;
  // The sysop's record was made first; the caller enrolled second and took position 1.
  std::string players = dir.Read("VORN.USR");
  // Records are 83 bytes, with the name's text from byte 33 and the position at byte 70. The file
  // is in ladder order, so the winner comes first although he enrolled after the sysop, whose
  // record starts at byte 83.
  ASSERT_EQ(players.size(), 2 * 83u);
  EXPECT_EQ(players.substr(33, 10), "JOHN SMITH");
  EXPECT_EQ(players[70], 1);
  EXPECT_EQ(players.substr(83 + 33, 10), "ANNA QUILL");
  EXPECT_EQ(players[83 + 70], 2);
  // One record against the two in VORN.USR: the backup holds the ladder from before the caller was
  // added.
  EXPECT_EQ(dir.Read("vorn.bup").size(), 83u);
  EXPECT_NE(dir.Read("BLT1").find("SMITH"), std::string::npos);
  EXPECT_TRUE(dir.Exists("BLT1G"));
  EXPECT_NE(dir.Read("Vornpts").find("JOHN SMITH"), std::string::npos);
  EXPECT_TRUE(dir.Exists("Vornptsg"));
  // The literal is in two pieces because a hex escape takes in every hex digit that follows it:
  // "\x013" would be read as one character instead of the byte 1 and the digit 3.
  EXPECT_EQ(dir.Read("nextques.dat").substr(0, 2), std::string("\x01" "3"));
  std::string log = dir.Read("vorn.log");
  EXPECT_NE(log.find(" User answered correctly "), std::string::npos) << log;

  auto [again, secondOutput] = visit([](Caller& c) {
    EXPECT_TRUE(c.Answer("(y/n) ", "y\r"));
    EXPECT_TRUE(c.Answer("Press any key to continue", "x"));
    EXPECT_TRUE(c.Answer("(y or N) ", "\r"));
    EXPECT_TRUE(c.Answer("Sorry you have had your chance to play today", ""));
    EXPECT_TRUE(c.Answer("Press (Enter) to continue:", "\r"));
    EXPECT_TRUE(c.Answer("Would you like to enter a question?", "n\r"));
    EXPECT_TRUE(c.Answer("Point Standings", "n\r"));
  });
  EXPECT_EQ(again, 0) << secondOutput;
  // A second call on the same day is turned away from play and must leave the player file byte for
  // byte as the first call saved it.
  EXPECT_EQ(dir.Read("VORN.USR"), players);
}

// The demo board copied to dir/board; the command that plays LOCAL on it and then shows the exit
// status and the terminal's settings.
std::string LocalPlayOnTheDemoBoard(const TempDir& dir) {
  const std::string board = testing::SourcePath("demo/board");
  // The door writes into the folder it runs in, so it plays on a copy and the demo board in the
  // source tree stays as it is.
  std::filesystem::copy(board, dir / "board", std::filesystem::copy_options::recursive);
  // The echo has to come straight after the door, as $? holds the status of the last command. The
  // sleep keeps the window open long enough for the test to read the screen.
  return "cd '" + dir.Path() + "/board' && '" + ProgramPath("vorndoor") +
         "' VORN.CNF pcboard LOCAL; echo EXIT=$?; stty -a; sleep 60";
}

TEST(DoorProgram, LocalPlayInATerminalLeavesTheTerminalIntact) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::string command = LocalPlayOnTheDemoBoard(dir);
  // The demo's first question, to answer it right.
  std::string questions = dir.Read("board/QUESTION.DAT");
  // The answer is stored as a length byte with the text behind it, in the record after the first
  // 82 bytes. A length of 5 at byte 143 gives bytes 144 to 148. The cast keeps a length above 127
  // from turning negative and so into a huge count.
  std::string answer = questions.substr(82 + 62, static_cast<unsigned char>(questions[82 + 61]));
  TmuxWindow window(dir.Path(), command);
  ASSERT_TRUE(window.Shows("Male or Female", 10000)) << window.Screen();
  window.Keys("F Enter");
  ASSERT_TRUE(window.Shows("Press any key to continue")) << window.Screen();
  EXPECT_TRUE(window.Shows("Heronsgate BBS"));
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("Do you need HELP"));
  window.Keys("n Enter");
  ASSERT_TRUE(window.Shows("Do you wish to play"));
  window.Keys("y Enter");
  ASSERT_TRUE(window.Shows("Enter the number that you wish to challenge")) << window.Screen();
  window.Keys("10 Enter");
  ASSERT_TRUE(window.Shows("Press (Enter) to continue:"));
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("guess?")) << window.Screen();
  // Keys are separated by spaces, so the quotes hold an answer of several words together.
  window.Keys("'" + answer + "' Enter");
  ASSERT_TRUE(window.Shows("Congratulations")) << window.Screen();
  // Two pauses follow a right answer, and the two Enters are typed ahead for them; the next check
  // waits for the question that comes after both.
  window.Keys("Enter");
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("Would you like to enter a question?")) << window.Screen();
  window.Keys("n Enter");
  ASSERT_TRUE(window.Shows("Point Standings")) << window.Screen();
  window.Keys("n Enter");
  ASSERT_TRUE(window.Shows("EXIT=0", 10000)) << window.Screen();
  std::string screen = window.Screen();
  // stty shows a setting that is off with a minus sign, so the leading space tells "icanon" from
  // "-icanon". The space after "echo" keeps "echoe" and "echok" from matching.
  EXPECT_NE(screen.find(" icanon"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" echo "), std::string::npos) << screen;
}

// The first screen of a LOCAL visit comes with its status lines, not a second or two later.
TEST(DoorProgram, LocalStatusLinesComeWithTheFirstScreen) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  TmuxWindow window(dir.Path(), LocalPlayOnTheDemoBoard(dir));
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::string screen;
  // The screen is polled without a pause, so the moment noted below is close to the one when the
  // text appeared.
  while ((screen = window.Screen()).find("Male or Female") == std::string::npos) {
    ASSERT_LT(Clock::now() - start, std::chrono::seconds(10)) << screen;
  }
  const Clock::time_point firstScreen = Clock::now();
  while (window.Row(25).find("(Home)=Help") == std::string::npos) {
    // This limit is there to end a hopeless wait with the screen in the report; the real demand is
    // the 100 milliseconds checked after the loop.
    ASSERT_LT(Clock::now() - firstScreen, std::chrono::seconds(3)) << window.Screen();
  }
  EXPECT_LE(Clock::now() - firstScreen, std::chrono::milliseconds(100));
  EXPECT_NE(window.Row(24).find("(Local) MARTA QUILL - HERONSGATE"), std::string::npos)
      << window.Screen();
  window.Keys("F8");
  EXPECT_TRUE(window.Shows("EXIT=0", 10000)) << window.Screen();
}

// A sysop's terminal of 80 x 24 keeps the caller's rows and says why the status lines are
// missing; dragged to 100 x 30 and back, the whole screen is drawn again each time.
TEST(DoorProgram, LocalScreenFollowsTheTerminalsSize) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  TmuxWindow window(dir.Path(), LocalPlayOnTheDemoBoard(dir), 80, 24);
  const std::string notice = "The status lines need 25 rows; this terminal has ";
  ASSERT_TRUE(window.Shows("Male or Female", 10000)) << window.Screen();
  // A result of 0 means that the row begins with the notice, not merely that it contains it.
  EXPECT_EQ(window.Row(24).find(" " + notice + "80 x 24"), 0u) << window.Screen();
  EXPECT_EQ(window.Screen().find("(Home)=Help"), std::string::npos);

  window.Resize(100, 30);
  ASSERT_TRUE(window.Shows("(Home)=Help")) << window.Screen();
  // The status lines belong to rows 24 and 25 even in a window of 30 rows; they do not move to its
  // bottom edge.
  EXPECT_NE(window.Row(24).find("VORN708"), std::string::npos) << window.Screen();
  EXPECT_NE(window.Row(25).find("(Home)=Help"), std::string::npos) << window.Screen();
  EXPECT_NE(window.Screen().find("Male or Female"), std::string::npos);
  EXPECT_EQ(window.Screen().find(notice), std::string::npos);

  window.Resize(80, 24);
  ASSERT_TRUE(window.Shows(notice + "80 x 24")) << window.Screen();
  EXPECT_NE(window.Screen().find("Male or Female"), std::string::npos);
  EXPECT_EQ(window.Screen().find("(Home)=Help"), std::string::npos);

  // Exactly 25 rows is the smallest height that has room for both status lines, so here the notice
  // must give way to them.
  window.Resize(80, 25);
  ASSERT_TRUE(window.Shows("(Home)=Help")) << window.Screen();
  EXPECT_NE(window.Row(24).find("VORN708"), std::string::npos) << window.Screen();
  EXPECT_EQ(window.Screen().find(notice), std::string::npos);
  EXPECT_NE(window.Screen().find("Male or Female"), std::string::npos);

  window.Keys("F8");  // ends the LOCAL visit, as the README tells a sysop
  EXPECT_TRUE(window.Shows("EXIT=0", 10000)) << window.Screen();
}

}  // namespace
}  // namespace brimwold
