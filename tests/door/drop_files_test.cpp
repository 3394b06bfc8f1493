// DOOR32.SYS and DOOR.SYS: which drop file the command line names, what they are read as, and
// the PCBoard picture of the caller they give.
#include "door/drop_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ScopedCwd;
using testing::TempDir;

// Puts `end` behind each line, the last included; an empty list gives an empty text. Passing "\n"
// gives a file with bare LF endings.
std::string Lines(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

const std::vector<std::string> kDoor32 = {"2",        "5",    "38400", "Heronsgate BBS 1.0",
                                          "17",       "Jane Doe", "Jdoe", "30",
                                          "45",       "1",    "3"};

// A DOOR.SYS of `count` lines with the ones the door reads filled in.
std::vector<std::string> DoorSys(std::size_t count) {
  std::vector<std::string> lines(count, "");
  auto set = [&](std::size_t n, std::string text) {
    if (n <= count) lines[n - 1] = std::move(text);
  };
  set(1, "COM2:");
  set(2, "19200");
  set(4, "2");
  set(10, "Bob Stone");
  set(11, "Ashford, Kent");
  set(15, "20");
  set(16, "114");
  set(18, "3600");
  set(19, "60");
  set(20, "GR");
  set(21, "24");
  set(26, "41");
  set(35, "Marta Quill");
  set(36, "Bobby");
  return lines;
}

struct Read {
  ExchangeStatus status;
  DropFileCaller caller;
};

Read ReadFile(const TempDir& dir, const std::string& name, const std::string& text) {
  dir.Write(name, text);
  // The name stays relative to the current folder, so messages carry "door32.sys" alone and not
  // the temporary path. The guard has to last through both the choice and the read.
  ScopedCwd cwd(dir.Path());
  LayerFiles files(nullptr);
  Read read;
  read.status = ReadDropFile(files, ChooseDropFile(name, "."), read.caller);
  return read;
}

// A folder is searched for PCBOARD.SYS, then DOOR32.SYS, then DOOR.SYS, and an empty one falls
// back to PCBOARD.SYS. A parameter that names a file keeps its spelling as the path, and what
// stands before its last separator becomes the system folder, or "." when there is none.
TEST(DropFileChoice, AFolderOrTheFileItself) {
  struct Case {
    std::vector<std::string> present;
    std::string parameter;
    DropFileKind kind;
    std::string path;
    std::string systemDir;
  };
  const Case cases[] = {
      {{"BBS/PCBOARD.SYS", "BBS/DOOR32.SYS"}, "BBS", DropFileKind::PcboardSys,
       "BBS\\PCBOARD.SYS", "BBS"},
      {{"BBS/door32.sys", "BBS/door.sys"}, "BBS", DropFileKind::Door32Sys, "BBS\\DOOR32.SYS",
       "BBS"},
      {{"BBS/Door.Sys"}, "BBS", DropFileKind::DoorSys, "BBS\\DOOR.SYS", "BBS"},
      {{}, "BBS", DropFileKind::PcboardSys, "BBS\\PCBOARD.SYS", "BBS"},
      // Named, the file is taken even beside a PCBOARD.SYS, and a missing one stays missing.
      {{"BBS/PCBOARD.SYS", "BBS/door.sys"}, "BBS/door.sys", DropFileKind::DoorSys,
       "BBS/door.sys", "BBS"},
      {{}, "BBS/node1/DOOR32.SYS", DropFileKind::Door32Sys, "BBS/node1/DOOR32.SYS", "BBS/node1"},
      {{"BBS/pcboard.sys"}, "BBS\\pcboard.sys", DropFileKind::PcboardSys, "BBS\\pcboard.sys",
       "BBS"},
      {{"drop.txt"}, "drop.txt", DropFileKind::Door32Sys, "drop.txt", "."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directories(dir / "BBS");
    // "x" is no port name, so drop.txt, whose name decides nothing, is taken as DOOR32.SYS;
    // "COM1:" at the start of exitinfo below turns the same decision to DOOR.SYS.
    for (const std::string& name : c.present) dir.Write(name, "x\r\n");
    ScopedCwd cwd(dir.Path());
    DropFileChoice choice = ChooseDropFile(c.parameter, c.parameter);
    EXPECT_EQ(choice.Kind, c.kind) << c.parameter;
    EXPECT_EQ(choice.Path, c.path) << c.parameter;
    EXPECT_EQ(choice.SystemDir, c.systemDir) << c.parameter;
  }
  TempDir dir;
  dir.Write("exitinfo", "COM1:\r\n");
  ScopedCwd cwd(dir.Path());
  EXPECT_EQ(ChooseDropFile("exitinfo", "exitinfo").Kind, DropFileKind::DoorSys)
      << "a file of another name that begins with a port";
}

TEST(DropFileRead, Door32Sys) {
  TempDir dir;
  // The twelfth line lies behind the last one read and must change nothing. It ends in CR LF in
  // both rounds, so the LF round mixes the two endings.
  for (const char* end : {"\r\n", "\n"}) {
    Read read = ReadFile(dir, "door32.sys", Lines(kDoor32, end) + "extra line\r\n");
    ASSERT_TRUE(read.status.Ok()) << read.status.Message;
    const DropFileCaller& c = read.caller;
    EXPECT_FALSE(c.Local);
    EXPECT_EQ(c.Handle, 5);
    EXPECT_EQ(c.Speed, "38400");
    EXPECT_EQ(c.RecordNo, 17);
    EXPECT_EQ(c.Name, "Jane Doe");
    EXPECT_EQ(c.SecurityLevel, 30);
    EXPECT_EQ(c.MinutesLeft, 45);
    EXPECT_EQ(c.Graphics, 'Y');
    EXPECT_EQ(c.Node, 3);
    // The lines of this format hold no page length, and -1 says so. The picture test leaves the
    // page length unset as well and gets 23.
    EXPECT_EQ(c.PageLength, -1);
  }
  // Local, without a real name and cut short: the handle stands in, missing lines are empty.
  Read local = ReadFile(dir, "door32.sys", Lines({"0", "0", "0", "", "1", "", "Jdoe", "", "20"}));
  ASSERT_TRUE(local.status.Ok()) << local.status.Message;
  EXPECT_TRUE(local.caller.Local);
  EXPECT_FALSE(local.caller.Handle);
  EXPECT_EQ(local.caller.Name, "Jdoe");
  EXPECT_EQ(local.caller.Graphics, 'N');
  EXPECT_EQ(local.caller.Node, 0);
}

TEST(DropFileRead, DoorSysOf52And31Lines) {
  for (std::size_t count : {52u, 31u}) {
    TempDir dir;
    Read read = ReadFile(dir, "DOOR.SYS", Lines(DoorSys(count)));
    ASSERT_TRUE(read.status.Ok()) << read.status.Message;
    const DropFileCaller& c = read.caller;
    EXPECT_FALSE(c.Local);
    // Ports count from 0, so "COM2:" gives 1. DOOR.SYS names a port and no open handle, so Handle
    // stays unset.
    EXPECT_EQ(c.Port, 1);
    EXPECT_FALSE(c.Handle);
    EXPECT_EQ(c.Speed, "19200");
    EXPECT_EQ(c.Node, 2);
    EXPECT_EQ(c.Name, "Bob Stone");
    EXPECT_EQ(c.City, "Ashford, Kent");
    EXPECT_EQ(c.SecurityLevel, 20);
    EXPECT_EQ(c.TimesOn, 114);
    EXPECT_EQ(c.MinutesLeft, 60);
    EXPECT_EQ(c.Graphics, 'Y');
    EXPECT_EQ(c.PageLength, 24);
    EXPECT_EQ(c.RecordNo, 41);
    EXPECT_EQ(c.SysopName, count == 52 ? "Marta Quill" : "");
  }
  struct Case {
    const char* port;
    const char* graphics;
    bool local;
    int portIndex;
    char mode;
  };
  // COM0 is a local caller, yet its index 0 is that of COM1 too, so Local has to be looked at
  // before Port. Lower case and a missing colon are accepted. Graphics "NG" gives 'N', "7E" gives
  // '7', and "RIP" counts as 'Y'.
  const Case cases[] = {
      {"COM0:", "NG", true, 0, 'N'}, {"com1", "7E", false, 0, '7'}, {"COM2:", "RIP", false, 1, 'Y'}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = DoorSys(31);
    lines[0] = c.port;
    lines[19] = c.graphics;
    TempDir dir;
    Read read = ReadFile(dir, "DOOR.SYS", Lines(lines));
    ASSERT_TRUE(read.status.Ok()) << read.status.Message;
    EXPECT_EQ(read.caller.Local, c.local) << c.port;
    EXPECT_EQ(read.caller.Port, c.portIndex) << c.port;
    EXPECT_EQ(read.caller.Graphics, c.mode) << c.graphics;
  }
}

TEST(DropFileRead, GarbageIsAnErrorNamingTheFileAndTheLine) {
  struct Case {
    std::string name;
    std::string text;
    std::string message;  // behind the folder
  };
  std::vector<std::string> door32 = kDoor32;
  door32[8] = "lots";
  std::vector<std::string> noName = kDoor32;
  // Both names have to go: with the real name alone blank, the alias would take its place and the
  // read would succeed.
  noName[5] = noName[6] = " ";
  std::vector<std::string> printer = DoorSys(52);
  printer[0] = "LPT1:";
  std::vector<std::string> pages = DoorSys(52);
  pages[20] = "24 lines";
  const Case cases[] = {
      {"door32.sys", "\x7f" "ELF\x02\x01\x01\r\ngarbage\r\n", "Bad line 1 (line type) in "},
      {"door32.sys", "", "Bad line 1 (line type) in "},
      {"door32.sys", Lines({"2", "five"}), "Bad line 2 (line handle) in "},
      {"door32.sys", Lines(door32), "Bad line 9 (minutes left) in "},
      {"door32.sys", Lines(noName), "No caller name in "},
      {"door.sys", Lines(printer), "Bad line 1 (port) in "},
      {"door.sys", Lines(pages), "Bad line 21 (page length) in "},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Read read = ReadFile(dir, c.name, c.text);
    EXPECT_EQ(read.status.Fault, ExchangeFault::ErrorStop) << c.message;
    EXPECT_EQ(read.status.Message, c.message + c.name);
  }
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  LayerFiles files(nullptr);
  DropFileCaller caller;
  // A missing file gives OpenFailed, not the ErrorStop of a bad one, so a caller can tell them
  // apart. The message shows the path with "/" though it was given with a backslash.
  ExchangeStatus missing = ReadDropFile(files, ChooseDropFile("node1\\door32.sys", "."), caller);
  EXPECT_EQ(missing.Fault, ExchangeFault::OpenFailed);
  EXPECT_EQ(missing.Message, "Can't open: node1/door32.sys");
}

// Control bytes are taken out and the printable rest of a sequence stays: without its ESC, "[2J"
// is plain text. A name is tested for being empty after the removal, so one of control bytes and
// blanks counts as missing.
TEST(DropFileRead, NamesLoseWhatWouldSteerATerminal) {
  using namespace std::string_literals;
  // 0x9B is the one-byte form of ESC "[", so taking out ESC alone would not be enough; BEL, DEL
  // and 0x85 go too.
  const std::string nasty = "\x1b]0;owned\x07\x1b[2J Jane\x7f Doe\x9b\x85"s;
  const std::string controlsOnly = " \x1b\x07\x7f\x9b\x01 ";
  auto door32 = [&](const std::string& real, const std::string& alias) {
    std::vector<std::string> lines = kDoor32;
    lines[5] = real;
    lines[6] = alias;
    return Lines(lines);
  };
  struct Case {
    std::string text;
    std::string name;  // empty: refused
  };
  // The real name is kept, then the alias stands in, then neither is left. The literal is split
  // behind \x1b because the "d" of "doe" would be read as part of the escape.
  const Case cases[] = {
      {door32(nasty, "Jdoe"), "]0;owned[2J Jane Doe"},
      {door32(controlsOnly, "J\x1b" "doe"), "Jdoe"},
      {door32(controlsOnly, controlsOnly), ""},
  };
  for (const Case& c : cases) {
    DropFileCaller caller;
    ExchangeStatus status = ParseDropFile(DropFileKind::Door32Sys, c.text, "door32.sys", caller);
    if (c.name.empty()) {
      EXPECT_EQ(status.Message, "No caller name in door32.sys");
    } else {
      EXPECT_TRUE(status.Ok()) << status.Message;
      EXPECT_EQ(caller.Name, c.name);
    }
  }
  std::vector<std::string> doorSys = DoorSys(52);
  doorSys[9] = controlsOnly;
  doorSys[10] = "Ash\x1b[5mford";
  doorSys[34] = "Marta\x9b Quill";
  DropFileCaller caller;
  ASSERT_TRUE(ParseDropFile(DropFileKind::DoorSys, Lines(doorSys), "door.sys", caller).Ok());
  EXPECT_EQ(caller.Name, "Bobby") << "the handle stands in for a real name of nothing";
  EXPECT_EQ(caller.City, "Ash[5mford");
  EXPECT_EQ(caller.SysopName, "Marta Quill");
}

TEST(DropFileRead, APipeOrADeviceIsNoDropFile) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "door32.sys").c_str(), 0600), 0);
  ScopedCwd cwd(dir.Path());
  LayerFiles files(nullptr);
  struct Case {
    std::string parameter;
    std::string message;
  };
  const Case cases[] = {
      {"door32.sys", "Can't open: door32.sys is a pipe, not a regular file"},
      {"/dev/null", "Can't open: /dev/null is a device, not a regular file"},
  };
  for (const Case& c : cases) {
    DropFileCaller caller;
    // A pipe nobody writes would hold an open that waits for a writer for ever.
    ExchangeStatus status = ReadDropFile(files, ChooseDropFile(c.parameter, "."), caller);
    EXPECT_EQ(status.Fault, ExchangeFault::ErrorStop) << c.parameter;
    EXPECT_EQ(status.Message, c.message);
  }
}

TEST(DropFilePicture, ThePcboardRecordsABoardWouldHaveLeft) {
  DropFileCaller caller;
  caller.Speed = "115200";
  caller.Name = "Jane van Doe";
  caller.City = "Ashford";
  caller.SecurityLevel = 30;
  caller.TimesOn = 7;
  caller.MinutesLeft = 45;
  caller.Graphics = 'Y';
  caller.RecordNo = 17;
  caller.Node = 3;
  caller.Port = 1;
  caller.SysopName = "Marta Quill";
  PcboardSys sys;
  UserRecord user;
  PcboardDat dat;
  FillCallerPicture(caller, LocalTime{2026, 12, 22, 21, 5, 30, 0}, sys, user, dat);
  EXPECT_EQ(sys.UserName.Trimmed(), "JANE VAN DOE");
  EXPECT_EQ(sys.PcbFirstName.Trimmed(), "JANE");
  EXPECT_EQ(sys.Connect.Get(), "11520") << "the field holds five characters";
  EXPECT_EQ(sys.PortSpeed.Get(), sys.Connect.Get()) << "no modem to wait for at the hang-up";
  EXPECT_EQ(sys.Graphics, 'Y');
  EXPECT_EQ(sys.UserRecordNo.Get(), 17);
  EXPECT_EQ(sys.LogonMinute.Get(), 21 * 60 + 5);
  EXPECT_EQ(sys.LogonTime.Get(), "21:05");
  EXPECT_EQ(sys.MinutesAllowed.Get(), 45);
  EXPECT_EQ(sys.AddMinutesA.Get() + sys.AddMinutesB.Get() + sys.CreditMinutes.Get(), 0);
  EXPECT_TRUE(sys.Display.On());
  EXPECT_FALSE(sys.Printer.On());
  EXPECT_EQ(user.City.Trimmed(), "Ashford");
  EXPECT_EQ(user.SecurityLevel, 30);
  EXPECT_EQ(user.TimesOn.Get(), 7);
  EXPECT_EQ(user.PageLength, 23) << "a board's usual page when the file names none";
  // Port 1 counts from 0 while the board's names count from 1, hence COM2.
  EXPECT_EQ(dat.SerialPort, "COM2");
  EXPECT_TRUE(dat.MultiNode);
  EXPECT_EQ(dat.NodeText, "3");
  EXPECT_EQ(dat.SysopName, "Marta Quill");
  EXPECT_EQ(dat.CallerLogPath, "");
  EXPECT_FALSE(dat.EventActive);
  EXPECT_EQ(dat.ColourSlot0, "0");

  caller.Local = true;
  caller.Node = 0;
  // The same three records are filled a second time, so what the remote call left in them must be
  // overwritten. Port is still 1, but Local wins and the serial port becomes 0; node 0 turns
  // MultiNode off.
  FillCallerPicture(caller, LocalTime{}, sys, user, dat);
  EXPECT_EQ(sys.Connect.Get(), "Local");
  EXPECT_EQ(SerialPortNumber(dat), 0);
  EXPECT_FALSE(dat.MultiNode);
}

}  // namespace
}  // namespace brimwold
