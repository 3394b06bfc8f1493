/*
 * Takes the files a PCBoard system shares with a door through their readers and, for PCBOARD.SYS
 * and USERS, back through their writers. The tests build exact file bytes from records or text,
 * put them in a temporary folder and read them with a LayerFiles whose local-screen lines are
 * collected, so the result and what the screen would show can both be checked. In the round trips
 * the write uses what the read before it filled in, and the file is then compared byte for byte,
 * which ties these tests to the field offsets of the records.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "door/pcboard_files.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ScopedCwd;
using testing::TempDir;

// What a PCBOARD.DAT text reads as once the lines have run out or a Ctrl-Z was met.
const std::string kCtrlZText(1, '\x1A');

// The layer's file access with the local screen's lines collected.
struct Layer {
  std::vector<std::string> localLines;
  LayerFiles files{[this](std::string_view line) { localLines.emplace_back(line); }};
};

template <class Record>
std::string Bytes(const Record& r) {
  // The bytes of a record are its layout in the file, so a position in this string is a position
  // in the record on disk.
  auto b = RecordBytes(r);
  return std::string(b.begin(), b.end());
}

// A caller who passes the validity check, with record number 3 and a name that starts with a
// letter; tests then damage one field at a time. The negative CreditMinutes would show up a lost
// sign.
PcboardSys RemoteCaller() {
  PcboardSys sys = InitialPcboardSys();
  sys.Connect.Set("2400");
  sys.PortSpeed.Set("9600");
  sys.UserRecordNo.Set(3);
  sys.PcbFirstName.Set("JOHN");
  sys.UserName.Set("JOHN DOE");
  sys.LogonMinute.Set(600);
  sys.LogonTime.Set("10:00");
  sys.MinutesAllowed.Set(45);
  sys.CreditMinutes.Set(-5);
  sys.Conference = 41;
  return sys;
}

// ---- PCBOARD.SYS

TEST(PcboardSysFile, IsFoundInAnyCaseWithBackslashes) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Pcb");
  dir.Write("Pcb/pcboard.sys", Bytes(RemoteCaller()));
  ScopedCwd cwd(dir.Path());
  Layer layer;
  PcboardSysImage image;

  ASSERT_TRUE(ReadPcboardSys(layer.files, SystemFileName("PCB", "PCBOARD.SYS"), image).Ok());
  EXPECT_EQ(image.Record.UserName.Trimmed(), "JOHN DOE");
  EXPECT_EQ(image.Record.PcbFirstName.Trimmed(), "JOHN");
  EXPECT_EQ(image.Record.UserRecordNo.Get(), 3);
  EXPECT_EQ(image.Record.CreditMinutes.Get(), -5);
  EXPECT_EQ(image.Record.Connect.Trimmed(), "2400");
  EXPECT_TRUE(image.Tail.empty());
  EXPECT_TRUE(layer.localLines.empty());
}

TEST(PcboardSysFile, LoggedOutOrDamagedRecordIsInvalid) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  auto with = [](auto change) {
    PcboardSys sys = RemoteCaller();
    change(sys);
    return Bytes(sys);
  };
  // The two memcpy cases put characters, not a number, into the record number: "-1" and two blanks
  // have to be known by their bytes. The name of control bytes starts with 0x7F, above the blank,
  // so a look at the first character is not enough to refuse it. The last case has 100 of the 128
  // bytes.
  const std::vector<Case> cases = {
      {"record number -1 with a name",
       with([](PcboardSys& s) { std::memcpy(s.UserRecordNo.bytes, "-1", 2); })},
      {"record number blank", with([](PcboardSys& s) { std::memcpy(s.UserRecordNo.bytes, "  ", 2); })},
      {"name begins with a blank", with([](PcboardSys& s) { s.UserName.Set(" JOHN"); })},
      {"name begins below the blank", with([](PcboardSys& s) { s.UserName.chars[0] = '\x01'; })},
      {"name of control bytes alone",
       with([](PcboardSys& s) { s.UserName.Set("\x7f\x9b\x1b\x07 \x85"); })},
      {"file cut short", Bytes(RemoteCaller()).substr(0, 100)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("PCBOARD.SYS", c.bytes);
    Layer layer;
    PcboardSysImage image;
    ExchangeStatus status = ReadPcboardSys(layer.files, dir / "PCBOARD.SYS", image);
    EXPECT_EQ(status.Fault, ExchangeFault::InvalidPcboardSys) << c.what;
    EXPECT_EQ(status.Message, "User not logged in or Invalid PCBOARD.SYS!") << c.what;
  }
  // The rule compares characters: the record number 1 and a name just above the blank pass.
  PcboardSys fine = RemoteCaller();
  fine.UserRecordNo.Set(1);
  fine.UserName.Set("!X");
  EXPECT_TRUE(PcboardSysValid(fine));
}

TEST(PcboardSysFile, MissingFileIsOpenFailedWithoutErrorLines) {
  TempDir dir;
  Layer layer;
  ScopedCwd cwd(dir.Path());  // names are kept short: the layer cuts them at 64 characters
  PcboardSysImage image;
  std::string name = "PCBOARD.SYS";
  ExchangeStatus status = ReadPcboardSys(layer.files, name, image);
  EXPECT_EQ(status.Fault, ExchangeFault::OpenFailed);
  EXPECT_EQ(status.Message, "Can't open: " + name);
  EXPECT_TRUE(layer.localLines.empty());
}

TEST(PcboardSysFile, WriteBackKeepsTheBytesBehindTheRecord) {
  TempDir dir;
  const std::string original = Bytes(RemoteCaller()) + "\xAA\xBB";  // a later BBS's longer file
  dir.Write("PCBOARD.SYS", original);
  Layer layer;
  PcboardSysImage image;
  ASSERT_TRUE(ReadPcboardSys(layer.files, dir / "PCBOARD.SYS", image).Ok());
  ASSERT_EQ(image.Tail.size(), 2u);

  image.Record.CreditMinutes.Set(10);
  image.Record.SysopNext = 'X';
  ASSERT_TRUE(WritePcboardSys(layer.files, dir / "PCBOARD.SYS", image, false));
  std::string written = dir.Read("PCBOARD.SYS");
  std::string expected = original;
  // SysopNext is byte 8 and CreditMinutes bytes 78 and 79, low byte first. The old -5 was FF FB as
  // a number, so both bytes have to change for 10.
  expected[8] = 'X';
  expected[78] = 10;
  expected[79] = 0;
  EXPECT_EQ(written, expected);

  // A cut-short visit keeps only the first 9 bytes of the record; the tail is still carried.
  ASSERT_TRUE(WritePcboardSys(layer.files, dir / "PCBOARD.SYS", image, true));
  written = dir.Read("PCBOARD.SYS");
  // 130 is the 128-byte record and the two bytes behind it. The nine bytes kept, 0 to 8, end with
  // SysopNext, so its 'X' survives; the other 119 become blanks.
  ASSERT_EQ(written.size(), 130u);
  EXPECT_EQ(written.substr(0, 9), expected.substr(0, 9));
  EXPECT_EQ(written.substr(9, 119), std::string(119, ' '));
  EXPECT_EQ(written.substr(128), "\xAA\xBB");
  EXPECT_TRUE(layer.localLines.empty());
}

TEST(PcboardSysFile, FailedWriteBackIsReportedOnTheLocalScreenOnly) {
  TempDir dir;
  Layer layer;
  PcboardSysImage image{RemoteCaller(), {}};
  ScopedCwd cwd(dir.Path());
  std::string name = "GONE\\PCBOARD.SYS";
  // The error line keeps the backslash of the name it was given, unlike the "Can't open" messages,
  // which show "/". The code that called learns of the failure from the false alone.
  EXPECT_FALSE(WritePcboardSys(layer.files, name, image, false));
  EXPECT_EQ(layer.localLines,
            std::vector<std::string>{" DOS error [dir not found] on file [" + name + "] "});
}

TEST(PcboardSysFile, LocalImageIsMadeUp) {
  PcboardSys sys = InitialPcboardSys();
  SetLocalLogon(sys, LocalTime{1989, 6, 2, 23, 5, 0, 0});
  std::string b = Bytes(sys);
  EXPECT_EQ(b.substr(0, 2), "-1");              // Display
  EXPECT_EQ(b.substr(6, 2), "-1");              // CallerAlarm
  EXPECT_EQ(b.substr(2, 4), "    ");            // Printer and PageBell as blanks
  EXPECT_EQ(b.substr(13, 10), "19200Local");    // PortSpeed, Connect
  EXPECT_EQ(b[11], 'N');
  EXPECT_EQ(sys.UserRecordNo.Get(), 1);
  EXPECT_EQ(sys.LogonMinute.Get(), 23 * 60 + 5);
  EXPECT_EQ(b.substr(56, 5), "23:05");
  EXPECT_EQ(sys.MinutesAllowed.Get(), 120);
  EXPECT_EQ(sys.AddMinutesA.Get() + sys.AddMinutesB.Get() + sys.CreditMinutes.Get(), 0);
  EXPECT_EQ(sys.Conference, 0);
  EXPECT_EQ(b.substr(84, 25), std::string(25, ' '));
  EXPECT_EQ(b.substr(111), std::string(17, ' '));
}

TEST(SystemFileName, JoinsWithOneBackslashAndCuts) {
  EXPECT_EQ(SystemFileName("C:", "PCBOARD.DAT"), "C:\\PCBOARD.DAT");
  EXPECT_EQ(SystemFileName("C:\\PCB\\", "PCBOARD.SYS"), "C:\\PCB\\PCBOARD.SYS");
  // The result is cut at 50 characters: 45 of the folder, the backslash and the four letters
  // "PCBO".
  EXPECT_EQ(SystemFileName(std::string(45, 'D'), "PCBOARD.SYS"), std::string(45, 'D') + "\\PCBO");
}

// ---- USERS file

// Records whose every byte differs from its neighbours', record 3 with known fields.
std::string UsersFile(int records) {
  std::string bytes;
  // Neighbours differ by 7, or by 8 where a new record starts, and the pattern shifts from record
  // to record, so bytes written one place off or into the wrong record would show.
  for (int i = 0; i < records * 400; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 400) & 0xFF));
  // Records count from 1, so the third starts at 2 * 400 = 800. `records` has to be at least 3, or
  // this reads past the end of the text.
  UserRecord third = RecordFromBytes<UserRecord>(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 800, 400));
  third.City.Set("SPRINGFIELD, IL");
  third.SecurityLevel = 20;
  third.TimesOn.Set(42);
  third.ExpiryDate.Set("891231");
  bytes.replace(800, 400, Bytes(third));
  return bytes;
}

TEST(UsersFile, WritingRecordThreeTouchesOnlyItsChangedBytes) {
  TempDir dir;
  const std::string original = UsersFile(5);
  dir.Write("USERS", original);
  Layer layer;
  UserRecord user;
  ASSERT_TRUE(ReadUserRecord(layer.files, dir / "users", 3, user).Ok());
  EXPECT_EQ(user.City.Trimmed(), "SPRINGFIELD, IL");
  EXPECT_EQ(user.SecurityLevel, 20);
  EXPECT_EQ(user.TimesOn.Get(), 42);

  user.TimeLastOn.Set("10:00");
  user.MinutesToday.Set(75);
  user.UserFlags &= ~0x04;
  ASSERT_TRUE(WriteUserRecord(layer.files, dir / "users", 3, user));

  std::string written = dir.Read("USERS");
  ASSERT_EQ(written.size(), original.size());
  EXPECT_EQ(written.substr(0, 800), original.substr(0, 800));
  EXPECT_EQ(written.substr(1200), original.substr(1200));
  // Offsets count inside the record, behind the 800 bytes of the first two: the time at 93, the
  // minutes at 183 and 184 with the low byte first, so 75 and 0, and the flags at 392, where one
  // bit is cleared and the other seven stay.
  std::string expected = original;
  expected.replace(800 + 93, 5, "10:00");
  expected[800 + 183] = 75;
  expected[800 + 184] = 0;
  expected[800 + 392] = static_cast<char>(original[800 + 392] & ~0x04);
  EXPECT_EQ(written, expected);
  EXPECT_TRUE(layer.localLines.empty());
}

TEST(UsersFile, ShortOrMissingRecordIsAnError) {
  TempDir dir;
  // 1000 bytes are two whole records and 200 bytes of the third, so 3 is torn, 4 lies past the
  // end, and 0 and -1 are no record numbers. The four get the same message.
  const std::string original = UsersFile(5).substr(0, 1000);  // record 3 is half there
  dir.Write("USERS", original);
  Layer layer;
  UserRecord user;
  for (int n : {3, 4, 0, -1}) {
    ExchangeStatus status = ReadUserRecord(layer.files, dir / "USERS", n, user);
    EXPECT_EQ(status.Fault, ExchangeFault::ErrorStop) << n;
    EXPECT_EQ(status.Message, "Error reading USER record") << n;
  }
  EXPECT_TRUE(ReadUserRecord(layer.files, dir / "USERS", 2, user).Ok());
  // Writing a record that is not wholly there would leave a torn or padded caller file.
  EXPECT_FALSE(WriteUserRecord(layer.files, dir / "USERS", 3, user));
  EXPECT_FALSE(WriteUserRecord(layer.files, dir / "USERS", 9, user));
  EXPECT_EQ(dir.Read("USERS"), original);

  ScopedCwd cwd(dir.Path());
  ExchangeStatus missing = ReadUserRecord(layer.files, "MAIN\\NOUSERS", 1, user);
  EXPECT_EQ(missing.Fault, ExchangeFault::OpenFailed);
  EXPECT_EQ(missing.Message, "Can't open: MAIN/NOUSERS") << "the platform's separators";
  EXPECT_FALSE(WriteUserRecord(layer.files, "NOUSERS", 1, user));
  // A write needs the file to be there already and must not leave a new one behind.
  EXPECT_FALSE(dir.Exists("NOUSERS"));
}

TEST(UsersFile, ExpiredCallerShowsTheExpiredLevel) {
  struct Case {
    bool expiryApplies;
    const char* expiry;
    const char* today;
    int level;
  };
  // Dates are YYMMDD, and the level drops on the day after the expiry date, not on it. "000000"
  // sorts before today but means no date, so it must not count as expired. With the rule off, an
  // old date changes nothing.
  const Case cases[] = {
      {true, "890601", "890602", 10},   // expired yesterday
      {true, "890602", "890602", 110},  // expires today: not yet
      {true, "900101", "890602", 110},
      {true, "000000", "890602", 110},  // no expiry date
      {false, "890601", "890602", 110},
  };
  UserRecord user{};
  user.SecurityLevel = 110;
  user.ExpiredLevel = 10;
  for (const Case& c : cases) {
    user.ExpiryDate.Set(c.expiry);
    EXPECT_EQ(EffectiveSecurityLevel(user, c.expiryApplies, c.today), c.level)
        << c.expiry << " on " << c.today << (c.expiryApplies ? "" : " without the rule");
  }
}

TEST(MbfReal, ConvertsToWholeK) {
  struct Case {
    std::uint8_t bytes[8];
    std::int64_t k;
  };
  // The last byte is the exponent, 0x81 standing for 2^0; the byte before it has the sign in its
  // top bit, where the mantissa's leading 1 is implied. For 1,000,000, 0x94 is 2^19, and 0x74 0x24
  // with the leading 1 is 0xF424, or 62500/32768, which makes 62500 * 16. Divided by 1024 and cut,
  // that is 976. The last row is 2^126, too large for the result, and is held at INT64_MAX.
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0x00, 0x81}, 0},            // 1.0
      {{0, 0, 0, 0, 0, 0, 0x20, 0x84}, 0},            // 10.0
      {{0, 0, 0, 0, 0, 0, 0x7F, 0x8A}, 0},            // 1020.0
      {{0, 0, 0, 0, 0, 0, 0x00, 0x8B}, 1},            // 1024.0
      {{0, 0, 0, 0, 0, 0, 0x00, 0x8C}, 2},            // 2048.0
      {{0, 0, 0, 0, 0, 0, 0x80, 0x8C}, 2},            // -2048.0: its magnitude
      {{0, 0, 0, 0, 0, 0x24, 0x74, 0x94}, 976},       // 1,000,000
      {{0, 0, 0, 0, 0, 0, 0x00, 0x9F}, 1048576},      // 2^30
      {{1, 2, 3, 4, 5, 6, 0x57, 0x00}, 0},            // exponent 0 is zero whatever the rest
      {{0, 0, 0, 0, 0, 0, 0x00, 0xFF}, INT64_MAX},    // far beyond any count of bytes
  };
  for (const Case& c : cases) {
    MbfReal8 value;
    std::memcpy(value.bytes, c.bytes, 8);
    EXPECT_EQ(MbfToK(value), c.k) << "exponent byte " << int(c.bytes[7]);
  }
}

// ---- PCBOARD.DAT

// A PCBOARD.DAT of 150 lines, "line N" where the test sets nothing, with comment lines where
// they are passed over, an over-long line whose rest is the next line, CR LF and LF endings in
// turn, and a Ctrl-Z inside line 114.
std::string BoardDat() {
  const std::map<int, std::string> values = {
      {1, "*** PCBoard Version 14.5 data file ***"},
      {2, "JANE SYSOP"},
      {5, "-1"},
      {29, "C:\\PCB\\MAIN\\USERS"},
      {30, "C:\\PCB\\MAIN\\CALLER"},
      {40, std::string(255, 'x') + "!" + "C:\\PCB\\MAIN\\PCBSTAT.DAT"},  // the rest is line 41
      {52, "COM2"},
      {56, "ATH1"},
      {57, "Y"},
      {61, " 0"},
      {71, "-1"},
      {78, "No"},
      {81, "-1"},
      {89, " 3"},
      {90, "-1"},
      {91, "#3"},  // a value line that begins with "#" still counts
      {96, "ZIPPED"},
      {97, std::string(255, 'M') + "!" + "SECOND"},  // the rest is line 98
      {99, "HELLO"},
      {106, "LAST"},
      {110, "44"},
      {111, "0;1;33"},
      {112, "-1"},
      {113, "12:30:45"},
      {114, "10\x1A" "after the end mark"},
      {116, "-1"},
      {119, "2"},
  };
  const std::map<int, std::string> commentBefore = {
      {1, "# PCBOARD.DAT of the test board"},
      {4, "# passed over between lines 3 and 4"},
      {113, "# the event time follows"},
  };
  std::string bytes;
  int physical = 0;
  auto put = [&](const std::string& text) { bytes += text + (++physical % 2 ? "\r\n" : "\n"); };
  for (int n = 1; n <= 150; ++n) {
    if (n == 41 || n == 98) continue;  // made by the over-long line before
    if (auto c = commentBefore.find(n); c != commentBefore.end()) put(c->second);
    auto v = values.find(n);
    put(v != values.end() ? v->second : "line " + std::to_string(n));
  }
  return bytes;
}

TEST(PcboardDatFile, ReadsEveryValueByItsLineRules) {
  TempDir dir;
  dir.Write("PCBOARD.DAT", BoardDat());
  ScopedCwd cwd(dir.Path());
  Layer layer;
  PcboardDat dat;
  ASSERT_TRUE(ReadPcboardDat(layer.files, "pcboard.dat", dat).Ok());

  EXPECT_EQ(dat.VersionLine, "*** PCBoard Version 14.5 data file ***");
  EXPECT_TRUE(layer.localLines.empty());  // version 14: no warning
  EXPECT_EQ(dat.SysopName, "JANE SYSOP");
  EXPECT_TRUE(dat.LocalGraphics);
  EXPECT_EQ(dat.UsersPath, "C:\\PCB\\MAIN\\USERS");
  EXPECT_EQ(dat.CallerLogPath, "C:\\PCB\\MAIN\\CALLER");
  EXPECT_EQ(dat.NodeStatusPath, "C:\\PCB\\MAIN\\PCBSTAT.DAT");
  EXPECT_EQ(dat.SerialPort, "COM2");
  EXPECT_EQ(SerialPortNumber(dat), 2);
  EXPECT_EQ(dat.OffHookCommand, "ATH1");
  EXPECT_TRUE(dat.NoCtsWait);
  EXPECT_FALSE(dat.GoOffHookAtEnd);
  EXPECT_TRUE(dat.NoInputFilter);
  EXPECT_FALSE(dat.SysopNextAtEnd);
  EXPECT_TRUE(dat.ExpiryApplies);
  EXPECT_EQ(dat.KeyboardTimeout, 3);
  EXPECT_TRUE(dat.MultiNode);
  EXPECT_EQ(dat.NodeText, "#3");
  // The extension is cut to four characters, "ZIPPED" to "ZIPP".
  EXPECT_EQ(dat.ArchiveExtension, "ZIPP");
  EXPECT_EQ(dat.MacroTexts[0], std::string(255, 'M'));
  EXPECT_EQ(dat.MacroTexts[1], "SECOND");
  EXPECT_EQ(dat.MacroTexts[2], "HELLO");
  EXPECT_EQ(dat.MacroTexts[3], "line 100");  // the count has not drifted
  EXPECT_EQ(dat.MacroTexts[9], "LAST");
  EXPECT_EQ(dat.ColourSlot0, "0;1;33;4");
  EXPECT_TRUE(dat.EventActive);
  EXPECT_EQ(dat.EventTime, "12:30:4");
  // The Ctrl-Z ends the value in the middle of its line, which leaves "10".
  EXPECT_EQ(dat.MinutesBeforeEvent, 10);
  // Past the Ctrl-Z every line reads as Ctrl-Z, whatever the file holds behind it.
  EXPECT_FALSE(dat.EventKeepsTimeLimit);
  EXPECT_EQ(dat.PrinterNumber, kCtrlZText);
}

TEST(PcboardDatFile, ShortFileOfAnotherVersionWarnsAndReadsCtrlZ) {
  TempDir dir;
  // The twenty asterisks put "15.0" in the column where "14.5" stands in the header line of
  // BoardDat.
  dir.Write("PCBOARD.DAT", "# only one line\r\n" + std::string(20, '*') + "15.0\r\n");
  Layer layer;
  PcboardDat dat;
  ASSERT_TRUE(ReadPcboardDat(layer.files, dir / "PCBOARD.DAT", dat).Ok());
  EXPECT_EQ(layer.localLines,
            std::vector<std::string>{"Warning: DOOR not tested with this version of PCBoard!"});
  // A file that ends early still reads Ok. Its missing texts are a Ctrl-Z, and a flag made from
  // that is off and a number 0.
  EXPECT_EQ(dat.SysopName, kCtrlZText);
  EXPECT_EQ(dat.UsersPath, kCtrlZText);
  EXPECT_EQ(dat.MacroTexts[9], kCtrlZText);
  EXPECT_FALSE(dat.LocalGraphics);
  EXPECT_FALSE(dat.EventActive);
  EXPECT_EQ(dat.KeyboardTimeout, 0);
  EXPECT_EQ(SerialPortNumber(dat), 0);

  ScopedCwd cwd(dir.Path());
  ExchangeStatus missing = ReadPcboardDat(layer.files, "NOSUCH.DAT", dat);
  EXPECT_EQ(missing.Fault, ExchangeFault::OpenFailed);
  EXPECT_EQ(missing.Message, "Can't open: NOSUCH.DAT");
}

TEST(PcboardDatFile, ValueKinds) {
  struct NumberCase {
    const char* line;
    int value;
  };
  // Blanks around a number are allowed, but other text behind it makes the whole value 0, as does
  // 40000, which is beyond a signed 16-bit number. With nine characters looked at, eight blanks
  // and a 7 give 7, while nine blanks and a 7 give 0.
  const NumberCase numbers[] = {
      {" 3", 3},         {"3", 3},          {"  -15", -15},  {"45 ", 45},
      {"word", 0},       {"", 0},           {"3 minutes", 0}, {"1234567890", 0},
      {"        7", 7},  {"         7", 0},  // the 10th character is not looked at
      {"40000", 0},      {"\x1A", 0},
  };
  for (const NumberCase& c : numbers) EXPECT_EQ(DatNumber(c.line), c.value) << '"' << c.line << '"';

  // The first character decides: '-' or a capital 'Y' is on. " -1" starts with a blank and is
  // therefore off.
  for (const char* yes : {"-1", "Y", "Yes", "-"}) EXPECT_TRUE(DatFlag(yes)) << yes;
  for (const char* no : {" 0", "0", "y", "N", "", "\x1A", " -1"}) EXPECT_FALSE(DatFlag(no)) << no;

  PcboardDat dat;
  const std::pair<const char*, int> ports[] = {{"COM1", 1}, {"COM2", 2}, {"NONE", 0}, {"COM", 0}};
  for (const auto& [line, port] : ports) {
    dat.SerialPort = line;
    EXPECT_EQ(SerialPortNumber(dat), port) << line;
  }
}

// ---- node-status file

TEST(NodeStatusFile, ListsTheUsedNodesUntilAShortRecord) {
  auto node = [](char status, const char* number, const char* name, const char* city) {
    NodeStatusRecord r;
    std::memset(&r, ' ', sizeof r);
    r.StatusLetter = status;
    r.NodeNumber.Set(number);
    r.CallerName.Set(name);
    r.CallerCity.Set(city);
    return Bytes(r);
  };
  TempDir dir;
  // A record counts as used by the first character of its node number, not by its status letter: "
  // 2" begins with a blank and is passed over, while "3" is listed though its letter is blank. The
  // twenty bytes at the end are no whole record and end the list.
  dir.Write("PCBSTAT.DAT", node('D', "1", "JOHN DOE", "SPRINGFIELD") + node('A', " 2", "", "") +
                               node(' ', "3", "", "") + std::string(20, 'T'));
  Layer layer;
  auto records = ReadNodeStatus(layer.files, dir / "pcbstat.dat");
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].CallerName.Trimmed(), "JOHN DOE");
  EXPECT_EQ((*records)[1].NodeNumber.Get(), "3 ");
  EXPECT_EQ(NodeStatusText((*records)[0].StatusLetter), "Out of Code in Door");
  // This is node 3, whose blank status letter gives the text; the record with the letter 'A' is
  // not in the list.
  EXPECT_EQ(NodeStatusText((*records)[1].StatusLetter), "No Caller this Node");
  EXPECT_EQ(NodeStatusText('U'), "Unavailable for Chat");
  EXPECT_EQ(NodeStatusText('Q'), "Chatting");
  EXPECT_FALSE(ReadNodeStatus(layer.files, dir / "NONE.DAT").has_value());
}

}  // namespace
}  // namespace brimwold
