/*
 * Carries one visit from the command line to the exit code. Initialise must run first; DoorStart
 * then fills state_ from the exchange files, or with a sysop logon in local mode, opens the
 * caller's line and marks the session started. DoorEnd books a cut-short visit, writes the records
 * back and leaves. The records Pcb, User and Dat in state_ link these steps, and the time and
 * event methods adjust them in between. Failures pass through FatalError, and both endings meet in
 * Exit, which throws DoorExit instead of returning.
 */
#include "door/door_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/base/text_utils.h"
#include "platform/dos/dos_dir.h"
#include "platform/dos/text_file.h"
#include "platform/line/telnet_line.h"
#include "platform/line/utf8_line.h"

namespace brimwold {

namespace {

constexpr std::size_t kParameterMax = 50;
constexpr std::size_t kCallerLogWidth = 62;
// Steps of 100 ms each, so 150 of them make the 15 seconds promised on the screen.
constexpr int kFatalWaitSteps = 150;
constexpr std::size_t kEventCopyBlock = 61440;
std::string Cut(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, std::min(n, text.size())));
}

// Gives the low 16 bits as four digits; RunTimeErrorStop calls it for each half, so 0x12345678
// prints as 1234:5678.
std::string Hex4(std::uint32_t value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(value & 0xFFFF));
  return buffer;
}

}  // namespace

DoorSession::DoorSession(const LayerContext& context, CallerOutput& output, CallerInput& input,
                         SysopConsole& console)
    : LayerPart(context), output_(output), input_(input), console_(console) {}

void DoorSession::OpenSerial() {
  std::string refusal;
  if (!StartSerial(DriverFromConfigLine(driverLine_), refusal)) ErrorStop("Can't open: " + refusal);
}

// `refusal` names the line that would not open, and why where that is known.
bool DoorSession::StartSerial(DriverKind kind, std::string& refusal) {
  // The driver made below holds a reference to this line, so the line must outlive it.
  line_.line = OpenCallerLine(refusal);
  if (!line_.line) return false;
  line_.driver = std::make_unique<SerialDriver>(*line_.line, clock_, kind);
  SerialDriver& serial = *line_.driver;
  serial.SetAbortHandler([this] { output_.AbortOutput(); });
  serial.SetStallHandler([this] {
    // While output waits for the line the sysop's keys and the time limit are served. A line
    // that has taken nothing for the keyboard time-out has lost its caller as surely as its
    // carrier; it, a visit that is over and a dead line end the wait.
    console_.LocalKeyDuringOutput();
    // This can end the visit, so it runs before VisitOver is tested below.
    input_.TimeLimitCheck();
    // The time-out is in minutes: 5 gives up after 300000 ms without progress. Zero turns the test
    // off.
    if (state_.KeyboardTimeout > 0 &&
        line_.driver->MsOutputStuck() >= state_.KeyboardTimeout * 60000LL) {
      state_.LineTakesNothing = true;
    }
    return state_.VisitOver || devices_.HangupSignalled() || state_.LineTakesNothing
               ? StallResult::GiveUp
               : StallResult::KeepWaiting;
  });
  serial.SetEchoSink([this](std::string_view text) { screen_.Write(text); });
  serial.SetRoundLimit([this] { return output_.MsToNextDraw(); });
  // The wrapper adds a local redraw to the keyboard's wait source. line_ owns it, because the
  // driver is handed a bare pointer; without a key waiter the driver gets no extra source.
  if (Waitable* keys = keyboard_.KeyWaiter()) {
    line_.keysDuringOutput =
        std::make_unique<RehookedWaitable>(*keys, [this] { output_.DrawLocalWhenDue(); });
    serial.AddWaitSource(line_.keysDuringOutput.get());
  }
  serial.SetSevenBit(state_.Pcb.Graphics == '7');
  serial.SetNoCtsWait(state_.Dat.NoCtsWait);
  // Opened last, so that the handlers and modes above are in place before the first byte moves.
  serial.SerialOpen();
  return true;
}

// TSLCOM1 / TSLCOM2 name the line when set; otherwise DOOR32.SYS's descriptor or the port's
// device. A network connection speaks telnet: one DOOR32.SYS hands over was negotiated by the
// board, one named by TSLCOM is taken as the door's own from its first byte (inetd and the like).
std::unique_ptr<SerialLine> DoorSession::OpenCallerLine(std::string& refusal) {
  int port = state_.Port < 0 ? 0 : state_.Port;
  std::string setting = LineSetting(port);
  // A TSLCOM setting wins over the descriptor, so a handed-over line counts only when the setting
  // is empty.
  bool handedOver = setting.empty() && dropFileHandle_.has_value();
  std::string lineName =
      handedOver ? "fd:" + std::to_string(*dropFileHandle_) : SerialLineName(port, setting);
  // Starts as the bare line name, which is what the caller reports unless the opener gives a
  // reason.
  refusal = lineName;
  if (lineName.empty() || !devices_.openLine) return nullptr;
  std::string reason;
  std::unique_ptr<SerialLine> line = devices_.openLine(lineName, reason);
  if (!line) {
    if (!reason.empty()) refusal = reason;
    return nullptr;
  }
  bool ownTelnet = false;
  if (line->NetworkConnection()) {
    ownTelnet = !handedOver;
    line = std::make_unique<TelnetLine>(
        std::move(line), handedOver ? TelnetStart::Negotiated : TelnetStart::Fresh);
  }
  // TSLUTF8 ON, OFF or AUTO (ask the terminal). Unset, a connection the door speaks telnet on
  // itself is asked; a board's line carries what the board sends, the PC set.
  std::string utf8 = devices_.environment ? devices_.environment("TSLUTF8") : "";
  UpperCase(utf8);
  bool on = utf8 == "ON";
  line_.askUtf8 = utf8 == "AUTO" || (utf8 != "ON" && utf8 != "OFF" && ownTelnet);
  line_.utf8 = nullptr;
  if (on || line_.askUtf8) {
    // Wrapped around the telnet layer, so character translation never sees telnet's own control
    // bytes. line_.utf8 is a plain pointer into the object that line_.line will own, kept for
    // switching translation later; it stays null when no translation layer is made.
    auto translated = std::make_unique<Utf8Line>(std::move(line), on);
    line_.utf8 = translated.get();
    line = std::move(translated);
  }
  return line;
}

std::string DoorSession::LineSetting(int port) const {
  // Port counts from 0: port 1 reads TSLCOM2, any other number TSLCOM1. Without an environment
  // function the setting counts as unset.
  return devices_.environment ? devices_.environment(port == 1 ? "TSLCOM2" : "TSLCOM1") : "";
}

bool DoorSession::SettingOn(const std::string& name) const {
  std::string value = devices_.environment ? devices_.environment(name) : "";
  UpperCase(value);
  return value == "ON";
}

std::string DoorSession::SystemFile(std::string_view name) const {
  return SystemFileName(state_.SystemDir, name);
}

// Resets the visit's records, then reads the parameters by position: configuration file, system
// folder, run mode. LOCAL is recognised only as the last one and only in capitals.
void DoorSession::Initialise(const std::vector<std::string>& parameters) {
  screen_.SetAttribute(7);
  parameters_ = parameters;
  state_.CallerName.clear();
  state_.CallerFirstName.clear();
  state_.ConnectSpeed.clear();
  state_.Pcb = InitialPcboardSys();
  state_.User = UserRecord{};
  state_.Dat = PcboardDat{};
  state_.LineCount = 0;
  state_.ActivityCode = '0';
  callerLogPath_.clear();
  state_.ConfigFileName = parameters.size() > 0 ? Cut(parameters[0], kParameterMax) : "";
  state_.SystemDir = parameters.size() > 1 ? Cut(parameters[1], kParameterMax) : "";
  // A drive root such as "C:\" loses its backslash (the join rule puts one back); a folder
  // name of three letters stays whole.
  if (state_.SystemDir.size() == 3 && state_.SystemDir[1] == ':' &&
      (state_.SystemDir[2] == '\\' || state_.SystemDir[2] == '/'))
    state_.SystemDir.pop_back();
  // One parameter feeds two settings: "NG" gives run mode N and turns paging off. In "tessel.cnf
  // c:\pcb2 LOCAL" the third word is LOCAL, so the mode is L until SetUpLocalMode makes it K.
  state_.RunMode = parameters.size() > 2 && !parameters[2].empty() ? parameters[2][0] : '-';
  state_.NoPaging = parameters.size() > 2 && parameters[2].size() == 2 && parameters[2][1] == 'G';
  state_.LocalMode = !parameters.empty() && parameters.back() == "LOCAL";
  if (parameters.size() > 1) {
    // Gets the parameter uncut, since it may name a drop file rather than a folder; the folder it
    // settles on replaces the one above. The paths below are joined to that folder and so must
    // come after.
    dropFile_ = ChooseDropFile(parameters[1], state_.SystemDir);
    state_.SystemDir = dropFile_.SystemDir;
  }
  doorBatPath_ = SystemFile("$DOOR.BAT");
  pcboardSysPath_ =
      dropFile_.Kind == DropFileKind::PcboardSys ? dropFile_.Path : SystemFile("PCBOARD.SYS");
  state_.TypeAhead.clear();
}

// Returns EventCheck's answer: true when the caller's time reaches as far as the scheduled event.
bool DoorSession::DoorStart() {
  state_.DoorName = "Tessel";
  if (parameters_.size() < 2) {
    console_.LocalLine("");
    console_.LocalLine("Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR [LOCAL]");
    console_.LocalLine("Example: tessel tessel.cnf c:\\pcb2 LOCAL");
    // Does not return, so parameters_.back() below has an element to read.
    ErrorStop(" Invalid command parameters");
  }
  state_.LocalMode = parameters_.back() == "LOCAL";
  if (state_.LocalMode) {
    SetUpLocalMode();
  } else {
    ReadExchangeFiles();
  }
  screen_.SetAttribute(15);
  if (!state_.LocalCaller) OpenSerial();
  // Follows the opening of the line, since there is no carrier to test before that.
  input_.CarrierCheck();
  console_.StatusSetup();
  if (line_.askUtf8 && !state_.LocalCaller && line_.Driver() && input_.SerialAlive()) {
    input_.AskTerminalForUtf8();
  }
  console_.NoteStartDirectory(CurrentDirectory());
  if (SettingOn("TSLDEBUG")) output_.OpenDebugCapture();
  state_.InputText.clear();
  state_.Started = true;
  // Set before EventCheck, which calls TimeLeft: with the old value of 0 the minute would seem
  // long past and TimeLeft would start a second check inside the first.
  lastEventTick_ = clock_.Tick();
  return EventCheck(true);
}

// The caller is taken before PCBOARD.DAT is read, because ApplyDat needs LocalCaller to choose the
// port. With a drop file the user record comes from the caller picture, so ReadUser is not called
// and usersRead_ stays false.
void DoorSession::ReadExchangeFiles() {
  bool pcboard = dropFile_.Kind == DropFileKind::PcboardSys;
  if (pcboard) {
    PcboardSysImage image;
    CheckExchange(ReadPcboardSys(files_, pcboardSysPath_, image));
    state_.Pcb = image.Record;
    pcbTail_ = image.Tail;
    TakeCallerFromPcb();
    ReadDat();
  } else {
    ReadDropFileCaller();
  }
  ReadDriverLine();
  if (pcboard) ReadUser(state_.Pcb.UserRecordNo.Get());
}

// Known as soon as the caller is, so that a fatal error from here on reaches a remote caller.
// The names are the board's text: what would steer a terminal is left out of them, while the
// image keeps its bytes for the write-back.
void DoorSession::TakeCallerFromPcb() {
  state_.CallerName = Cut(NameFromOutside(state_.Pcb.UserName.Trimmed()), 30);
  state_.CallerFirstName = Cut(NameFromOutside(state_.Pcb.PcbFirstName.Trimmed()), 20);
  state_.ConnectSpeed = Cut(state_.Pcb.Connect.Trimmed(), 8);
  // Tests the first byte of the untrimmed field: any connect text beginning with L makes the
  // caller local, and no line is opened.
  state_.LocalCaller = state_.Pcb.Connect.chars[0] == 'L';
  state_.GraphicsMode = state_.Pcb.Graphics == 'Y';
}

void DoorSession::ReadDropFileCaller() {
  DropFileCaller caller;
  CheckExchange(ReadDropFile(files_, dropFile_, caller));
  // A line named by TSLCOM is the caller's, whatever line type the board wrote.
  if (caller.Local && !LineSetting(0).empty()) caller.Local = false;
  FillCallerPicture(caller, clock_.Now(), state_.Pcb, state_.User, state_.Dat);
  dropFileHandle_ = caller.Handle;
  TakeCallerFromPcb();
  // Must follow TakeCallerFromPcb, which has just set the speed from the record; the drop file's
  // own text replaces it.
  if (!state_.LocalCaller && !caller.Speed.empty()) state_.ConnectSpeed = Cut(caller.Speed, 8);
  ApplyDat();
}

// The word NONE as configuration file means there is no file to read, and the driver line stays
// NONE. Any other name must open, or the door stops.
void DoorSession::ReadDriverLine() {
  driverLine_ = "NONE";
  if (state_.ConfigFileName == "NONE") return;
  DosFile config;
  if (!files_.OpenTextRead(config, state_.ConfigFileName)) OpenFailed();
  TextReader reader(config);
  driverLine_ = reader.ReadLine();
}

void DoorSession::SetUpLocalMode() {
  state_.RunMode = 'K';
  console_.NoteStartDirectory(CurrentDirectory());
  state_.ConnectSpeed = "Local";
  state_.CallerName = "SYSOP";
  state_.CallerFirstName = "SYSOP";
  SetLocalLogon(state_.Pcb, clock_.Now());
  state_.GraphicsMode = false;
  // Replaces the whole Dat record, so the LocalGraphics test below has to come after it.
  ReadDat();
  ReadUser(1);
  state_.Pcb.Conference = state_.User.LastConference;
  if (state_.Dat.LocalGraphics) {
    state_.GraphicsMode = true;
    state_.Pcb.Graphics = 'Y';
  }
  // ReadDat has already worked out a port from whatever LocalCaller held at that point. Both are
  // settled here, so DoorStart skips OpenSerial.
  state_.LocalCaller = true;
  state_.Port = -1;
}

// A board without PCBOARD.DAT (or one that names no USERS file) gets the defaults and keeps
// its own books: nothing is read, nothing written back.
void DoorSession::ReadDat() {
  std::string name = SystemFile("PCBOARD.DAT");
  if (LayerFiles::Exists(name)) {
    CheckExchange(ReadPcboardDat(files_, name, state_.Dat));
  } else {
    state_.Dat = DefaultPcboardDat();
  }
  ApplyDat();
}

// Copies what the door uses from Dat into working state, so it must run again whenever Dat is
// replaced.
void DoorSession::ApplyDat() {
  // Board ports count from 1 and Port from 0: port 1 becomes 0, and -1 stands for no line.
  state_.Port = state_.LocalCaller ? -1 : SerialPortNumber(state_.Dat) - 1;
  state_.KeyboardTimeout = state_.Dat.KeyboardTimeout;
  output_.ColourTable[0] = state_.Dat.ColourSlot0;
  // A line past the end of a short PCBOARD.DAT reads as Ctrl-Z: no caller log then.
  callerLogPath_ = state_.Dat.CallerLogPath == "\x1A" ? "" : state_.Dat.CallerLogPath;
  // Each node keeps its own log: the path CALLER with node text 2 becomes CALLER2.
  if (!callerLogPath_.empty() && state_.Dat.MultiNode) callerLogPath_ += state_.Dat.NodeText;
}

void DoorSession::ReadUser(int recordNo) {
  // A USERS file that PCBOARD.DAT names is the board's, missing or not.
  const std::string& users = state_.Dat.UsersPath;
  // Decides the write-back in DoorEnd too. It is set before the read, but a failed read ends in
  // ErrorStop, which does not pass through DoorEnd.
  usersRead_ = !users.empty() && users != "\x1A";
  if (!usersRead_) {
    state_.User = DefaultUserRecord();
    return;
  }
  CheckExchange(ReadUserRecord(files_, users, recordNo, state_.User));
}

// Returns only when there is no fault. The other cases need no break, because the methods they
// call do not return.
void DoorSession::CheckExchange(const ExchangeStatus& status) {
  switch (status.Fault) {
    case ExchangeFault::None: return;
    case ExchangeFault::InvalidPcboardSys: ExitInvalidPcboardSys();
    case ExchangeFault::OpenFailed:
    case ExchangeFault::ErrorStop: ErrorStop(status.Message);
  }
}

// Leaves with code 0 and bypasses FatalError, so nothing is added to $door.err. The batch file is
// deleted only in run modes -, N and R.
void DoorSession::ExitInvalidPcboardSys() {
  console_.LocalLine(kInvalidPcboardSysText);
  if (devices_.errorLine) devices_.errorLine(kInvalidPcboardSysText);
  char mode = state_.RunMode;
  if (mode == '-' || mode == 'N' || mode == 'R') files_.Delete(doorBatPath_);
  output_.Delay(2000);
  Exit(0);
}

// The order matters: SignOff needs the line still up and changes both records, so hanging up and
// writing back come after it. A visit that is not over skips the sign-off and keeps the carrier.
void DoorSession::DoorEnd() {
  if (!state_.LocalMode && state_.VisitOver) {
    SignOff();
    DropCarrier();
    if (eventRan_ || state_.Dat.GoOffHookAtEnd) GoOffHook();
  }
  // Conference 39 is kept, while 40 and above go back as 0 in both records.
  if (state_.Pcb.Conference >= 40) {
    state_.Pcb.Conference = 0;
    state_.User.LastConference = 0;
  }
  if (usersRead_) {
    WriteUserRecord(files_, state_.Dat.UsersPath, state_.Pcb.UserRecordNo.Get(), state_.User);
  }
  // Local mode and drop-file boards get no PCBOARD.SYS written.
  if (state_.LocalMode) {
    console_.StatusClear();
  } else if (dropFile_.Kind == DropFileKind::PcboardSys) {
    WritePcboardSys(files_, pcboardSysPath_, PcboardSysImage{state_.Pcb, pcbTail_},
                    state_.VisitOver);
  }
  Exit(0);
}

void DoorSession::SignOff() {
  LocalTime now = clock_.Now();
  std::string today = DateStamp(now);
  // The first sign-off on a new date starts the day's count from zero, so this comes before the
  // minutes are added.
  if (state_.User.DateLastOn.Get() != today) {
    state_.User.DateLastOn.Set(today);
    state_.User.MinutesToday.Set(0);
  }
  state_.User.TimeLastOn.Set(state_.Pcb.LogonTime.Get());
  int nowMinute = now.MinuteOfDay();
  int logon = state_.Pcb.LogonMinute.Get();
  int used = nowMinute - logon;
  // Across midnight only the minutes since 0:00 are booked to the new day. With logon at 1430 and
  // now at 10, used is -1420 + 1440 = 20, while todayMinutes is 10.
  if (nowMinute < logon) {
    logon = 0;
    used += 1440;
  }
  int todayMinutes = nowMinute - logon;
  // Credit minutes are taken off, so they do not use up the day's allowance.
  state_.User.MinutesToday.Set(state_.User.MinutesToday.Get() + todayMinutes -
                               state_.Pcb.CreditMinutes.Get());
  output_.NewLine();
  ShowAndLog("Minutes Used: " + IntToText(used), true);
  output_.NewLine();
  output_.DisplayText(output_.Colour(2) + "Thanks for calling, " + state_.CallerFirstName);
  output_.DisplayLine("!");
  output_.ColourReset();
  std::string line = DateText(now) + " (" + TimeText(now) + ") ";
  if (state_.Dat.MultiNode) line += "(" + state_.Dat.NodeText + ")";
  line +=
      " " + state_.CallerName + (state_.RunMode == 'G' ? " Off Automatically" : " Off Abnormally");
  LogLine(line);
  LogLine(std::string(kCallerLogWidth, '*'));
  if (EventCheck(false)) {
    ShowAndLog("Scheduled Event ran at " + TimeText(clock_.Now()), false);
    LogLine(std::string(kCallerLogWidth, '*'));
    HandOverEvent();
    eventRan_ = true;
  }
  // Fills only a blank flag; a value already there is kept.
  if (state_.Dat.SysopNextAtEnd && state_.Pcb.SysopNext == ' ') state_.Pcb.SysopNext = 'X';
  state_.SignedOff = true;
}

// Turns EVENT.SYS into EVENT.BAT, by renaming if possible and otherwise by copying and deleting.
// If neither works, EVENT.BAT is not touched further here.
void DoorSession::HandOverEvent() {
  std::string source = SystemFile("EVENT.SYS");
  std::string target = SystemFile("EVENT.BAT");
  bool moved = DosFile::Rename(source, target) == 0;
  if (!moved && CopyEventFile(source, target)) {
    // Only a complete copy replaces the event file; a failed one leaves it for the BBS.
    files_.Delete(source);
    moved = true;
  }
  if (!moved) return;
  DosFile bat;
  if (!files_.Open(bat, target, OpenMode::ReadWrite)) return;
  char first;
  // Writes the first byte back over itself, which leaves the contents as they were. The seek is
  // needed because the read has moved the position on; an empty file is left alone.
  if (files_.Read(bat, &first, 1) == 1 && files_.Seek(bat, 0)) files_.Write(bat, &first, 1);
}

bool DoorSession::CopyEventFile(const std::string& source, const std::string& target) {
  DosFile in;
  if (!files_.Open(in, source, OpenMode::Read)) return false;
  DosFile out;
  if (!files_.Create(out, target)) return false;
  std::vector<char> block(kEventCopyBlock);
  for (;;) {
    long got = files_.Read(in, block.data(), block.size());
    if (got < 0) got = 0;
    long put = files_.Write(out, block.data(), static_cast<std::size_t>(got));
    // A short write means the disk is full. The target is closed before it is deleted, so no
    // half-written batch file remains.
    if (put < got) {
      out.Close();
      files_.Delete(target);
      ShowAndLog("Sorry, no disk space for " + target, true);
      return false;
    }
    // A block that is not full marks the end. A file of exactly 61440 bytes takes a second round,
    // which reads 0 bytes and stops.
    if (static_cast<std::size_t>(got) < block.size()) return true;
  }
}

void DoorSession::DropCarrier() {
  SerialDriver* serial = line_.Driver();
  if (!serial) return;
  serial->Drain();
  // When the port and connect speeds differ, a modem can still hold text after the driver has
  // drained; dropping DTR at once could cut off the goodbye.
  if (state_.Pcb.PortSpeed.Get() != state_.Pcb.Connect.Get()) output_.Delay(5000);
  serial->DtrLow();
}

// Runs after DropCarrier, so it talks to the modem and not to the caller. DTR goes down, then up
// for the command and down again, with 1.6 seconds of fixed pauses in all.
void DoorSession::GoOffHook() {
  SerialDriver* serial = line_.Driver();
  if (state_.LocalCaller || !serial) return;
  output_.NewLine();
  screen_.Write("Going Off-Hook ...");
  output_.NewLine();
  // With the call gone the modem may not raise CTS, and the command must not wait for it.
  serial->SetNoCtsWait(true);
  serial->DtrLow();
  output_.Delay(800);
  serial->DtrHigh();
  output_.Delay(200);
  serial->SerialSend("\r");
  serial->Drain();
  output_.Delay(100);
  serial->SerialSend(state_.Dat.OffHookCommand + "\r");
  serial->Drain();
  output_.Delay(500);
  serial->DtrLow();
}

// The printer gets the whole text. The log file gets fixed records: cut or padded to 62 characters
// plus CR LF, 64 bytes each.
void DoorSession::LogLine(std::string_view text) {
  if (state_.Pcb.Printer.On()) console_.PrintText("    " + std::string(text) + "\r\n");
  if (callerLogPath_.empty()) return;
  std::string line = Cut(text, kCallerLogWidth);
  line.resize(kCallerLogWidth, ' ');
  line += "\r\n";
  files_.AppendText(callerLogPath_, line);
}

void DoorSession::ShowAndLog(std::string_view text, bool show) {
  if (show) {
    output_.DisplayText(output_.Colour(7) + std::string(text));
    output_.NewLine();
  }
  // The indent takes 6 of the log's 62 columns, so text beyond 56 characters is lost from the
  // file, though not from the screen.
  LogLine("      " + std::string(text));
}

int DoorSession::NowMinute() { return clock_.Now().MinuteOfDay(); }

int DoorSession::MinutesOn() {
  int on = NowMinute() - state_.Pcb.LogonMinute.Get();
  // A negative difference means midnight has passed: logon 1430 and now 10 give -1420 + 1440 = 20.
  // Only the time of day is known, so a stay of 24 hours starts again from 0.
  if (on < 0) on += 1440;
  return static_cast<std::int16_t>(on);
}

// More than a query: once a minute it also runs the event check, which may show a message and
// shorten MinutesAllowed. That happens before the sum, so the result already includes the cut.
int DoorSession::TimeLeft() {
  std::int64_t tick = clock_.Tick();
  if (state_.Started && tick - lastEventTick_ > 60000) {
    // Set before the call, because EventCheck calls TimeLeft again; otherwise the two would call
    // each other without end.
    lastEventTick_ = tick;
    EventCheck(true);
  }
  auto left = static_cast<std::int16_t>(
      state_.Pcb.MinutesAllowed.Get() + state_.Pcb.AddMinutesB.Get() +
      state_.Pcb.CreditMinutes.Get() + state_.Pcb.AddMinutesA.Get() - MinutesOn());
  state_.Pcb.MinutesLeft.Set(left);
  return left;
}

// Counts to the event less the board's margin, so the result turns negative inside the margin.
// Without an active event, 9999 exceeds any normal time limit.
int DoorSession::MinutesToEvent() {
  if (!state_.Dat.EventActive) return 9999;
  const std::string& at = state_.Dat.EventTime;
  auto digits = [&](std::size_t from) {
    return from < at.size() ? TextToInt(at.substr(from, 2)) : 0;
  };
  // Hours are read at position 0 and minutes at 3, so "02:30" is 150. A part that is absent counts
  // as 0.
  int eventMinute = digits(0) * 60 + digits(3);
  int logon = state_.Pcb.LogonMinute.Get();
  // Times earlier than the logon belong to the next day. Logon 23:30 (1410), event 02:00 and now
  // 00:15 become 1560 and 1455; with a margin of 5 the result is 1560 - 1460 = 100.
  if (eventMinute < logon) eventMinute += 1440;
  int now = NowMinute();
  if (now < logon) now += 1440;
  return static_cast<std::int16_t>(eventMinute - (now + state_.Dat.MinutesBeforeEvent));
}

bool DoorSession::EventCheck(bool atStart) {
  if (!state_.Dat.EventActive) return false;
  if (!state_.Dat.EventKeepsTimeLimit) {
    int toEvent = MinutesToEvent();
    int left = TimeLeft();
    if (toEvent < left) {
      // The message appears once a visit, while the limit may be cut again at later checks.
      if (!eventMessageShown_) {
        eventMessageShown_ = true;
        output_.NewLine();
        output_.DisplayLine("Time limit reduced because an event is scheduled in " +
                            IntToText(toEvent) + " minutes.");
      }
      // Lowers the allowance by the excess, so that TimeLeft equals toEvent: 60 allowed, 45 left
      // and 20 to the event give 60 + 20 - 45 = 35, which leaves 20.
      state_.Pcb.MinutesAllowed.Set(state_.Pcb.MinutesAllowed.Get() + toEvent - left);
    }
  }
  if (atStart) return TimeLeft() >= MinutesToEvent();
  // Adding the margin back compares with the event's own time: with a margin of 5, one minute
  // before gives -4 + 5 = 1, false, and at the event 0, true.
  return MinutesToEvent() + state_.Dat.MinutesBeforeEvent < 1;
}

void DoorSession::ErrorStop(std::string_view text) {
  screen_.Write("\a\a\r\n");
  FatalError("Error: " + std::string(text));
}

// Names the file that files_ handled last, so call it directly after the failed open.
void DoorSession::OpenFailed() { ErrorStop(CantOpenText(files_.LastName())); }

void DoorSession::RunTimeErrorStop(int number, std::uint32_t address) {
  FatalError("Runtime error: " + std::to_string(number) + " PC=" + Hex4(address >> 16) + ":" +
             Hex4(address));
}

void DoorSession::FatalError(std::string_view text) {
  // Opening the line or writing the log below can fail and lead back here; leaving at once stops
  // the loop.
  if (ending_) Exit(99);  // a failure on the fatal path itself
  ending_ = true;
  if (!state_.Started && devices_.errorLine) devices_.errorLine(text);
  // A remote caller hears of a failure before the line was opened too.
  if (!state_.LocalCaller && !line_.Driver()) {
    std::string unused;
    // Uses a fixed driver kind, since the configuration may not have been read yet. The result is
    // ignored: without a line the report still goes to the screen and $door.err.
    StartSerial(DriverKind::Bios, unused);
  }
  output_.NewLine();
  if (SerialDriver* serial = line_.Driver()) {
    // The fatal texts still go out with the line's own line ends: its old modes (a terminal's
    // LF to CR LF, say) come back only as the program ends.
    serial->SerialClose(LineModes::Keep);
    line_.modesKept = true;
  }
  LocalTime now = clock_.Now();
  std::string header =
      DateText(now) + " " + TimeText(now) + " " + state_.DoorName + " " + kVersionText;
  files_.AppendText("$door.err", header + "\r\n " + std::string(text) + "\r\n");
  console_.LocalLine(header);
  ShowAndLog(text, true);
  console_.LocalLine("");
  if (!state_.LocalCaller) output_.DisplayLine("Fatal Error!  Returning to system...");
  output_.CloseDebugCapture();
  screen_.Write("(15 second delay) Press (Enter): \a\a");
  // Without a key waiter there is nothing to wait on, and the pause is skipped. A key or a hangup
  // ends it early.
  if (Waitable* keys = keyboard_.KeyWaiter()) {
    Waitable* sources[] = {keys};
    for (int step = 0;
         step < kFatalWaitSteps && !keyboard_.KeyWaiting() && !devices_.HangupSignalled();
         ++step) {
      screen_.Present();
      clock_.Wait(100, sources);
    }
  }
  screen_.Write("\r\n");
  Exit(99);
}

// Throws DoorExit, so the stack unwinds and destructors run; a catch-all in between must pass it
// on, or the door would carry on with its line closed.
void DoorSession::Exit(int code) {
  if (SerialDriver* serial = line_.Driver()) serial->SerialClose();
  // After a fatal error the line was closed with its modes kept for the last texts, so the old
  // modes are put back here.
  if (line_.line && line_.modesKept) line_.line->Restore();
  output_.CloseDebugCapture();
  input_.CloseInputFile();
  screen_.Present();
  throw DoorExit{code};
}

}  // namespace brimwold
