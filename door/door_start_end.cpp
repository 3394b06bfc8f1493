// The door's contact with the BBS at both ends of a visit: the command line, the exchange files
// read at the start and written back at the end, the cut-short end (sign-off, booking the time,
// the scheduled event, hanging up), the time accounting, the logs and the fatal-error path.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "door/door_layer.h"
#include "platform/base/text_utils.h"
#include "platform/dos/dos_dir.h"
#include "platform/dos/text_file.h"
#include "platform/line/telnet_line.h"
#include "platform/line/utf8_line.h"

namespace brimwold {

namespace {

constexpr std::size_t kParameterMax = 50;
constexpr std::size_t kCallerLogWidth = 62;
constexpr int kFatalWaitSteps = 150;
constexpr std::size_t kEventCopyBlock = 61440;
// The UTF-8 question to the caller's terminal: from the line's start a two-byte character, then
// the cursor position request. A UTF-8 terminal has moved one column, any other two. What it
// wrote is blanked again, on a terminal that showed the request as text too.
constexpr std::string_view kUtf8Probe = "\r\xC3\xA9\x1b[6n";
constexpr std::string_view kUtf8ProbeErased = "\r      \r";
constexpr int kUtf8ProbeWaitMs = 1000;
constexpr std::size_t kUtf8ProbeKeysAtMost = 256;  // typed meanwhile; more is no terminal's answer

// Takes the first whole cursor position report (ESC [ row ; column R) out of what the caller
// sent and gives its column.
std::optional<int> TakeCursorReport(std::string& bytes) {
  auto number = [&](std::size_t& at) {
    int n = -1;
    for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
      n = std::min(9999, (n < 0 ? 0 : n * 10) + (bytes[at] - '0'));
    }
    return n;
  };
  for (std::size_t from = bytes.find('\x1b'); from != std::string::npos;
       from = bytes.find('\x1b', from + 1)) {
    std::size_t at = from + 1;
    if (at == bytes.size() || bytes[at++] != '[') continue;
    if (number(at) < 0 || at == bytes.size() || bytes[at++] != ';') continue;
    int column = number(at);
    if (column < 0 || at == bytes.size() || bytes[at] != 'R') continue;
    bytes.erase(from, at + 1 - from);
    return column;
  }
  return std::nullopt;
}

std::string Cut(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, std::min(n, text.size())));
}

std::string Hex4(std::uint32_t value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(value & 0xFFFF));
  return buffer;
}

}  // namespace

DoorLayer::DoorLayer(DoorDevices devices)
    : clock_(*devices.clock),
      screen_(*devices.screen),
      keyboard_(*devices.keyboard),
      devices_(std::move(devices)),
      files_([this](std::string_view line) { LocalLine(line); }) {
  ColourTable = {"0", "1;31", "1;32", "1;33", "1;34", "1;35", "1;36", "1;37", "0"};
}

void DoorLayer::OpenSerial() {
  std::string refusal;
  if (!StartSerial(DriverFromConfigLine(driverLine_), refusal)) ErrorStop("Can't open: " + refusal);
}

// `refusal` names the line that would not open, and why where that is known.
bool DoorLayer::StartSerial(DriverKind kind, std::string& refusal) {
  line_ = OpenCallerLine(refusal);
  if (!line_) return false;
  serial_ = std::make_unique<SerialDriver>(*line_, clock_, kind);
  serial_->SetAbortHandler([this] { AbortOutput(); });
  serial_->SetStallHandler([this] {
    // While output waits for the line the sysop's keys and the time limit are served. A line
    // that has taken nothing for the keyboard time-out has lost its caller as surely as its
    // carrier; it, a visit that is over and a dead line end the wait.
    LocalKeyDuringOutput();
    TimeLimitCheck();
    if (KeyboardTimeout > 0 && serial_->MsOutputStuck() >= KeyboardTimeout * 60000LL) {
      lineTakesNothing_ = true;
    }
    return VisitOver || HangupSignalled() || lineTakesNothing_ ? StallResult::GiveUp
                                                              : StallResult::KeepWaiting;
  });
  serial_->SetEchoSink([this](std::string_view text) { screen_.Write(text); });
  serial_->SetRoundLimit([this] { return MsToNextDraw(); });
  if (Waitable* keys = keyboard_.KeyWaiter()) {
    keysDuringOutput_ = std::make_unique<RehookedWaitable>(*keys, [this] { DrawLocalWhenDue(); });
    serial_->AddWaitSource(keysDuringOutput_.get());
  }
  serial_->SetSevenBit(Pcb.Graphics == '7');
  serial_->SetNoCtsWait(Dat.NoCtsWait);
  serial_->SerialOpen();
  return true;
}

// TSLCOM1 / TSLCOM2 name the line when set; otherwise DOOR32.SYS's descriptor or the port's
// device. A network connection speaks telnet: one DOOR32.SYS hands over was negotiated by the
// board, one named by TSLCOM is taken as the door's own from its first byte (inetd and the like).
std::unique_ptr<SerialLine> DoorLayer::OpenCallerLine(std::string& refusal) {
  int port = Port < 0 ? 0 : Port;
  std::string setting = LineSetting(port);
  bool handedOver = setting.empty() && dropFileHandle_.has_value();
  std::string lineName =
      handedOver ? "fd:" + std::to_string(*dropFileHandle_) : SerialLineName(port, setting);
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
  probeUtf8_ = utf8 == "AUTO" || (utf8 != "ON" && utf8 != "OFF" && ownTelnet);
  utf8Line_ = nullptr;
  if (on || probeUtf8_) {
    auto translated = std::make_unique<Utf8Line>(std::move(line), on);
    utf8Line_ = translated.get();
    line = std::move(translated);
  }
  return line;
}

void DoorLayer::ProbeUtf8() {
  serial_->SerialSend(kUtf8Probe);
  serial_->Drain();
  const std::int64_t end = clock_.Tick() + kUtf8ProbeWaitMs;
  std::optional<int> column;
  while (!(column = TakeCursorReport(callerBytes_))) {
    std::int64_t left = end - clock_.Tick();
    if (left <= 0 || callerBytes_.size() >= kUtf8ProbeKeysAtMost) break;
    if (!AwaitCallerByte(static_cast<int>(left))) break;
  }
  serial_->SerialSend(kUtf8ProbeErased);
  serial_->Drain();
  bool utf8 = column == 2;
  if (utf8) {
    // What the caller typed before the switch arrived as bytes, some of them still in the
    // driver's ring: it is decoded as the rest will be.
    int inRing = SerialRing::kSize;
    while (inRing-- > 0 && ReadCallerByte()) continue;
    callerBytes_ = Cp437FromUtf8(callerBytes_);
  }
  utf8Line_->SetOn(utf8);
}

std::string DoorLayer::LineSetting(int port) const {
  return devices_.environment ? devices_.environment(port == 1 ? "TSLCOM2" : "TSLCOM1") : "";
}

bool DoorLayer::SettingOn(const std::string& name) const {
  std::string value = devices_.environment ? devices_.environment(name) : "";
  UpperCase(value);
  return value == "ON";
}

DoorLayer::~DoorLayer() = default;

std::string DoorLayer::SystemFile(std::string_view name) const {
  return SystemFileName(SystemDir, name);
}

void DoorLayer::LocalLine(std::string_view text) {
  screen_.Write(text);
  screen_.Write("\r\n");
}

void DoorLayer::Initialise(const std::vector<std::string>& parameters) {
  screen_.SetAttribute(7);
  parameters_ = parameters;
  CallerName.clear();
  CallerFirstName.clear();
  ConnectSpeed.clear();
  Pcb = InitialPcboardSys();
  User = UserRecord{};
  Dat = PcboardDat{};
  LineCount = 0;
  ActivityCode = '0';
  callerLogPath_.clear();
  ConfigFileName = parameters.size() > 0 ? Cut(parameters[0], kParameterMax) : "";
  SystemDir = parameters.size() > 1 ? Cut(parameters[1], kParameterMax) : "";
  // A drive root such as "C:\" loses its backslash (the join rule puts one back); a folder
  // name of three letters stays whole.
  if (SystemDir.size() == 3 && SystemDir[1] == ':' && (SystemDir[2] == '\\' || SystemDir[2] == '/'))
    SystemDir.pop_back();
  RunMode = parameters.size() > 2 && !parameters[2].empty() ? parameters[2][0] : '-';
  NoPaging = parameters.size() > 2 && parameters[2].size() == 2 && parameters[2][1] == 'G';
  LocalMode = !parameters.empty() && parameters.back() == "LOCAL";
  if (parameters.size() > 1) {
    dropFile_ = ChooseDropFile(parameters[1], SystemDir);
    SystemDir = dropFile_.SystemDir;
  }
  doorBatPath_ = SystemFile("$DOOR.BAT");
  pcboardSysPath_ =
      dropFile_.Kind == DropFileKind::PcboardSys ? dropFile_.Path : SystemFile("PCBOARD.SYS");
  comspec_ = devices_.environment ? devices_.environment("COMSPEC") : "";
  TypeAhead.clear();
}

bool DoorLayer::LoadColours(std::string_view name) {
  DosFile file;
  if (!files_.OpenTextRead(file, name)) return false;
  TextReader reader(file);
  reader.ReadLine();  // the first line is a title
  for (int slot = 1; slot <= 8; ++slot) ColourTable[slot] = Cut(reader.ReadLine(), 8);
  return true;
}

bool DoorLayer::DoorStart() {
  DoorName = "Tessel";
  if (parameters_.size() < 2) {
    LocalLine("");
    LocalLine("Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR [LOCAL]");
    LocalLine("Example: tessel tessel.cnf c:\\pcb2 LOCAL");
    ErrorStop(" Invalid command parameters");
  }
  LocalMode = parameters_.back() == "LOCAL";
  if (LocalMode) {
    SetUpLocalMode();
  } else {
    ReadExchangeFiles();
  }
  screen_.SetAttribute(15);
  if (!LocalCaller) OpenSerial();
  CarrierCheck();
  StatusSetup();
  if (probeUtf8_ && !LocalCaller && serial_ && SerialAlive()) ProbeUtf8();
  startDir_ = CurrentDirectory();
  if (SettingOn("TSLDEBUG")) OpenDebugCapture();
  InputText.clear();
  started_ = true;
  lastEventTick_ = clock_.Tick();
  return EventCheck(true);
}

void DoorLayer::ReadExchangeFiles() {
  bool pcboard = dropFile_.Kind == DropFileKind::PcboardSys;
  if (pcboard) {
    PcboardSysImage image;
    CheckExchange(ReadPcboardSys(files_, pcboardSysPath_, image));
    Pcb = image.Record;
    pcbTail_ = image.Tail;
    TakeCallerFromPcb();
    ReadDat();
  } else {
    ReadDropFileCaller();
  }
  ReadDriverLine();
  if (pcboard) ReadUser(Pcb.UserRecordNo.Get());
}

// Known as soon as the caller is, so that a fatal error from here on reaches a remote caller.
// The names are the board's text: what would steer a terminal is left out of them, while the
// image keeps its bytes for the write-back.
void DoorLayer::TakeCallerFromPcb() {
  CallerName = Cut(NameFromOutside(Pcb.UserName.Trimmed()), 30);
  CallerFirstName = Cut(NameFromOutside(Pcb.PcbFirstName.Trimmed()), 20);
  ConnectSpeed = Cut(Pcb.Connect.Trimmed(), 8);
  LocalCaller = Pcb.Connect.chars[0] == 'L';
  GraphicsMode = Pcb.Graphics == 'Y';
}

void DoorLayer::ReadDropFileCaller() {
  DropFileCaller caller;
  CheckExchange(ReadDropFile(files_, dropFile_, caller));
  // A line named by TSLCOM is the caller's, whatever line type the board wrote.
  if (caller.Local && !LineSetting(0).empty()) caller.Local = false;
  FillCallerPicture(caller, clock_.Now(), Pcb, User, Dat);
  dropFileHandle_ = caller.Handle;
  TakeCallerFromPcb();
  if (!LocalCaller && !caller.Speed.empty()) ConnectSpeed = Cut(caller.Speed, 8);
  ApplyDat();
}

void DoorLayer::ReadDriverLine() {
  driverLine_ = "NONE";
  if (ConfigFileName == "NONE") return;
  DosFile config;
  if (!files_.OpenTextRead(config, ConfigFileName)) OpenFailed();
  TextReader reader(config);
  driverLine_ = reader.ReadLine();
}

void DoorLayer::SetUpLocalMode() {
  RunMode = 'K';
  startDir_ = CurrentDirectory();
  ConnectSpeed = "Local";
  CallerName = "SYSOP";
  CallerFirstName = "SYSOP";
  SetLocalLogon(Pcb, clock_.Now());
  GraphicsMode = false;
  ReadDat();
  ReadUser(1);
  Pcb.Conference = User.LastConference;
  if (Dat.LocalGraphics) {
    GraphicsMode = true;
    Pcb.Graphics = 'Y';
  }
  LocalCaller = true;
  Port = -1;
}

// A board without PCBOARD.DAT (or one that names no USERS file) gets the defaults and keeps
// its own books: nothing is read, nothing written back.
void DoorLayer::ReadDat() {
  std::string name = SystemFile("PCBOARD.DAT");
  if (LayerFiles::Exists(name)) {
    CheckExchange(ReadPcboardDat(files_, name, Dat));
  } else {
    Dat = DefaultPcboardDat();
  }
  ApplyDat();
}

void DoorLayer::ApplyDat() {
  Port = LocalCaller ? -1 : SerialPortNumber(Dat) - 1;
  KeyboardTimeout = Dat.KeyboardTimeout;
  ColourTable[0] = Dat.ColourSlot0;
  // A line past the end of a short PCBOARD.DAT reads as Ctrl-Z: no caller log then.
  callerLogPath_ = Dat.CallerLogPath == "\x1A" ? "" : Dat.CallerLogPath;
  if (!callerLogPath_.empty() && Dat.MultiNode) callerLogPath_ += Dat.NodeText;
}

void DoorLayer::ReadUser(int recordNo) {
  // A USERS file that PCBOARD.DAT names is the board's, missing or not.
  const std::string& users = Dat.UsersPath;
  usersRead_ = !users.empty() && users != "\x1A";
  if (!usersRead_) {
    User = DefaultUserRecord();
    return;
  }
  CheckExchange(ReadUserRecord(files_, users, recordNo, User));
}

void DoorLayer::CheckExchange(const ExchangeStatus& status) {
  switch (status.Fault) {
    case ExchangeFault::None: return;
    case ExchangeFault::InvalidPcboardSys: ExitInvalidPcboardSys();
    case ExchangeFault::OpenFailed:
    case ExchangeFault::ErrorStop: ErrorStop(status.Message);
  }
}

void DoorLayer::ExitInvalidPcboardSys() {
  LocalLine(kInvalidPcboardSysText);
  if (devices_.errorLine) devices_.errorLine(kInvalidPcboardSysText);
  if (RunMode == '-' || RunMode == 'N' || RunMode == 'R') files_.Delete(doorBatPath_);
  Delay(2000);
  Exit(0);
}

void DoorLayer::OpenDebugCapture() {
  std::string name = "DEBUG";
  if (Dat.MultiNode) name += Dat.NodeText;
  name += ".OUT";
  if (!files_.OpenTextAppend(debugCapture_, name)) return;
  LocalTime now = clock_.Now();
  std::string first = DateText(now) + " " + TimeText(now) + " (" + ConnectSpeed + ") " +
                      CallerName + "\r\n";
  debugCapture_.Write(first);
}

void DoorLayer::CloseDebugCapture() { debugCapture_.Close(); }

void DoorLayer::DoorEnd() {
  if (!LocalMode && VisitOver) {
    SignOff();
    DropCarrier();
    if (eventRan_ || Dat.GoOffHookAtEnd) GoOffHook();
  }
  if (Pcb.Conference >= 40) {
    Pcb.Conference = 0;
    User.LastConference = 0;
  }
  if (usersRead_) WriteUserRecord(files_, Dat.UsersPath, Pcb.UserRecordNo.Get(), User);
  if (LocalMode) {
    StatusClear();
  } else if (dropFile_.Kind == DropFileKind::PcboardSys) {
    WritePcboardSys(files_, pcboardSysPath_, PcboardSysImage{Pcb, pcbTail_}, VisitOver);
  }
  Exit(0);
}

void DoorLayer::SignOff() {
  LocalTime now = clock_.Now();
  std::string today = DateStamp(now);
  if (User.DateLastOn.Get() != today) {
    User.DateLastOn.Set(today);
    User.MinutesToday.Set(0);
  }
  User.TimeLastOn.Set(Pcb.LogonTime.Get());
  int nowMinute = now.MinuteOfDay();
  int logon = Pcb.LogonMinute.Get();
  int used = nowMinute - logon;
  if (nowMinute < logon) {
    logon = 0;
    used += 1440;
  }
  int todayMinutes = nowMinute - logon;
  User.MinutesToday.Set(User.MinutesToday.Get() + todayMinutes - Pcb.CreditMinutes.Get());
  NewLine();
  ShowAndLog("Minutes Used: " + IntToText(used), true);
  NewLine();
  DisplayText(Colour(2) + "Thanks for calling, " + CallerFirstName);
  DisplayLine("!");
  ColourReset();
  std::string line = DateText(now) + " (" + TimeText(now) + ") ";
  if (Dat.MultiNode) line += "(" + Dat.NodeText + ")";
  line += " " + CallerName + (RunMode == 'G' ? " Off Automatically" : " Off Abnormally");
  LogLine(line);
  LogLine(std::string(kCallerLogWidth, '*'));
  if (EventCheck(false)) {
    ShowAndLog("Scheduled Event ran at " + TimeText(clock_.Now()), false);
    LogLine(std::string(kCallerLogWidth, '*'));
    HandOverEvent();
    eventRan_ = true;
  }
  if (Dat.SysopNextAtEnd && Pcb.SysopNext == ' ') Pcb.SysopNext = 'X';
  signedOff_ = true;
}

void DoorLayer::HandOverEvent() {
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
  if (files_.Read(bat, &first, 1) == 1 && files_.Seek(bat, 0)) files_.Write(bat, &first, 1);
}

bool DoorLayer::CopyEventFile(const std::string& source, const std::string& target) {
  DosFile in;
  if (!files_.Open(in, source, OpenMode::Read)) return false;
  DosFile out;
  if (!files_.Create(out, target)) return false;
  std::vector<char> block(kEventCopyBlock);
  for (;;) {
    long got = files_.Read(in, block.data(), block.size());
    if (got < 0) got = 0;
    long put = files_.Write(out, block.data(), static_cast<std::size_t>(got));
    if (put < got) {
      out.Close();
      files_.Delete(target);
      ShowAndLog("Sorry, no disk space for " + target, true);
      return false;
    }
    if (static_cast<std::size_t>(got) < block.size()) return true;
  }
}

void DoorLayer::DropCarrier() {
  if (!serial_) return;
  serial_->Drain();
  if (Pcb.PortSpeed.Get() != Pcb.Connect.Get()) Delay(5000);
  serial_->DtrLow();
}

void DoorLayer::GoOffHook() {
  if (LocalCaller || !serial_) return;
  NewLine();
  screen_.Write("Going Off-Hook ...");
  NewLine();
  serial_->SetNoCtsWait(true);
  serial_->DtrLow();
  Delay(800);
  serial_->DtrHigh();
  Delay(200);
  serial_->SerialSend("\r");
  serial_->Drain();
  Delay(100);
  serial_->SerialSend(Dat.OffHookCommand + "\r");
  serial_->Drain();
  Delay(500);
  serial_->DtrLow();
}

void DoorLayer::LogLine(std::string_view text) {
  if (Pcb.Printer.On()) PrintText("    " + std::string(text) + "\r\n");
  if (callerLogPath_.empty()) return;
  std::string line = Cut(text, kCallerLogWidth);
  line.resize(kCallerLogWidth, ' ');
  line += "\r\n";
  files_.AppendText(callerLogPath_, line);
}

void DoorLayer::ShowAndLog(std::string_view text, bool show) {
  if (show) {
    DisplayText(Colour(7) + std::string(text));
    NewLine();
  }
  LogLine("      " + std::string(text));
}

int DoorLayer::NowMinute() { return clock_.Now().MinuteOfDay(); }

int DoorLayer::MinutesOn() {
  int on = NowMinute() - Pcb.LogonMinute.Get();
  if (on < 0) on += 1440;
  return static_cast<std::int16_t>(on);
}

int DoorLayer::TimeLeft() {
  std::int64_t tick = clock_.Tick();
  if (started_ && tick - lastEventTick_ > 60000) {
    lastEventTick_ = tick;
    EventCheck(true);
  }
  auto left = static_cast<std::int16_t>(Pcb.MinutesAllowed.Get() + Pcb.AddMinutesB.Get() +
                                        Pcb.CreditMinutes.Get() + Pcb.AddMinutesA.Get() -
                                        MinutesOn());
  Pcb.MinutesLeft.Set(left);
  return left;
}

int DoorLayer::MinutesToEvent() {
  if (!Dat.EventActive) return 9999;
  const std::string& at = Dat.EventTime;
  auto digits = [&](std::size_t from) {
    return from < at.size() ? TextToInt(at.substr(from, 2)) : 0;
  };
  int eventMinute = digits(0) * 60 + digits(3);
  int logon = Pcb.LogonMinute.Get();
  if (eventMinute < logon) eventMinute += 1440;
  int now = NowMinute();
  if (now < logon) now += 1440;
  return static_cast<std::int16_t>(eventMinute - (now + Dat.MinutesBeforeEvent));
}

bool DoorLayer::EventCheck(bool atStart) {
  if (!Dat.EventActive) return false;
  if (!Dat.EventKeepsTimeLimit) {
    int toEvent = MinutesToEvent();
    int left = TimeLeft();
    if (toEvent < left) {
      if (!eventMessageShown_) {
        eventMessageShown_ = true;
        NewLine();
        DisplayLine("Time limit reduced because an event is scheduled in " + IntToText(toEvent) +
                    " minutes.");
      }
      Pcb.MinutesAllowed.Set(Pcb.MinutesAllowed.Get() + toEvent - left);
    }
  }
  if (atStart) return TimeLeft() >= MinutesToEvent();
  return MinutesToEvent() + Dat.MinutesBeforeEvent < 1;
}

void DoorLayer::ErrorStop(std::string_view text) {
  screen_.Write("\a\a\r\n");
  FatalError("Error: " + std::string(text));
}

void DoorLayer::OpenFailed() { ErrorStop(CantOpenText(files_.LastName())); }

void DoorLayer::RunTimeErrorStop(int number, std::uint32_t address) {
  FatalError("Runtime error: " + std::to_string(number) + " PC=" + Hex4(address >> 16) + ":" +
             Hex4(address));
}

void DoorLayer::FatalError(std::string_view text) {
  if (ending_) Exit(99);  // a failure on the fatal path itself
  ending_ = true;
  if (!started_ && devices_.errorLine) devices_.errorLine(text);
  // A remote caller hears of a failure before the line was opened too.
  if (!LocalCaller && !serial_) {
    std::string unused;
    StartSerial(DriverKind::Bios, unused);
  }
  NewLine();
  if (serial_) {
    // The fatal texts still go out with the line's own line ends: its old modes (a terminal's
    // LF to CR LF, say) come back only as the program ends.
    serial_->SerialClose(LineModes::Keep);
    lineModesKept_ = true;
  }
  LocalTime now = clock_.Now();
  std::string header = DateText(now) + " " + TimeText(now) + " " + DoorName + " " + kVersionText;
  files_.AppendText("$door.err", header + "\r\n " + std::string(text) + "\r\n");
  LocalLine(header);
  ShowAndLog(text, true);
  LocalLine("");
  if (!LocalCaller) DisplayLine("Fatal Error!  Returning to system...");
  CloseDebugCapture();
  screen_.Write("(15 second delay) Press (Enter): \a\a");
  if (Waitable* keys = keyboard_.KeyWaiter()) {
    Waitable* sources[] = {keys};
    for (int step = 0; step < kFatalWaitSteps && !keyboard_.KeyWaiting() && !HangupSignalled();
         ++step) {
      screen_.Present();
      clock_.Wait(100, sources);
    }
  }
  screen_.Write("\r\n");
  Exit(99);
}

void DoorLayer::Exit(int code) {
  if (serial_) serial_->SerialClose();
  if (line_ && lineModesKept_) line_->Restore();
  CloseDebugCapture();
  inputFile_.Close();
  screen_.Present();
  throw DoorExit{code};
}

}  // namespace brimwold
