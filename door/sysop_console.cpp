// The sysop's view of and hand in the visit: the two status lines on rows 24 and 25, the
// function keys, chat, the DOS shell, the node list, the printer and the short waits.
#include "door/door_layer.h"
#include "platform/base/text_utils.h"
#include "platform/dos/dos_dir.h"
#include "platform/dos/dos_memory.h"

namespace brimwold {

namespace {

constexpr std::uint8_t kNormalAttribute = 15;
constexpr std::uint8_t kStatusAttribute = 112;
constexpr std::uint8_t kBlinkAttribute = 240;
constexpr int kStatusRow = 24;

const char kHelpLine1[] = "  Alt-  N=Next  X=Exit  F=File-Out  I=File-In  P=Prt-On   ";
const char kHelpLine2[] =
    "  F3=Print   F4=Page   F5=Shell   F7=Alarm   F8=Logoff   F9=Display  F10=Chat  ";
// The help page names the version by its number alone: the whole text would not fit the row.
const char kHelpVersion[] = "3.0";
const char kRuler[] =
    "      M.........1.........2.........3.........4.........5.........6.........";

std::string MmDdYy(const std::string& yymmdd) {
  if (yymmdd.size() < 6) return yymmdd;
  return yymmdd.substr(2, 2) + "-" + yymmdd.substr(4, 2) + "-" + yymmdd.substr(0, 2);
}

}  // namespace

// --- status lines -------------------------------------------------------------------------

void DoorLayer::StatusText(std::string_view text, std::uint8_t attribute) {
  // Drawn cell by cell so that the bottom row never wraps or scrolls.
  int column = screen_.Column();
  int row = screen_.Row();
  for (char ch : text) {
    if (column > LocalScreen::kColumns) break;
    screen_.PutCell(column++, row, static_cast<std::uint8_t>(ch), attribute);
  }
  screen_.GotoXY(std::min(column, LocalScreen::kColumns), row);
  statusColumn_ = column;
}

void DoorLayer::StatusPadTo(int column) {
  int from = statusColumn_;
  if (from < column) StatusText(std::string(static_cast<std::size_t>(column - from), ' '),
                                kStatusAttribute);
}

void DoorLayer::StatusSetup() {
  screen_.SetAttribute(kNormalAttribute);
  if (screen_.Row() >= kStatusRow) screen_.Write("\r\n\r\n");
  screen_.SetWindowBottom(23);
  screen_.GotoXY(1, 23);
  StatusLine(0);
}

void DoorLayer::StatusLine(int page) {
  if (inStatusLine_) return;
  inStatusLine_ = true;
  StatusShown = true;
  CarrierCheck();
  int noteColumn = screen_.Column();
  int noteRow = std::min(screen_.Row(), 23);
  screen_.SetWindowBottom(25);
  if (!Pcb.Display.On()) {
    screen_.SetAttribute(kNormalAttribute);
    screen_.Clear();
    noteColumn = 1;
    noteRow = 1;
  } else {
    for (int row = kStatusRow; row <= 25; ++row) {
      for (int column = 1; column <= LocalScreen::kColumns; ++column)
        screen_.PutCell(column, row, ' ', kStatusAttribute);
    }
    screen_.GotoXY(1, kStatusRow);
    statusColumn_ = 1;
    screen_.SetAttribute(kStatusAttribute);
    if (page == 1) {
      StatusText(kHelpLine1, kStatusAttribute);
      StatusText(std::string{char(24), char(25)} + "=+/-5min  v" + kHelpVersion,
                 kStatusAttribute);
      StatusPadTo(80);
      screen_.GotoXY(1, 25);
      statusColumn_ = 1;
      StatusText(kHelpLine2, kStatusAttribute);
    } else {
      if (Dat.MultiNode) {
        StatusText(Dat.NodeText, kNormalAttribute);
        StatusText(" ", kStatusAttribute);
      } else {
        StatusText(" ", kStatusAttribute);
      }
      if (page == 3) {
        StatusText(" " + User.PhoneA.Get() + " /  " + User.PhoneB.Get() + "  E/D: " +
                       User.ExpiryDate.Get() + "  P/W: " + std::string(12, '*'),
                   kStatusAttribute);
        StatusPadTo(80);
        screen_.GotoXY(1, 25);
        statusColumn_ = 1;
        StatusText("  C1: " + User.Comment1.Get() + "   C2: " + User.Comment2.Get(),
                   kStatusAttribute);
        StatusPadTo(80);
      } else if (page == 2) {
        StatusText(kRuler, kStatusAttribute);
        StatusPadTo(80);
        screen_.GotoXY(1, 25);
        statusColumn_ = 1;
        StatusText(" Areas:  ", kStatusAttribute);
        StatusPadTo(80);
      } else {
        DrawNormalStatus();
      }
    }
  }
  screen_.SetAttribute(kNormalAttribute);
  screen_.SetWindowBottom(23);
  screen_.GotoXY(noteColumn, noteRow);
  inStatusLine_ = false;
}

void DoorLayer::DrawNormalStatus() {
  std::string line = "(" + ConnectSpeed + (Pcb.SpeedFlag.On() ? "G" : "") + ") " + CallerName +
                     " - " + User.City.Get();
  StatusText(line, kStatusAttribute);
  int doorColumn = 67 - static_cast<int>(DoorName.size());
  screen_.GotoXY(std::max(1, doorColumn), kStatusRow);
  statusColumn_ = std::max(1, doorColumn);
  StatusText(DoorName + " " + Pcb.LogonTime.Get(), kStatusAttribute);
  StatusText(std::string(1, Pcb.SysopNext), kBlinkAttribute);
  StatusText(TimeText(clock_.Now()) + " ", kStatusAttribute);
  screen_.GotoXY(1, 25);
  statusColumn_ = 1;
  int level = EffectiveSecurityLevel(User, Dat.ExpiryApplies, DateStamp(clock_.Now()));
  std::string second;
  if (level > 0) {
    second = " (" + MmDdYy(User.DateLastOn.Get()) + ")  #On=" + IntToText(User.TimesOn.Get()) +
             "  Sec" + IntToText(User.LastConference) + "=" + IntToText(level) +
             "  Up=" + IntToText(User.Uploads.Get()) + "/" + IntToText(MbfToK(User.UploadBytes)) +
             "k  Dn=" + IntToText(User.Downloads.Get()) + "/" +
             IntToText(MbfToK(User.DownloadBytes)) + "k";
  }
  second += "  (";
  if (Pcb.Printer.On()) second += 'P';
  if (Pcb.PageBell.On()) second += 'B';
  if (Pcb.CallerAlarm.On()) second += 'A';
  second += ")";
  if (PrinterEcho) second += 'P';
  if (debugCapture_.IsOpen()) second += 'F';
  StatusText(second, kStatusAttribute);
  StatusPadTo(66);
  screen_.GotoXY(66, 25);
  statusColumn_ = 66;
  StatusText(std::string(1, ActivityCode) + " (Home)=Help ", kStatusAttribute);
}

void DoorLayer::StatusClear() {
  screen_.SetWindowBottom(25);
  screen_.ClearRow(25, 1);
  screen_.ClearRow(24, 1);
  screen_.GotoXY(1, 23);
  StatusShown = false;
}

void DoorLayer::SetActivity(char code) {
  if (code == ActivityCode) return;
  TimeLeft();
  ActivityCode = code;
  StatusLine(0);
}

// --- the sysop's keys ---------------------------------------------------------------------

bool DoorLayer::KeyWaiting() { return keyboard_.KeyWaiting(); }

int DoorLayer::ReadKey() { return keyboard_.ReadKey(); }

void DoorLayer::ToggleFlag(FlagText& flag) {
  // A flag that begins with '-' goes to " 0", anything else to "-1".
  flag.Set(!flag.On());
}

void DoorLayer::SysopKey(int scan) {
  switch (scan) {
    case 0x17: InputFilePrompt(); break;
    case 0x19: PrinterEcho = !PrinterEcho; break;
    case 0x21: ToggleDebugCapture(); break;
    case 0x2D: Pcb.SysopNext = Pcb.SysopNext == 'X' ? ' ' : 'X'; break;
    case 0x30: LocalLine(DiagnosticLine()); break;
    case 0x31: Pcb.SysopNext = Pcb.SysopNext == 'N' ? ' ' : 'N'; break;
    case 0x32:
      NodeList();
      TypeAhead = "\r";
      LineCount = kLinesStopped;
      break;
    case 0x3D: ToggleFlag(Pcb.Printer); break;
    case 0x3E: ToggleFlag(Pcb.PageBell); break;
    case 0x3F: DosShell(); break;
    case 0x41: ToggleFlag(Pcb.CallerAlarm); break;
    case 0x42:
      VisitOver = true;
      NewLine();
      ShowAndLog("Automatic Disconnect Completed!", true);
      break;
    case 0x43: ToggleFlag(Pcb.Display); break;
    case 0x44:
      if (!ChatActive) {
        Chat();
        TypeAhead = "\r";
        LineCount = kLinesStopped;
      }
      break;
    case 0x48:
      Pcb.CreditMinutes.Set(Pcb.CreditMinutes.Get() + 5);
      EventCheck(true);
      break;
    case 0x50:
      Pcb.CreditMinutes.Set(Pcb.CreditMinutes.Get() - 5);
      EventCheck(true);
      break;
    default:
      if (scan >= 0x54 && scan <= 0x5D) {
        std::string macro = Dat.MacroTexts[static_cast<std::size_t>(scan - 0x54)] + "\r";
        if (macro.size() > 128) macro.resize(128);
        TypeAhead = macro;
      }
  }
  int page = 0;
  if (scan == 0x47) page = 1;
  if (scan == 0x49) page = 2;
  if (scan == 0x51) page = 3;
  StatusLine(page);
}

std::string DoorLayer::DiagnosticLine() {
  // The stack position and the free memory, as far as this machine can tell them.
  int marker = 0;
  auto stack = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&marker) & 0xFFFF);
  return IntToText(static_cast<long>(stack)) + "/" + std::to_string(FreeMemoryBytes());
}

void DoorLayer::InputFilePrompt() {
  if (inputFile_.IsOpen()) {
    inputFile_.Close();
    return;
  }
  NewLine();
  PromptLine("Input from what file:", "(Enter)=none? ");
  if (!InputText.empty()) files_.Open(inputFile_, InputText, OpenMode::Read);
  InputText.clear();
}

void DoorLayer::ToggleDebugCapture() {
  if (debugCapture_.IsOpen()) {
    CloseDebugCapture();
  } else {
    OpenDebugCapture();
  }
}

void DoorLayer::Chat() {
  ChatActive = true;
  Pcb.Display.Set(true);
  NewLine();
  NewLine();
  screen_.Write("Press (ESC) to exit chat mode.  ");
  ShowAndLog("Sysop CHAT active at " + TimeText(clock_.Now()), true);
  DisplayFile("TSLCHAT");
  int previous = 0;
  for (;;) {
    SetActivity('7');
    int key = GetKey();
    if (key == kCarrierLost) break;
    if (key == 27 && !LastKeyRemote) break;
    DisplayText(Colour(LastKeyRemote ? 7 : 2));
    int column = screen_.Column();
    switch (key) {
      case 8:
      case 127:
        if (column > 1) DisplayText("\b \b");
        break;
      case 10:
      case 26:
      case 27:
      case kNoKey:
        break;
      case ' ':
        if (column < 79) {
          DisplayChar(' ');
        } else {
          NewLine();
        }
        break;
      case '\r':
        NewLine();
        break;
      default:
        if ((previous == ' ' && column > 68) || column > 78) NewLine();
        DisplayChar(static_cast<char>(key));
    }
    previous = key;
  }
  NewLine();
  ShowAndLog("Sysop CHAT ended at " + TimeText(clock_.Now()), true);
  DisplayText(Colour(8));
  ChatActive = false;
}

void DoorLayer::DosShell() {
  screen_.Clear();
  NewLine();
  NewLine();
  ShowAndLog("Sysop exited to DOS at " + TimeText(clock_.Now()), true);
  if (serial_) serial_->Drain();
  LocalLine("");
  LocalLine("Type EXIT to return to " + DoorName);
  screen_.Present();
  if (devices_.runShell) devices_.runShell(comspec_);
  ChangeDirectory(startDir_);
  screen_.Clear();
  LineCount = 1;
  NewLine();
  NewLine();
  ShowAndLog("Sysop back from DOS at " + TimeText(clock_.Now()), true);
  LineCount = kLinesStopped;
  TypeAhead = "\r";
}

void DoorLayer::NodeList() {
  std::optional<std::vector<NodeStatusRecord>> records =
      ReadNodeStatus(files_, Dat.NodeStatusPath);
  if (!records) return;
  NewLine();
  DisplayLine("Node          Status                     Caller");
  DisplayLine("----   ---------------------   -------------------------");
  for (const NodeStatusRecord& record : *records) {
    if (MorePrompt()) break;
    DisplayText(" ");
    ColourText(1, record.NodeNumber.Get());
    DisplayText("    ");
    ColourText(2, PadCut(std::string(NodeStatusText(record.StatusLetter)), 21));
    DisplayText("   ");
    ColourText(6, TrimRight(record.CallerName.Get()));
    if (record.CallerCity.chars[0] != ' ') DisplayText(" (" + record.CallerCity.Get() + ")");
    NewLine();
  }
}

// --- printer and waits ----------------------------------------------------------------------

void DoorLayer::PrintText(std::string_view text) {
  if (!devices_.print) return;
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != 27) {
      plain.push_back(text[i]);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && static_cast<unsigned char>(text[i]) < 'A') ++i;
    } else {
      ++i;  // ESC and the byte after it
    }
  }
  devices_.print("LPT" + Dat.PrinterNumber, plain);
}

// The BBS taking the node down (SIGTERM, SIGHUP) cuts every delay short: the door is to end.
void DoorLayer::Delay(int ms) {
  screen_.Present();
  auto signalled = [this] { return HangupSignalled(); };
  if (serial_) {
    serial_->Delay(ms, signalled);  // the line stays served while the time passes
    return;
  }
  std::int64_t until = clock_.Tick() + ms;
  for (std::int64_t now = clock_.Tick(); now < until && !signalled(); now = clock_.Tick()) {
    clock_.Sleep(static_cast<int>(until - now));
  }
}

void DoorLayer::Idle() {
  screen_.Present();
  clock_.Sleep(10);
}

}  // namespace brimwold
