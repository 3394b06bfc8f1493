// The ends of a visit: the exchange files written back, the cut-short end's sign-off and caller
// log, the invalid PCBOARD.SYS, the usage error and LOCAL mode.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "door/door_layer.h"
#include "tests/support/door_rig.h"
#include "tests/support/file_size_limit.h"

namespace brimwold {
namespace {

using testing::DoorRig;
using testing::RemoteCallerBoard;
using testing::TestBoard;

// The explicit size keeps NUL bytes in the image; a string built from the pointer alone would end
// at the first one.
std::string Bytes(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

// Lays the records end to end in index order, as the USERS file holds them. The tests below rely
// on users[1], the caller, starting at byte 400.
std::string UsersFile(const TestBoard& board) {
  std::string bytes;
  for (const UserRecord& user : board.users) bytes += Bytes(&user, sizeof user);
  return bytes;
}

// The expected image is a copy of the board's own record with one field set, so a change to
// another byte of PCBOARD.SYS fails the comparison. The caller logged on at 09:55 and the clock
// stands at 10:00, which leaves 55 minutes.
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

// Setting VisitOver by hand takes the cut-short way through DoorEnd without a dropped carrier or a
// time-out. The caller still gets the sign-off text, since the line itself is up until DoorEnd
// lowers DTR.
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
  // The first 9 bytes survive and the other 119 become blanks, which together make the 128 of the
  // record. The size is asserted first because substr throws when its start lies past the end.
  EXPECT_EQ(sys.substr(0, 9), Bytes(&board.sys, 9));
  EXPECT_EQ(sys.substr(9), std::string(119, ' '));
  // Logged on 09:55, now 10:00 on a new day: DateLastOn moves on and 5 minutes are booked.
  UserRecord user;
  std::string users = rig.File("PCB/USERS");
  // Byte 400 is where the caller's record, the second one, begins. The bytes are copied into a
  // real UserRecord, so the fields are read from a proper object and not through a cast pointer.
  std::memcpy(&user, users.data() + 400, sizeof user);
  EXPECT_EQ(user.DateLastOn.Get(), "261222");
  EXPECT_EQ(user.TimeLastOn.Get(), "09:55");
  EXPECT_EQ(user.MinutesToday.Get(), 5);
  // The record in front belongs to another user and must come through byte for byte; a write at a
  // wrong offset would show here.
  EXPECT_EQ(users.substr(0, 400), UsersFile(board).substr(0, 400));
  EXPECT_NE(rig.Sent().find("Minutes Used: 5"), std::string::npos);
  EXPECT_NE(rig.Sent().find("Thanks for calling, JOHN!"), std::string::npos);
  std::string log = rig.File("PCB/CALLER");
  // Log lines are padded with blanks to 62 characters before the CR LF, so each takes 64 bytes.
  // The expected text is padded the same way, and the whole-file comparison below also fixes the
  // order: minutes, sign-off, then the row of stars.
  std::string offLine = "12-22-26 (10:00)  JOHN SMITH Off Abnormally";
  offLine.resize(62, ' ');
  std::string minutesLine = "      Minutes Used: 5";
  minutesLine.resize(62, ' ');
  EXPECT_EQ(log, minutesLine + "\r\n" + offLine + "\r\n" + std::string(62, '*') + "\r\n");
  // DTR went low to hang up.
  ASSERT_FALSE(rig.line->Controls().empty());
  // Only the last control change counts, so earlier ones during the visit do not matter. The
  // assertion above keeps back() off an empty list.
  EXPECT_EQ(rig.line->Controls().back().signal, 'D');
  EXPECT_FALSE(rig.line->Controls().back().high);
}

// A log line is written whole or not at all. The log holds 64 bytes and the limit is 94, so of the
// next 64-byte line only 30 bytes would fit; those must not stay behind as a torn line.
TEST(DoorLogLine, ALineThatDoesNotFitLeavesTheCallerLogAsItWas) {
  DoorRig rig(RemoteCallerBoard());
  const std::string before = std::string(62, '*') + "\r\n";
  rig.dir.Write("PCB/CALLER", before);
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    // The limit lives only as long as this lambda, so reading the log afterwards is not affected
    // by it. It is set after DoorStart, so the start's own files are written without it.
    testing::FileSizeLimit full(before.size() + 30);
    ASSERT_TRUE(full.Active());
    door.LogLine("Minutes Used: 5");
  });
  EXPECT_EQ(rig.File("PCB/CALLER"), before);
}

// A logon minute later than the present minute means that midnight has passed. Here 00:10 is
// minute 10 and 23:50 is minute 1430; the plain difference is -1420, and a day of 1440 minutes
// added gives the 20 that the caller is shown.
TEST(DoorEnd, VisitAcrossMidnightBooksTheMinutesOfToday) {
  TestBoard board = RemoteCallerBoard();
  board.sys.LogonMinute.Set(23 * 60 + 50);
  board.sys.LogonTime.Set("23:50");
  board.sys.MinutesAllowed.Set(120);
  board.sys.CreditMinutes.Set(3);
  // The same date as the clock's, so unlike in the test above this end does not find a new day in
  // the caller's record.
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
  // The minutes booked differ from the 20 shown to the caller: the 3 credit minutes come off,
  // which leaves 17.
  EXPECT_EQ(user.MinutesToday.Get(), 10 + 10 - 3);
}

// A record number of -1 and a blank one both mean that nobody is logged on. That is no fatal
// error: the exit code is 0 and PCBOARD.SYS stays as it was, but the batch file that would start
// the door goes.
TEST(DoorStart, InvalidPcboardSysEndsQuietlyAndRemovesTheDoorBatch) {
  for (const char* number : {"-1", "  "}) {
    TestBoard board = RemoteCallerBoard();
    // Exactly the field's two characters are copied, without the terminating NUL, which would
    // otherwise land in the next field.
    std::memcpy(board.sys.UserRecordNo.bytes, number, 2);
    DoorRig rig(board);
    rig.dir.Write("PCB/$DOOR.BAT", "door\r\n");
    int code = rig.Run([&](DoorLayer& door) { door.DoorStart(); });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(rig.dir.Exists("PCB/$DOOR.BAT"));
    EXPECT_EQ(rig.File("PCB/PCBOARD.SYS"), Bytes(&board.sys, sizeof board.sys));
    // The message may stand on any of the 25 rows, but it has to begin in the first column, hence
    // the comparison of find() with 0.
    bool shown = false;
    for (int row = 1; row <= 25; ++row)
      shown |= rig.ScreenRow(row).find("User not logged in or Invalid PCBOARD.SYS!") == 0;
    EXPECT_TRUE(shown) << number;
  }
}

// One parameter is too few, as the system folder is missing. The fatal way ends with code 99,
// leaves a dated entry in $door.err and holds the usage text on the screen until a key comes, here
// after 3 seconds.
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

// The hang-up flag shortens the waits but does not change how the start ends: the quiet end still
// gives 0 and the fatal one 99.
TEST(DoorStart, TheBoardTakingTheNodeDownCutsEveryStartUpWaitShort) {
  // SIGTERM while the files are read: the invalid PCBOARD.SYS's two seconds are not waited.
  TestBoard invalid = RemoteCallerBoard();
  std::memcpy(invalid.sys.UserRecordNo.bytes, "-1", 2);
  DoorRig quiet(invalid);
  // Raised before Run, so the flag is already up at the first wait and the fake clock must not
  // move at all.
  quiet.hangup = 1;
  EXPECT_EQ(quiet.Run([&](DoorLayer& door) { door.DoorStart(); }), 0);
  EXPECT_EQ(quiet.clock.WaitedMs(), 0);
  // SIGTERM a second into the fatal error's wait for the sysop's key ends the wait.
  DoorRig fatal(RemoteCallerBoard(), {"DOOR.CNF"});
  // Raised from inside the wait, at the first step that reaches one second. The limit of 1500 ms
  // below leaves the door half a second to notice it.
  fatal.clock.onWait = [&](std::int64_t tick) {
    if (tick >= 1000) fatal.hangup = 1;
  };
  EXPECT_EQ(fatal.Run([&](DoorLayer& door) { door.DoorStart(); }), 99);
  EXPECT_LT(fatal.clock.Tick(), 1500);
}

// The board's PCBOARD.SYS still names JOHN SMITH, yet the door must use its made-up SYSOP with 120
// minutes. The empty Sent() shows that nothing goes to a line in this mode.
TEST(DoorStart, LocalModeMakesUpTheCallerAndTakesGraphicsFromTheBoard) {
  for (bool graphics : {false, true}) {
    TestBoard board = RemoteCallerBoard();
    // In PCBOARD.DAT -1 stands for yes and 0 for no; the blank in front of the 0 checks that
    // padding does not upset the reading.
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

// No Run is needed, as the parameters are taken in when the rig is made. The word LOCAL is matched
// by case, so "local" is read as a run mode and gives its first letter. The root keeps its
// backslash because on DOS "C:PCBOARD.DAT" would mean the drive's current folder.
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
    // The name was set after DoorStart had drawn the status lines, so they have to be drawn again
    // to show it.
    door.StatusLine(0);
  });
  std::string row24 = rig.ScreenRow(24);
  EXPECT_EQ(row24.find(" (38400) JOHN SMITH - SPRINGFIELD, IL"), 0u) << row24;
  // String positions count from 0 and screen columns from 1: position 59 is column 60, the cell
  // checked next. The 14 characters are the 7 of the name, a blank, the 5 of the logon time and a
  // blank, up to column 73.
  EXPECT_EQ(row24.substr(59, 14), "VORN708 09:55 ") << row24;
  EXPECT_EQ(rig.screen.Cell(60, 24).attribute, 112);
  EXPECT_EQ(rig.screen.Cell(73, 24).attribute, 240);
  std::string row25 = rig.ScreenRow(25);
  // Position 65 leaves the last 15 characters of the 80-column row.
  EXPECT_EQ(row25.substr(65), "0 (Home)=Help  ") << row25;
}

// The game's screens begin with a clear: the status lines come back with the cleared screen, not
// at the next wait's redraw seconds later.
TEST(DoorStart, AClearedScreenHasItsStatusLinesAtOnce) {
  for (bool local : {true, false}) {
    SCOPED_TRACE(local ? "LOCAL" : "remote");
    DoorRig rig(RemoteCallerBoard(),
                local ? std::vector<std::string>{"NONE", "PCB", "LOCAL"} : std::vector<std::string>{});
    std::string row1, row24, row25;
    rig.Run([&](DoorLayer& door) {
      door.DoorStart();
      // Puts other text on the screen first, so that row 1 proves the clear took place.
      door.DisplayLine("before the clear");
      door.ClearScreen();
      door.DisplayText("Are you a Male or Female ?");
      // The rows are taken inside the visit, straight after the output. Taken later, they could
      // have been repaired by a redraw and a late status line would go unnoticed.
      row1 = rig.ScreenRow(1);
      row24 = rig.ScreenRow(24);
      row25 = rig.ScreenRow(25);
    });
    EXPECT_EQ(row1.find("Are you a Male or Female ?"), 0u) << row1;
    EXPECT_NE(row24.find(local ? "SYSOP" : "JOHN SMITH"), std::string::npos) << row24;
    EXPECT_NE(row25.find("(Home)=Help"), std::string::npos) << row25;
  }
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
  // Twelve stars stand for the six letters of SECRET, so the mask does not give away the
  // password's length.
  EXPECT_NE(row24.find("  P/W: ************"), std::string::npos) << row24;
}

// The files of a folder and their bytes.
std::map<std::string, std::string> FolderFiles(const testing::TempDir& dir, const std::string& folder) {
  // A directory is listed in no particular order. The map sorts by name, so two snapshots compare
  // equal exactly when the same files hold the same bytes.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir / folder))
    files[entry.path().filename().string()] = dir.Read(folder + "/" + entry.path().filename().string());
  return files;
}

// The question to a terminal that may be UTF-8, and its erasure.
constexpr std::string_view kUtf8Question = "\r\xC3\xA9\x1b[6n\r      \r";

// The tests below find these values again: descriptor 5 as the line "fd:5", 38400 as the speed,
// Jane Doe in capitals, 45 as the minutes left and the final 3 as the node.
const char kDoor32[] = "2\r\n5\r\n38400\r\nHeronsgate\r\n17\r\nJane Doe\r\nJdoe\r\n30\r\n45\r\n1\r\n3\r\n";

TEST(DoorStart, Door32SysIsTheCallerAndTheBoardKeepsItsBooks) {
  DoorRig rig(RemoteCallerBoard(), {"DOOR.CNF", "BBS"});
  rig.dir.Write("BBS/door32.sys", kDoor32);
  rig.layer->Initialise({"DOOR.CNF", "BBS"});  // the folder is looked into at the start
  // Taken after the drop file is written and before the visit, so that a file added, removed or
  // changed by the door makes the two snapshots differ.
  std::map<std::string, std::string> before = FolderFiles(rig.dir, "BBS");
  int left = 0;
  int code = rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    left = door.TimeLeft();
    door.VisitOver = true;
    door.DoorEnd();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(rig.linesAsked, std::vector<std::string>{"fd:5"});
  EXPECT_EQ(rig.layer->CallerName, "JANE DOE");
  EXPECT_TRUE(rig.layer->GraphicsMode);
  EXPECT_EQ(rig.layer->ConnectSpeed, "38400");
  EXPECT_EQ(left, 45);
  EXPECT_NE(rig.Sent().find("Thanks for calling, JANE!"), std::string::npos);
  EXPECT_FALSE(rig.line->Controls().back().high) << "a cut-short visit still hangs up";
  EXPECT_EQ(FolderFiles(rig.dir, "BBS"), before) << "nothing written back or beside it";
  EXPECT_EQ(rig.ScreenRow(24).find("3 (38400) JANE DOE"), 0u) << "node 3: " << rig.ScreenRow(24);
}

// Names go to the screen and the caller, where an escape byte in one could start a terminal
// command. Only the control bytes 1B, 7F, 9B and 07 are dropped; the printable "[2J" behind the
// escape stays as harmless text.
TEST(DoorStart, TheBoardsNamesLoseTheirControlBytesAndTheImageKeepsThem) {
  TestBoard board = RemoteCallerBoard();
  board.sys.UserName.Set("JOHN\x1b[2J SMI\x7fTH\x9b");
  board.sys.PcbFirstName.Set("\x07JOHN");
  DoorRig rig(board);
  int code = rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.DoorEnd();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(rig.layer->CallerName, "JOHN[2J SMITH");
  EXPECT_EQ(rig.layer->CallerFirstName, "JOHN");
  // The name field is the 25 bytes from offset 84. Cleaning works on the door's own copy of the
  // name, so the board gets its bytes back.
  EXPECT_EQ(rig.File("PCB/PCBOARD.SYS").substr(84, 25), board.sys.UserName.Get())
      << "written back as the board wrote it";
}

// A TSLCOM setting for the caller's port goes before the line the drop file names. Telnet is
// offered only on a socket that such a setting names: the board has already negotiated on the one
// it hands over, and a terminal or serial device speaks none. Without any line the caller is
// local.
TEST(DoorStart, TheCallersLineAndWhoNegotiatesTelnet) {
  // A connection of the door's own is also asked whether its terminal is UTF-8 (below).
  const std::string offer = "\xff\xfb\x01\xff\xfb\x03" + std::string(kUtf8Question);
  struct Case {
    std::string dropFile;  // "" for the PCBoard set
    std::string text;
    std::vector<std::string> environment;
    std::vector<std::string> asked;
    std::string firstSent;  // the only sockets of the table are the descriptors
  };
  const Case cases[] = {
      {"door32.sys", kDoor32, {}, {"fd:5"}, ""},
      {"door32.sys", kDoor32, {"TSLCOM1=fd:7"}, {"fd:7"}, offer},
      {"door32.sys", "0\r\n0\r\n0\r\n\r\n1\r\nJane\r\n", {"TSLCOM1=/dev/pts/9"}, {"/dev/pts/9"}, ""},
      {"door32.sys", "0\r\n0\r\n0\r\n\r\n1\r\nJane\r\n", {}, {}, ""},
      {"door.sys", "COM2:\r\n2400\r\n", {"TSLCOM2=stdio"}, {"stdio"}, ""},
      {"door.sys", "COM1:\r\n2400\r\n", {}, {"/dev/ttyS0"}, ""},
      {"", "", {"TSLCOM1=fd:3"}, {"fd:3"}, offer},
  };
  for (const Case& c : cases) {
    DoorRig rig(RemoteCallerBoard());
    std::string parameter = "PCB";
    if (!c.dropFile.empty()) {
      std::string text = c.text;
      if (c.dropFile == "door.sys") text += std::string(7, '\n') + "Bob Stone\r\n";
      rig.dir.Write("BBS/" + c.dropFile, text);
      parameter = "BBS/" + c.dropFile;
    }
    rig.environment = c.environment;
    // A search from the back limited to position 0 is a test for the prefix. The check for an
    // empty list has to come first, as a local caller has no first entry.
    rig.line->network = !c.asked.empty() && c.asked[0].rfind("fd:", 0) == 0;
    // The rig was made before the drop file and the environment were in place, so the door has to
    // look at its parameters again.
    rig.layer->Initialise({"DOOR.CNF", parameter});
    rig.Run([&](DoorLayer& door) { door.DoorStart(); });
    EXPECT_EQ(rig.linesAsked, c.asked) << c.text;
    EXPECT_EQ(rig.layer->LocalCaller, c.asked.empty()) << c.text;
    EXPECT_EQ(rig.Sent(), c.firstSent) << c.text;
  }
}

// TSLUTF8=AUTO, the default on a connection the door speaks telnet on itself: before the first
// screen the door asks the terminal where a UTF-8 character left the cursor; one column is a UTF-8
// terminal, no answer within a second the PC set. Keys typed meanwhile are kept, and accented
// letters a UTF-8 caller types are kept whatever the board's filter says.
TEST(DoorStart, TheCallersTerminalIsAskedWhetherItIsUtf8) {
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    bool network;
    bool handedOver;  // the socket DOOR32.SYS names
    std::string answer;  // typed from the start
    bool asked;
    bool utf8;
  };
  const Case cases[] = {
      {"own telnet, UTF-8", {"TSLCOM1=fd:7"}, true, false, "x\x1b[3;2R\xc3\xa9\r", true, true},
      {"own telnet, an answer split", {"TSLCOM1=fd:7"}, true, false, "\x1b[3;", true, true},
      {"own telnet, PC set", {"TSLCOM1=fd:7"}, true, false, "x\x1b[24;3R\xc3\xa9\r", true, false},
      {"own telnet, no answer", {"TSLCOM1=fd:7"}, true, false, "x\xc3\xa9\r", true, false},
      {"own telnet, off", {"TSLCOM1=fd:7", "TSLUTF8=off"}, true, false, "", false, false},
      {"a terminal, auto", {"TSLCOM1=/dev/pts/9", "TSLUTF8=Auto"}, false, false, "\x1b[1;2R", true,
       true},
      {"a terminal", {"TSLCOM1=/dev/pts/9"}, false, false, "", false, false},
      {"the board's socket", {}, true, true, "", false, false},
      {"the board's socket, on", {"TSLUTF8=ON"}, true, true, "x\xc3\xa9\r", false, true},
  };
  for (const Case& c : cases) {
    DoorRig rig(RemoteCallerBoard());
    std::string parameter = "PCB";
    if (c.handedOver) {
      rig.dir.Write("BBS/door32.sys", kDoor32);
      parameter = "BBS/door32.sys";
    }
    rig.environment = c.environment;
    rig.line->network = c.network;
    rig.line->Type(c.answer);
    // The case is picked by the word "split" in its name, so renaming it would lose the second
    // half of its answer. That half comes 300 ms later, well inside the second the door waits.
    if (std::string(c.what).find("split") != std::string::npos) rig.line->Type("2R", 300);
    rig.layer->Initialise({"DOOR.CNF", parameter});
    std::int64_t asked = 0, started = 0;
    std::string sent, typed, shown;
    rig.Run([&](DoorLayer& door) {
      asked = rig.clock.Tick();
      door.DoorStart();
      started = rig.clock.Tick();
      sent = rig.Sent();
      rig.ClearSent();
      // Two characters of the PC set, a full block and a light shade. A UTF-8 caller must get them
      // translated, another caller the two bytes as they are.
      door.DisplayText("\xdb\xb0");
      shown = rig.Sent();
      // Only an answer that ends in Enter holds typed text to read. For the others InputLine would
      // sit waiting for an Enter that does not come. The comparison further down has the same
      // condition.
      if (!c.answer.empty() && c.answer.back() == '\r') door.InputLine(typed, 10);
    });
    EXPECT_EQ(sent.find(kUtf8Question) != std::string::npos, c.asked) << c.what;
    EXPECT_EQ(shown, c.utf8 ? "█░" : "\xdb\xb0") << c.what;
    EXPECT_LE(started - asked, 1000) << c.what << ": the door goes on within a second";
    if (!c.answer.empty() && c.answer.back() == '\r') {
      // For a UTF-8 caller the two bytes C3 A9 are one letter, stored as 82, its code in the PC
      // set. Otherwise they are two characters and stay so. The x came ahead of the terminal's
      // report and must not be lost with it.
      EXPECT_EQ(typed, c.utf8 ? "x\x82" : "x\xc3\xa9") << c.what;
    }
  }
}

// The two rounds differ in what is absent: first both PCBOARD.DAT and USERS, then only the lines
// of PCBOARD.DAT that would name the users file. In the second round USERS still lies in the
// folder and must stay untouched.
TEST(DoorStart, PcboardSysAloneTakesTheDefaultsAndWritesOnlyItselfBack) {
  for (bool oneLineDat : {false, true}) {
    TestBoard board = RemoteCallerBoard();
    DoorRig rig(board);
    if (oneLineDat) {
      rig.dir.Write("PCB/PCBOARD.DAT", board.dat[1] + "\r\n");  // names no USERS file
    } else {
      std::filesystem::remove(rig.dir / "PCB/PCBOARD.DAT");
      std::filesystem::remove(rig.dir / "PCB/USERS");
    }
    std::map<std::string, std::string> before = FolderFiles(rig.dir, "PCB");
    int code = rig.Run([&](DoorLayer& door) {
      door.DoorStart();
      door.VisitOver = true;
      door.DoorEnd();
    });
    EXPECT_EQ(code, 0) << rig.File("$door.err");
    EXPECT_EQ(rig.linesAsked, std::vector<std::string>{"/dev/ttyS0"});
    // Zero means that no keyboard time-out is enforced.
    EXPECT_EQ(rig.layer->KeyboardTimeout, 0);
    EXPECT_EQ(rig.layer->User.PageLength, 23);
    std::map<std::string, std::string> after = FolderFiles(rig.dir, "PCB");
    EXPECT_EQ(after["PCBOARD.SYS"].substr(9), std::string(119, ' ')) << "the cut-short image";
    // PCBOARD.SYS is the one file allowed to change. With its old bytes put back, the comparison
    // of the maps covers all the rest, a newly made caller log included.
    after["PCBOARD.SYS"] = before["PCBOARD.SYS"];
    EXPECT_EQ(after, before) << "no USERS record, no caller log";
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rig.ScreenRow(row).find("DOS error"), std::string::npos);
  }
}

// The line is opened even though the start fails, so a remote caller reads the reason and is not
// left with a silent screen. The same text goes to standard error, once, and into $door.err.
TEST(DoorStart, AStartUpFailureReachesTheRemoteCallerAndStandardError) {
  struct Case {
    // A function, since the files it damages exist only once the rig has been made. Cutting USERS
    // to 700 bytes leaves the first record of 400 whole and 300 bytes of the caller's.
    std::function<void(DoorRig&)> spoil;
    std::string text;
  };
  const Case cases[] = {
      {[](DoorRig& rig) { std::filesystem::remove(rig.dir / "DOOR.CNF"); },
       "Error: Can't open: DOOR.CNF"},
      {[](DoorRig& rig) { rig.dir.Write("PCB/USERS", rig.File("PCB/USERS").substr(0, 700)); },
       "Error: Error reading USER record"},
  };
  for (const Case& c : cases) {
    DoorRig rig(RemoteCallerBoard());
    c.spoil(rig);
    // The fatal end waits for a key of the sysop; this Enter ends that wait after a second.
    rig.keyboard.PushText("\r", 1000);
    int code = rig.Run([&](DoorLayer& door) { door.DoorStart(); });
    EXPECT_EQ(code, 99);
    std::string sent = rig.Sent();
    EXPECT_NE(sent.find(c.text + "\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("Fatal Error!  Returning to system...\r\n"), std::string::npos) << sent;
    EXPECT_EQ(rig.errorLines, std::vector<std::string>{c.text});
    EXPECT_NE(rig.File("$door.err").find(" " + c.text + "\r\n"), std::string::npos);
  }
}

// Without an open line there is no carrier to read, and a door that took this for a hang-up would
// report a lost carrier and hide the real reason.
TEST(DoorStart, ALineThatWillNotOpenIsOnlyThatAndNoLostCarrier) {
  DoorRig rig(RemoteCallerBoard());
  // Emptied before Run, so the door's request for /dev/ttyS0 gets no line. The rig's plain pointer
  // is cleared along with it, and Sent() is not used in this test.
  rig.pendingLine.reset();
  rig.line = nullptr;
  rig.keyboard.PushText("\r", 100);
  int code = rig.Run([&](DoorLayer& door) { door.DoorStart(); });
  EXPECT_EQ(code, 99);
  std::string logged = "      Error: Can't open: /dev/ttyS0";
  logged.resize(62, ' ');
  // The whole log is compared, so a further line about the carrier or an abnormal sign-off would
  // fail here too.
  EXPECT_EQ(rig.File("PCB/CALLER"), logged + "\r\n");
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(rig.ScreenRow(row).find("Carrier Lost"), std::string::npos) << row;
  EXPECT_LT(rig.clock.Tick(), 2000) << "no wait for a carrier that never was";
}

}  // namespace
}  // namespace brimwold
