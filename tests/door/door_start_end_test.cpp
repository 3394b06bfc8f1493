// The ends of a visit: the exchange files written back, the cut-short end's sign-off and caller
// log, the invalid PCBOARD.SYS, the usage error and LOCAL mode.
#include <gtest/gtest.h>

#include <cstring>

#include "door/door_layer.h"
#include "tests/support/door_rig.h"
#include "tests/support/file_size_limit.h"

namespace brimwold {
namespace {

using testing::DoorRig;
using testing::RemoteCallerBoard;
using testing::TestBoard;

std::string Bytes(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

std::string UsersFile(const TestBoard& board) {
  std::string bytes;
  for (const UserRecord& user : board.users) bytes += Bytes(&user, sizeof user);
  return bytes;
}

TEST(DoorEnd, NormalEndWritesTheRecordsBackWithOnlyTheTimeChanged) {
  TestBoard board = RemoteCallerBoard();
  DoorRig rig(board);
  int code = rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.TimeLeft();
    door.DoorEnd();
  });
  EXPECT_EQ(code, 0);
  PcboardSys expected = board.sys;
  expected.MinutesLeft.Set(55);
  EXPECT_EQ(rig.File("PCB/PCBOARD.SYS"), Bytes(&expected, sizeof expected));
  EXPECT_EQ(rig.File("PCB/USERS"), UsersFile(board));
  EXPECT_EQ(rig.File("PCB/CALLER"), "");
}

TEST(DoorEnd, CutShortEndSignsOffBooksTheTimeAndBlanksPcboardSys) {
  TestBoard board = RemoteCallerBoard();
  board.sys.PortSpeed.Set("38400");
  board.sys.Connect.Set("38400");
  DoorRig rig(board);
  int code = rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.VisitOver = true;
    door.DoorEnd();
  });
  EXPECT_EQ(code, 0);
  std::string sys = rig.File("PCB/PCBOARD.SYS");
  ASSERT_EQ(sys.size(), 128u);
  EXPECT_EQ(sys.substr(0, 9), Bytes(&board.sys, 9));
  EXPECT_EQ(sys.substr(9), std::string(119, ' '));
  // Logged on 09:55, now 10:00 on a new day: DateLastOn moves on and 5 minutes are booked.
  UserRecord user;
  std::string users = rig.File("PCB/USERS");
  std::memcpy(&user, users.data() + 400, sizeof user);
  EXPECT_EQ(user.DateLastOn.Get(), "261222");
  EXPECT_EQ(user.TimeLastOn.Get(), "09:55");
  EXPECT_EQ(user.MinutesToday.Get(), 5);
  EXPECT_EQ(users.substr(0, 400), UsersFile(board).substr(0, 400));
  EXPECT_NE(rig.Sent().find("Minutes Used: 5"), std::string::npos);
  EXPECT_NE(rig.Sent().find("Thanks for calling, JOHN!"), std::string::npos);
  std::string log = rig.File("PCB/CALLER");
  std::string offLine = "12-22-26 (10:00)  JOHN SMITH Off Abnormally";
  offLine.resize(62, ' ');
  std::string minutesLine = "      Minutes Used: 5";
  minutesLine.resize(62, ' ');
  EXPECT_EQ(log, minutesLine + "\r\n" + offLine + "\r\n" + std::string(62, '*') + "\r\n");
  // DTR went low to hang up.
  ASSERT_FALSE(rig.line->Controls().empty());
  EXPECT_EQ(rig.line->Controls().back().signal, 'D');
  EXPECT_FALSE(rig.line->Controls().back().high);
}

TEST(DoorLogLine, ALineThatDoesNotFitLeavesTheCallerLogAsItWas) {
  DoorRig rig(RemoteCallerBoard());
  const std::string before = std::string(62, '*') + "\r\n";
  rig.dir.Write("PCB/CALLER", before);
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    testing::FileSizeLimit full(before.size() + 30);
    ASSERT_TRUE(full.Active());
    door.LogLine("Minutes Used: 5");
  });
  EXPECT_EQ(rig.File("PCB/CALLER"), before);
}

TEST(DoorEnd, VisitAcrossMidnightBooksTheMinutesOfToday) {
  TestBoard board = RemoteCallerBoard();
  board.sys.LogonMinute.Set(23 * 60 + 50);
  board.sys.LogonTime.Set("23:50");
  board.sys.MinutesAllowed.Set(120);
  board.sys.CreditMinutes.Set(3);
  board.users[1].DateLastOn.Set("261222");
  DoorRig rig(board);
  rig.clock.Set({2026, 12, 22, 0, 10, 0, 0});
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.VisitOver = true;
    door.DoorEnd();
  });
  UserRecord user;
  std::memcpy(&user, rig.File("PCB/USERS").data() + 400, sizeof user);
  EXPECT_NE(rig.Sent().find("Minutes Used: 20"), std::string::npos);
  EXPECT_EQ(user.MinutesToday.Get(), 10 + 10 - 3);
}

TEST(DoorStart, InvalidPcboardSysEndsQuietlyAndRemovesTheDoorBatch) {
  for (const char* number : {"-1", "  "}) {
    TestBoard board = RemoteCallerBoard();
    std::memcpy(board.sys.UserRecordNo.bytes, number, 2);
    DoorRig rig(board);
    rig.dir.Write("PCB/$DOOR.BAT", "door\r\n");
    int code = rig.Run([&](DoorLayer& door) { door.DoorStart(); });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(rig.dir.Exists("PCB/$DOOR.BAT"));
    EXPECT_EQ(rig.File("PCB/PCBOARD.SYS"), Bytes(&board.sys, sizeof board.sys));
    bool shown = false;
    for (int row = 1; row <= 25; ++row)
      shown |= rig.ScreenRow(row).find("User not logged in or Invalid PCBOARD.SYS!") == 0;
    EXPECT_TRUE(shown) << number;
  }
}

TEST(DoorStart, UsageErrorGoesTheFatalWay) {
  DoorRig rig(RemoteCallerBoard(), {"DOOR.CNF"});
  rig.keyboard.PushText("\r", 3000);
  int code = rig.Run([&](DoorLayer& door) { door.DoorStart(); });
  EXPECT_EQ(code, 99);
  EXPECT_EQ(rig.File("$door.err"),
            "12-22-26 10:00 Tessel 3.0 of 06-02-89\r\n Error:  Invalid command parameters\r\n");
  EXPECT_EQ(rig.ScreenRow(2).substr(0, 47), "Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR [LOCAL]");
  EXPECT_EQ(rig.ScreenRow(3).substr(0, 40), "Example: tessel tessel.cnf c:\\pcb2 LOCAL");
  // The wait for a key ended at the key, not after 15 seconds.
  EXPECT_LT(rig.clock.Tick(), 4000);
}

TEST(DoorStart, LocalModeMakesUpTheCallerAndTakesGraphicsFromTheBoard) {
  for (bool graphics : {false, true}) {
    TestBoard board = RemoteCallerBoard();
    board.dat[5] = graphics ? "-1" : " 0";
    DoorRig rig(board, {"NONE", "PCB", "LOCAL"});
    int left = 0;
    int code = rig.Run([&](DoorLayer& door) {
      door.DoorStart();
      left = door.TimeLeft();
      door.DoorEnd();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(rig.layer->RunMode, 'K');
    EXPECT_EQ(rig.layer->CallerName, "SYSOP");
    EXPECT_TRUE(rig.layer->LocalCaller);
    EXPECT_EQ(rig.layer->GraphicsMode, graphics);
    EXPECT_EQ(left, 120);
    EXPECT_EQ(rig.Sent(), "");
    // PCBOARD.SYS is not written in LOCAL mode; the status lines are gone.
    EXPECT_EQ(rig.File("PCB/PCBOARD.SYS"), Bytes(&board.sys, sizeof board.sys));
    EXPECT_EQ(rig.ScreenRow(24), std::string(80, ' '));
  }
}

TEST(DoorStart, LowerCaseLocalIsNotLocalModeAndADriveRootKeepsItsDrive) {
  DoorRig rig(RemoteCallerBoard(), {"DOOR.CNF", "C:\\", "local"});
  EXPECT_FALSE(rig.layer->LocalMode);
  EXPECT_EQ(rig.layer->RunMode, 'l');
  EXPECT_EQ(rig.layer->SystemFile("PCBOARD.DAT"), "C:\\PCBOARD.DAT");
}

TEST(DoorStart, StatusLinesShowTheCallerAndTheDoor) {
  DoorRig rig(RemoteCallerBoard());
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.DoorName = "VORN708";
    door.StatusLine(0);
  });
  std::string row24 = rig.ScreenRow(24);
  EXPECT_EQ(row24.find(" (38400) JOHN SMITH - SPRINGFIELD, IL"), 0u) << row24;
  EXPECT_EQ(row24.substr(59, 14), "VORN708 09:55 ") << row24;
  EXPECT_EQ(rig.screen.Cell(60, 24).attribute, 112);
  EXPECT_EQ(rig.screen.Cell(73, 24).attribute, 240);
  std::string row25 = rig.ScreenRow(25);
  EXPECT_EQ(row25.substr(65), "0 (Home)=Help  ") << row25;
}

TEST(DoorStart, UserPageMasksThePassword) {
  TestBoard board = RemoteCallerBoard();
  board.users[1].Password.Set("SECRET");
  DoorRig rig(board);
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.SysopKey(0x51);
  });
  std::string row24 = rig.ScreenRow(24);
  EXPECT_EQ(row24.find("SECRET"), std::string::npos);
  EXPECT_NE(row24.find("  P/W: ************"), std::string::npos) << row24;
}

}  // namespace
}  // namespace brimwold
