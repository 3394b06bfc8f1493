// The door program itself, started as a BBS starts it, with the caller on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <cstring>

#include "door/pcboard_records.h"
#include "tests/support/door_rig.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ChildProgram;
using testing::ProgramPath;
using testing::Pty;
using testing::RemoteCallerBoard;
using testing::TempDir;
using testing::TestBoard;

std::string Bytes(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

TestBoard BoardLoggedOnNow() {
  TestBoard board = RemoteCallerBoard();
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  board.sys.LogonMinute.Set(local.tm_hour * 60 + local.tm_min);
  board.sys.MinutesAllowed.Set(1440);  // never out of time, whatever the hour
  return board;
}

TEST(DoorProgram, OneParameterGivesTheUsageAndTheFatalEnd) {
  TempDir dir;
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  ChildProgram door({ProgramPath("vorndoor"), "VORN.CNF"}, dir.Path(), {}, -1, out[1]);
  close(out[1]);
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

struct RemoteVisit {
  explicit RemoteVisit(const TestBoard& board) : board(board) {
    board.Write(dir);
    line.CloseSlave();  // the door opens the device by its name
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
  RemoteVisit visit(BoardLoggedOnNow());
  ASSERT_TRUE(visit.line.ReadUntil("Do you want ANSI graphics?  (y/n) ", 10000))
      << visit.line.Output();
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
  for (std::size_t at = output.find("Do you want ANSI graphics?"); at != std::string::npos;
       at = output.find("Do you want ANSI graphics?", at + 1))
    ++asked;
  EXPECT_EQ(asked, 2u);
  // PCBOARD.SYS comes back as it was but for the minutes left; the caller's record loses flag 4.
  PcboardSys sys;
  std::string sysBytes = visit.dir.Read("PCB/PCBOARD.SYS");
  ASSERT_EQ(sysBytes.size(), sizeof sys);
  std::memcpy(&sys, sysBytes.data(), sizeof sys);
  PcboardSys expected = visit.board.sys;
  expected.MinutesLeft = sys.MinutesLeft;
  EXPECT_EQ(sysBytes, Bytes(&expected, sizeof expected));
  std::string users = visit.dir.Read("PCB/USERS");
  UserRecord caller = visit.board.users[1];
  caller.UserFlags &= ~0x04;
  EXPECT_EQ(users.substr(400, 400), Bytes(&caller, sizeof caller));
  EXPECT_EQ(users.substr(0, 400), Bytes(&visit.board.users[0], 400));
  EXPECT_EQ(users.substr(800), Bytes(&visit.board.users[2], 400));
}

TEST(DoorProgram, HangingUpDuringTheQuestionEndsTheVisitCutShort) {
  RemoteVisit visit(BoardLoggedOnNow());
  ASSERT_TRUE(visit.line.ReadUntil("Do you want ANSI graphics?  (y/n) ", 10000));
  visit.line.CloseMaster();
  EXPECT_EQ(visit.door->Wait(15000), 0);
  std::string sys = visit.dir.Read("PCB/PCBOARD.SYS");
  ASSERT_EQ(sys.size(), 128u);
  EXPECT_EQ(sys.substr(0, 9), Bytes(&visit.board.sys, 9));
  EXPECT_EQ(sys.substr(9), std::string(119, ' '));
  std::string log = visit.dir.Read("PCB/CALLER");
  EXPECT_NE(log.find(" JOHN SMITH Off Abnormally"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string(62, '*') + "\r\n"), std::string::npos);
  UserRecord caller;
  std::memcpy(&caller, visit.dir.Read("PCB/USERS").data() + 400, sizeof caller);
  EXPECT_NE(caller.TimeLastOn.Get(), visit.board.users[1].TimeLastOn.Get());
}

TEST(DoorProgram, AFatalSignalIsARunTimeErrorAndTheTerminalIsLeftSane) {
  TestBoard board = BoardLoggedOnNow();
  TempDir dir;
  board.Write(dir);
  Pty line;
  line.CloseSlave();
  Pty console;
  termios before{};
  tcgetattr(console.slave(), &before);
  ChildProgram door({ProgramPath("vorndoor"), "DOOR.CNF", "PCB"}, dir.Path(),
                    {"TSLCOM1=" + line.SlaveName()}, console.slave(), console.slave(), -1, true);
  ASSERT_TRUE(line.ReadUntil("Do you want ANSI graphics?  (y/n) ", 10000));
  door.Signal(SIGSEGV);
  // The fatal path waits up to 15 seconds for a key on the sysop's console.
  console.ReadUntil("(15 second delay) Press (Enter): ", 5000);
  console.Write("\r");
  EXPECT_EQ(door.Wait(20000), 99);
  EXPECT_NE(dir.Read("$door.err").find("Runtime error: 216 PC="), std::string::npos)
      << dir.Read("$door.err");
  termios after{};
  tcgetattr(console.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

}  // namespace
}  // namespace brimwold
