// A board and a door layer in one test: the exchange files of a system folder in a temporary
// directory (which is also the current directory), and a DoorLayer over a fake clock, a local
// screen, a fake keyboard and a fake caller's line.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "door/door_layer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_keyboard.h"
#include "tests/support/fake_serial_line.h"
#include "tests/support/temp_dir.h"

namespace brimwold::testing {

// The files a BBS leaves for the door. Change the members, then Write().
struct TestBoard {
  TestBoard();
  PcboardSys sys;
  std::vector<UserRecord> users;  // USERS records 1, 2, ...
  std::array<std::string, 151> dat;  // PCBOARD.DAT lines 1-150 (index 0 unused)
  std::vector<std::string> config;   // the door's configuration lines

  // Writes PCB/PCBOARD.SYS, PCB/PCBOARD.DAT, PCB/USERS and DOOR.CNF under `dir`.
  void Write(const TempDir& dir) const;
  // The configuration lines as the file holds them.
  std::string ConfigText() const;
};

// A remote caller "JOHN SMITH", record 2 of three, on the first port, 60 minutes allowed,
// logged on at 09:55 (the fake clock starts at 10:00 on 2026-12-22).
TestBoard RemoteCallerBoard();

// The same caller for the real programs: logged on at this minute of the machine's clock, with
// a whole day allowed, so no visit runs out of time whatever the hour.
TestBoard RemoteCallerLoggedOnNow();

UserRecord BlankUser();

class DoorRig {
 public:
  explicit DoorRig(const TestBoard& board, std::vector<std::string> parameters = {});

  // Runs `visit` (Initialise is done; DoorStart is the visit's to call) and returns the exit code
  // DoorEnd or the fatal path ended with, or -1 when `visit` returned without ending.
  int Run(const std::function<void(DoorLayer&)>& visit);

  // What reached the caller; the driver's last service step is run first, as it would have
  // run by the time the caller sees the bytes.
  std::string Sent() const {
    if (layer && layer->Serial()) layer->Serial()->Kick();
    return line ? line->Sent() : std::string();
  }
  void ClearSent() {
    Sent();
    if (line) line->ClearSent();
  }
  std::string File(const std::string& name) const { return dir.Read(name); }
  std::string ScreenRow(int row) const { return screen.RowText(row); }

  TempDir dir;
  ScopedCwd cwd{dir.Path()};
  FakeClock clock;
  LocalScreen screen;
  FakeKeyboard keyboard{clock};
  FakeSerialLine* line = nullptr;  // owned by the layer once opened
  std::unique_ptr<FakeSerialLine> pendingLine;
  std::vector<std::string> environment;  // "NAME=value"
  std::vector<std::string> printed;
  std::vector<std::string> linesAsked;  // the line names the door opened, in order
  std::string lineRefusal;  // why the line will not open once the one line is taken or reset
  std::vector<std::string> errorLines;  // what went to standard error
  volatile int hangup = 0;  // what SIGTERM / SIGHUP would set
  std::unique_ptr<DoorLayer> layer;
};

}  // namespace brimwold::testing
