/*
 * Lays out a PCBoard system's exchange files and runs a door layer over fake devices in the test's
 * own process. A board is filled in memory and turned into bytes by Write; the rig writes it,
 * wires the fakes into the device table and only then initialises the layer. The callbacks hold
 * the rig's address and record into its members, so the rig must stay in place while the layer
 * lives.
 */
#include "tests/support/door_rig.h"

#include <cstring>
#include <ctime>

#include "door/pcboard_files.h"

namespace brimwold::testing {

// Number and flag bytes become 0x20 too, so a test must set each field whose value matters.
UserRecord BlankUser() {
  UserRecord user;
  std::memset(&user, ' ', sizeof user);
  return user;
}

TestBoard::TestBoard() : sys(InitialPcboardSys()) {
  for (auto& line : dat) line = "";
  dat[1] = "PCBoard Version 14.5a       (14)";
  // Positions 20 and 21 hold the "a" and the blank after it, so the text becomes "14.514" and
  // keeps its length.
  dat[1].replace(20, 2, "14");
  dat[29] = "PCB\\USERS";
  dat[30] = "PCB\\CALLER";
  dat[41] = "PCB\\NODES";
  dat[52] = "COM1";
  dat[89] = "3";
  dat[110] = "40";
  dat[111] = "37";
  dat[119] = "1";
}

void TestBoard::Write(const TempDir& dir) const {
  std::string sysBytes(reinterpret_cast<const char*>(&sys), sizeof sys);
  std::string datText;
  // Empty lines are written as well, so that dat[n] stays line n of the file.
  for (std::size_t i = 1; i < dat.size(); ++i) datText += dat[i] + "\r\n";
  std::string usersBytes;
  for (const UserRecord& user : users)
    usersBytes.append(reinterpret_cast<const char*>(&user), sizeof user);
  dir.Write("PCB/PCBOARD.SYS", sysBytes);
  dir.Write("PCB/PCBOARD.DAT", datText);
  dir.Write("PCB/USERS", usersBytes);
  dir.Write("DOOR.CNF", ConfigText());
}

std::string TestBoard::ConfigText() const {
  std::string text;
  for (const std::string& line : config) text += line + "\r\n";
  return text;
}

TestBoard RemoteCallerBoard() {
  TestBoard board;
  board.sys.Display.Set(true);
  board.sys.Printer.Set(false);
  board.sys.PageBell.Set(false);
  board.sys.CallerAlarm.Set(true);
  board.sys.SysopNext = ' ';
  board.sys.SpeedFlag.Set(false);
  board.sys.Graphics = 'N';
  board.sys.PortSpeed.Set("38400");
  board.sys.Connect.Set("38400");
  board.sys.UserRecordNo.Set(2);
  board.sys.PcbFirstName.Set("JOHN");
  // Minute 595 of the day, the same moment as LogonTime below. At the fake clock's 10:00 five of
  // the 60 minutes are gone, which gives the 55 left.
  board.sys.LogonMinute.Set(9 * 60 + 55);
  board.sys.AddMinutesA.Set(0);
  board.sys.LogonTime.Set("09:55");
  board.sys.MinutesAllowed.Set(60);
  board.sys.Conference = 0;
  board.sys.AddMinutesB.Set(0);
  board.sys.CreditMinutes.Set(0);
  board.sys.Language.Set("");
  board.sys.UserName.Set("JOHN SMITH");
  board.sys.MinutesLeft.Set(55);
  for (int i = 0; i < 3; ++i) {
    UserRecord user = BlankUser();
    // Gives the bytes not set below a known pattern that differs between records, so a stray
    // change can be seen. Byte 10 of record 2 (i is 1) is 71; values wrap at 256.
    for (std::size_t b = 0; b < sizeof user; ++b)
      reinterpret_cast<unsigned char*>(&user)[b] = static_cast<unsigned char>(b * 7 + i);
    user.City.Set(i == 1 ? "SPRINGFIELD, IL" : "ELSEWHERE");
    user.DateLastOn.Set("261221");
    user.TimeLastOn.Set("20:00");
    user.PageLength = 23;
    user.MinutesToday.Set(10);
    user.ExpiryDate.Set("000000");
    user.UserFlags = 0xFF;
    board.users.push_back(user);
  }
  board.config = {"I", "Demo Board", "ANNA", "SYSOP", ""};
  return board;
}

TestBoard RemoteCallerLoggedOnNow() {
  TestBoard board = RemoteCallerBoard();
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  board.sys.LogonMinute.Set(local.tm_hour * 60 + local.tm_min);
  board.sys.MinutesAllowed.Set(1440);
  return board;
}

DoorRig::DoorRig(const TestBoard& board, std::vector<std::string> parameters) {
  board.Write(dir);
  if (parameters.empty()) parameters = {"DOOR.CNF", "PCB"};
  // The raw pointer keeps the line within the test's reach after ownership has moved to whoever
  // opens it.
  pendingLine = std::make_unique<FakeSerialLine>(clock);
  line = pendingLine.get();
  DoorDevices devices;
  devices.clock = &clock;
  devices.screen = &screen;
  devices.keyboard = &keyboard;
  devices.openLine = [this](const std::string& name,
                            std::string& reason) -> std::unique_ptr<SerialLine> {
    // The first opening moves the line out and leaves the pointer null, so a later one gets null
    // and the refusal text. The name is recorded either way.
    if (!pendingLine) reason = lineRefusal;
    linesAsked.push_back(name);
    return std::move(pendingLine);
  };
  devices.errorLine = [this](std::string_view text) { errorLines.emplace_back(text); };
  devices.environment = [this](const std::string& name) {
    for (const std::string& entry : environment) {
      // Comparing the "=" too keeps TZ from matching "TZDIR=/x". The first match wins, and an
      // unset name reads the same as an empty value.
      if (entry.compare(0, name.size() + 1, name + "=") == 0) return entry.substr(name.size() + 1);
    }
    return std::string();
  };
  devices.print = [this](const std::string& device, std::string_view text) {
    printed.push_back(device + ":" + std::string(text));
    return true;
  };
  devices.hangupSignal = &hangup;
  layer = std::make_unique<DoorLayer>(std::move(devices));
  layer->Initialise(parameters);
}

// The door ends by throwing DoorExit, which unwinds the visit to here; other exceptions pass on to
// the test.
int DoorRig::Run(const std::function<void(DoorLayer&)>& visit) {
  try {
    visit(*layer);
  } catch (const DoorExit& end) {
    return end.code;
  }
  return -1;
}

}  // namespace brimwold::testing
