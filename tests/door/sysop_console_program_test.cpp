// The sysop's console of the real door: the door runs in a tmux window as the sysop's terminal
// while the caller is on a pseudo-terminal; keys are sent to the window and its screen is read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "door/records/pcboard_records.h"
#include "tests/support/door_rig.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_window.h"

namespace brimwold {
namespace {

using testing::ProgramPath;
using testing::Pty;
using testing::RemoteCallerBoard;
using testing::TempDir;
using testing::TestBoard;
using testing::HaveTmux;

// The door in a tmux window as the sysop's terminal.
class SysopWindow : public testing::TmuxWindow {
 public:
  // The door's arguments are relative paths, hence the cd. Its exit status goes to a file because
  // the window's shell, not the test, is its parent, and the sleep keeps the window and its last
  // screen readable after the door has ended.
  SysopWindow(const TempDir& dir, const std::string& lineName, const std::string& extraEnv = "")
      : TmuxWindow(dir.Path(), "cd '" + dir.Path() + "' && env TSLCOM1='" + lineName + "' " +
                                   extraEnv + " '" + ProgramPath("vorndoor") +
                                   "' DOOR.CNF PCB; echo $? > exit.txt; sleep 60") {}
};

// The password is a known word so that a test can look for it on the sysop's screen.
TestBoard BoardLoggedOnNow() {
  TestBoard board = testing::RemoteCallerLoggedOnNow();
  board.users[1].Password.Set("SECRET");
  return board;
}

// Polls for up to 15 seconds. An empty file counts as not finished, since the shell creates it
// before echo writes to it. On a timeout the word returned fails the comparison with "0" and says
// why.
std::string ExitStatus(const TempDir& dir) {
  for (int waited = 0; waited < 15000; waited += 100) {
    std::string status = dir.Read("exit.txt");
    if (!status.empty()) return status.substr(0, status.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "running";
}

PcboardSys WrittenSys(const TempDir& dir) {
  PcboardSys sys;
  std::string bytes = dir.Read("PCB/PCBOARD.SYS");
  // Zeroed first, so a short or empty file leaves zeros in the rest of the record; bytes beyond
  // the record are ignored.
  std::memset(&sys, 0, sizeof sys);
  std::memcpy(&sys, bytes.data(), std::min(bytes.size(), sizeof sys));
  return sys;
}

// Each test gets its own directory, caller line and window.
class SysopConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running at all.
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
  // The board's files must be on disk before the window starts the door. Both the caller's prompt
  // and the sysop's status line are awaited, so that keys aren't sent to a door that isn't up yet.
  // A failed ASSERT returns from here only; the test body goes on.
  void Start(TestBoard board, const std::string& extraEnv = "") {
    board.Write(dir);
    line.CloseSlave();
    window = std::make_unique<SysopWindow>(dir, line.SlaveName(), extraEnv);
    ASSERT_TRUE(line.ReadUntil("Do you want ANSI graphics?  (y/n) ", 10000)) << line.Output();
    ASSERT_TRUE(window->Shows("VORN708"));
  }
  TempDir dir;
  Pty line;
  // Built late, as it needs the written board, and declared last, so it is destroyed before the
  // line and the directory it uses.
  std::unique_ptr<SysopWindow> window;
};

TEST_F(SysopConsole, StatusLinesPagesAndToggles) {
  Start(BoardLoggedOnNow());
  std::string row24 = window->Row(24);
  EXPECT_NE(row24.find("(38400) JOHN SMITH - SPRINGFIELD, IL"), std::string::npos) << row24;
  EXPECT_NE(row24.find("VORN708"), std::string::npos) << row24;
  EXPECT_NE(window->Row(25).find("(Home)=Help"), std::string::npos);
  window->Keys("Home");
  EXPECT_TRUE(window->Shows("F3=Print   F4=Page   F5=Shell")) << window->Screen();
  // The row of stars is longer than the six letters of SECRET, so it doesn't give the length away
  // either.
  window->Keys("NPage");
  EXPECT_TRUE(window->Shows("P/W: ************")) << window->Screen();
  EXPECT_EQ(window->Screen().find("SECRET"), std::string::npos);
  // These keys must come before the caller's answer, which lets the door run to its end. Their
  // effect is read from PCBOARD.SYS afterwards.
  window->Keys("F3 F4 F7 F9 M-x M-n Up Up Up");
  line.Write("n\r");
  EXPECT_EQ(ExitStatus(dir), "0");
  PcboardSys sys = WrittenSys(dir);
  EXPECT_EQ(sys.Printer.Get(), "-1");
  EXPECT_EQ(sys.PageBell.Get(), "-1");
  // Switches are two characters of text, "-1" for on and a blank with 0 for off.
  EXPECT_EQ(sys.CallerAlarm.Get(), " 0");
  EXPECT_EQ(sys.Display.Get(), " 0");
  EXPECT_EQ(sys.SysopNext, 'N');
  EXPECT_EQ(sys.CreditMinutes.Get(), 15);
}

TEST_F(SysopConsole, F8EndsTheVisitCutShort) {
  Start(BoardLoggedOnNow());
  // The caller types nothing here; the key alone ends the visit, and the exit status is still 0.
  window->Keys("F8");
  ASSERT_TRUE(line.ReadUntil("Automatic Disconnect Completed!", 5000));
  EXPECT_EQ(ExitStatus(dir), "0");
  EXPECT_NE(dir.Read("PCB/CALLER").find(" Off Abnormally"), std::string::npos);
}

TEST_F(SysopConsole, MacroAnswersTheWaitingPrompt) {
  TestBoard board = BoardLoggedOnNow();
  // Index 99 is the hundredth entry counted from one. The caller sends nothing, so the N after the
  // prompt can only come from the macro.
  board.dat[99] = "N";
  Start(board);
  window->Keys("S-F3");
  EXPECT_TRUE(line.ReadUntil("(y/n) N", 5000)) << line.Output();
  EXPECT_EQ(ExitStatus(dir), "0");
}

TEST_F(SysopConsole, ChatBothWaysAndOnlyTheSysopsEscEndsIt) {
  Start(BoardLoggedOnNow());
  window->Keys("F10");
  ASSERT_TRUE(line.ReadUntil("Sysop CHAT active at", 5000));
  line.Write("hello sysop");
  EXPECT_TRUE(window->Shows("hello sysop"));
  // The inner quotes keep the text with its blank together; unquoted words are separate keys, as
  // in the list of function keys above.
  window->Keys("'hi caller'");
  EXPECT_TRUE(line.ReadUntil("hi caller", 5000));
  line.Write("\x1b");
  window->Keys("Escape");
  ASSERT_TRUE(line.ReadUntil("Sysop CHAT ended at", 5000));
  line.Write("n\r");
  EXPECT_EQ(ExitStatus(dir), "0");
  std::string log = dir.Read("PCB/CALLER");
  EXPECT_NE(log.find("      Sysop CHAT active at"), std::string::npos);
  EXPECT_NE(log.find("      Sysop CHAT ended at"), std::string::npos);
}

TEST_F(SysopConsole, ShellRunsAndTheVisitGoesOn) {
  // The script leaves its mark under a relative name, so finding it in the test's directory shows
  // that it ran, and that it ran in the door's working directory. It must be executable before F5
  // is pressed.
  dir.Write("shell.sh", "#!/bin/sh\necho ran > shell-ran.txt\n");
  chmod((dir / "shell.sh").c_str(), 0755);
  Start(BoardLoggedOnNow(), "COMSPEC='" + (dir / "shell.sh") + "'");
  window->Keys("F5");
  ASSERT_TRUE(line.ReadUntil("Sysop back from DOS at", 5000));
  EXPECT_EQ(dir.Read("shell-ran.txt"), "ran\n");
  line.Write("n\r");
  EXPECT_EQ(ExitStatus(dir), "0");
}

TEST_F(SysopConsole, NodeListOfThreeRecords) {
  // Filled with blanks first, so the fields not set here, such as the city, read as empty text.
  // The struct has no padding, so three of them joined make a file of 159 bytes.
  auto record = [](char status, const char* node, const char* name) {
    NodeStatusRecord r;
    std::memset(&r, ' ', sizeof r);
    r.StatusLetter = status;
    r.NodeNumber.Set(node);
    r.CallerName.Set(name);
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
  };
  dir.Write("PCB/NODES", record('A', "1", "ANNA LEE") + record('T', "2", "BOB BROWN") +
                             record(' ', "3", ""));
  Start(BoardLoggedOnNow());
  window->Keys("M-m");
  // This text belongs to the third record, so once it has arrived the lines for the first two are
  // already in the output.
  ASSERT_TRUE(line.ReadUntil("No Caller this Node", 5000)) << line.Output();
  EXPECT_NE(line.Output().find("Available for Chat      ANNA LEE"), std::string::npos);
  EXPECT_NE(line.Output().find("Transferring a File     BOB BROWN"), std::string::npos);
  line.Write("n\r");
  EXPECT_EQ(ExitStatus(dir), "0");
}

}  // namespace
}  // namespace brimwold
