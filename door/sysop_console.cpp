/*
 * Gives the sysop at the local keyboard control over a caller's visit: it keeps two status rows
 * below the caller's text, acts on function and Alt keys, and runs the chat. A key pressed while
 * output runs goes from LocalKeyDuringOutput to SysopKey, which changes the shared state_ or runs
 * a command and then redraws the rows through StatusLine. StatusSetup moves the text clear of
 * those rows before the first drawing. The node list, the chat and the shell also leave a CR in
 * state_.TypeAhead and kLinesStopped in state_.LineCount for the code that goes on afterwards.
 */
#include "door/sysop_console.h"

#include "platform/base/control_bytes.h"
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

// Reorders by position alone: "240315" gives "03-15-24". A text of fewer than six characters comes
// back as it is.
std::string MmDdYy(const std::string& yymmdd) {
  if (yymmdd.size() < 6) return yymmdd;
  return yymmdd.substr(2, 2) + "-" + yymmdd.substr(4, 2) + "-" + yymmdd.substr(0, 2);
}

}  // namespace

SysopConsole::SysopConsole(const LayerContext& context, CallerOutput& output,
                           CallerInput& input)
    : LayerPart(context), output_(output), input_(input) {}

// Goes to the local screen only; the caller is sent nothing.
void SysopConsole::LocalLine(std::string_view text) {
  screen_.Write(text);
  screen_.Write("\r\n");
}

// Takes at most one key per call and returns at once when none waits. A 0 announces an extended
// key, whose scan code is the next read. The value of kCarrierLost is dropped, so that a typed 227
// in the type-ahead cannot pass for a lost carrier.
void SysopConsole::LocalKeyDuringOutput() {
  if (!keyboard_.KeyWaiting()) return;
  int key = keyboard_.ReadKey();
  if (key == 0) {
    SysopKey(keyboard_.ReadKey());
  } else if (key == kAbortKey) {
    output_.AbortOutput();
  } else if (key != kCarrierLost && state_.TypeAhead.size() < 128) {
    state_.TypeAhead.push_back(static_cast<char>(key));
  }
}

// --- status lines -------------------------------------------------------------------------

void SysopConsole::StatusText(std::string_view text, std::uint8_t attribute) {
  // Drawn cell by cell so that the bottom row never wraps or scrolls.
  int column = screen_.Column();
  int row = screen_.Row();
  for (char ch : text) {
    if (column > LocalScreen::kColumns) break;
    screen_.PutCell(column++, row, static_cast<std::uint8_t>(ch), attribute);
  }
  // The cursor stops at column 80, but statusColumn_ may become 81, which tells StatusPadTo that
  // the row is full.
  screen_.GotoXY(std::min(column, LocalScreen::kColumns), row);
  statusColumn_ = column;
}

// Fills up to, but not including, the given column: from 60, StatusPadTo(80) writes 20 blanks in
// columns 60 to 79. StatusText starts at the cursor while this counts from statusColumn_, so
// whoever moves the cursor on a status row must set both.
void SysopConsole::StatusPadTo(int column) {
  int from = statusColumn_;
  if (from < column) StatusText(std::string(static_cast<std::size_t>(column - from), ' '),
                                kStatusAttribute);
}

void SysopConsole::StatusSetup() {
  screen_.SetAttribute(kNormalAttribute);
  // Done before the window shrinks: with the window reaching row 25, the two line feeds scroll
  // text from row 24 or 25 up to row 23, where the status rows cannot cover it.
  if (screen_.Row() >= kStatusRow) screen_.Write("\r\n\r\n");
  screen_.SetWindowBottom(23);
  screen_.GotoXY(1, 23);
  StatusLine(0);
}

void SysopConsole::StatusLine(int page) {
  // A nested call, should the carrier check or the drawing lead to one, returns here; otherwise it
  // would note a cursor position inside the status rows and restore that.
  if (inStatusLine_) return;
  inStatusLine_ = true;
  state_.StatusShown = true;
  input_.CarrierCheck();
  int noteColumn = screen_.Column();
  // The caller's text may not resume below row 23, so a cursor found lower is brought back up to
  // it.
  int noteRow = std::min(screen_.Row(), 23);
  screen_.SetWindowBottom(25);
  // With the display off there are no status rows: the screen is blanked and the cursor resumes at
  // the top left instead of where it was.
  if (!state_.Pcb.Display.On()) {
    screen_.SetAttribute(kNormalAttribute);
    screen_.Clear();
    noteColumn = 1;
    noteRow = 1;
  } else {
    // Both rows are blanked in full first, so nothing of a longer earlier page remains behind a
    // shorter one.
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
      if (state_.Dat.MultiNode) {
        StatusText(state_.Dat.NodeText, kNormalAttribute);
        StatusText(" ", kStatusAttribute);
      } else {
        StatusText(" ", kStatusAttribute);
      }
      if (page == 3) {
        // The password field is twelve asterisks for every user, so neither the password nor its
        // length shows.
        StatusText(" " + state_.User.PhoneA.Get() + " /  " + state_.User.PhoneB.Get() + "  E/D: " +
                       state_.User.ExpiryDate.Get() + "  P/W: " + std::string(12, '*'),
                   kStatusAttribute);
        StatusPadTo(80);
        screen_.GotoXY(1, 25);
        statusColumn_ = 1;
        StatusText("  C1: " + state_.User.Comment1.Get() + "   C2: " + state_.User.Comment2.Get(),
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

void SysopConsole::DrawNormalStatus() {
  const PcboardSys& sys = state_.Pcb;
  const UserRecord& user = state_.User;
  std::string line = "(" + state_.ConnectSpeed + (sys.SpeedFlag.On() ? "G" : "") + ") " +
                     state_.CallerName + " - " + user.City.Get();
  StatusText(line, kStatusAttribute);
  // The name is set to end at column 66, which puts the logon time at 68 whatever its length: 8
  // characters start at column 59. A caller line that reaches this far is overwritten, and a name
  // of 67 or more characters starts at column 1.
  int doorColumn = 67 - static_cast<int>(state_.DoorName.size());
  screen_.GotoXY(std::max(1, doorColumn), kStatusRow);
  statusColumn_ = std::max(1, doorColumn);
  StatusText(state_.DoorName + " " + sys.LogonTime.Get(), kStatusAttribute);
  StatusText(std::string(1, sys.SysopNext), kBlinkAttribute);
  StatusText(TimeText(clock_.Now()) + " ", kStatusAttribute);
  screen_.GotoXY(1, 25);
  statusColumn_ = 1;
  int level = EffectiveSecurityLevel(user, state_.Dat.ExpiryApplies, DateStamp(clock_.Now()));
  std::string second;
  // With an effective level of 0 or less the user's figures are left out and the row begins with
  // the flags.
  if (level > 0) {
    second = " (" + MmDdYy(user.DateLastOn.Get()) + ")  #On=" + IntToText(user.TimesOn.Get()) +
             "  Sec" + IntToText(user.LastConference) + "=" + IntToText(level) +
             "  Up=" + IntToText(user.Uploads.Get()) + "/" + IntToText(MbfToK(user.UploadBytes)) +
             "k  Dn=" + IntToText(user.Downloads.Get()) + "/" +
             IntToText(MbfToK(user.DownloadBytes)) + "k";
  }
  second += "  (";
  if (sys.Printer.On()) second += 'P';
  if (sys.PageBell.On()) second += 'B';
  if (sys.CallerAlarm.On()) second += 'A';
  second += ")";
  if (state_.PrinterEcho) second += 'P';
  if (output_.DebugCaptureOpen()) second += 'F';
  StatusText(second, kStatusAttribute);
  StatusPadTo(66);
  // The activity code and the help hint take 14 columns, 66 to 79, and overwrite whatever the left
  // part wrote there.
  screen_.GotoXY(66, 25);
  statusColumn_ = 66;
  StatusText(std::string(1, state_.ActivityCode) + " (Home)=Help ", kStatusAttribute);
}

// The window is left open down to row 25, so later text may use the two rows until StatusLine or
// StatusSetup shrinks it again.
void SysopConsole::StatusClear() {
  screen_.SetWindowBottom(25);
  screen_.ClearRow(25, 1);
  screen_.ClearRow(24, 1);
  screen_.GotoXY(1, 23);
  state_.StatusShown = false;
}

void SysopConsole::SetActivity(char code) {
  // An unchanged code costs no redraw, which lets Chat call this before every key.
  if (code == state_.ActivityCode) return;
  // The hook runs before the new code is stored, so during it state_ still holds the old activity.
  if (hooks_.timeLeft) hooks_.timeLeft();
  state_.ActivityCode = code;
  StatusLine(0);
}

// --- the sysop's keys ---------------------------------------------------------------------

void SysopConsole::ToggleFlag(FlagText& flag) {
  // A flag that begins with '-' goes to " 0", anything else to "-1".
  flag.Set(!flag.On());
}

// Any scan code ends in a redraw, so a key without a command simply brings back the normal page in
// place of a help page.
void SysopConsole::SysopKey(int scan) {
  switch (scan) {
    case 0x17: InputFilePrompt(); break;
    case 0x19: state_.PrinterEcho = !state_.PrinterEcho; break;
    case 0x21: ToggleDebugCapture(); break;
    // SysopNext holds a single character, so X and N replace each other: this key turns 'N' into
    // 'X', and a second press clears it.
    case 0x2D: state_.Pcb.SysopNext = state_.Pcb.SysopNext == 'X' ? ' ' : 'X'; break;
    case 0x30: LocalLine(DiagnosticLine()); break;
    case 0x31: state_.Pcb.SysopNext = state_.Pcb.SysopNext == 'N' ? ' ' : 'N'; break;
    case 0x32:
      NodeList();
      // This replaces the type-ahead, so keys that were still waiting in it are lost.
      state_.TypeAhead = "\r";
      state_.LineCount = kLinesStopped;
      break;
    case 0x3D: ToggleFlag(state_.Pcb.Printer); break;
    case 0x3E: ToggleFlag(state_.Pcb.PageBell); break;
    case 0x3F: DosShell(); break;
    case 0x41: ToggleFlag(state_.Pcb.CallerAlarm); break;
    case 0x42:
      state_.VisitOver = true;
      output_.NewLine();
      ShowAndLog("Automatic Disconnect Completed!", true);
      break;
    case 0x43: ToggleFlag(state_.Pcb.Display); break;
    case 0x44:
      // The chat reads keys and writes output itself, so its key can arrive again while it runs;
      // this keeps a second chat from starting inside the first.
      if (!state_.ChatActive) {
        Chat();
        state_.TypeAhead = "\r";
        state_.LineCount = kLinesStopped;
      }
      break;
    case 0x48:
      // The credit is changed before the hook is called, so the event check already works with the
      // new minutes.
      state_.Pcb.CreditMinutes.Set(state_.Pcb.CreditMinutes.Get() + 5);
      if (hooks_.eventCheck) hooks_.eventCheck(true);
      break;
    case 0x50:
      state_.Pcb.CreditMinutes.Set(state_.Pcb.CreditMinutes.Get() - 5);
      if (hooks_.eventCheck) hooks_.eventCheck(true);
      break;
    default:
      if (scan >= 0x54 && scan <= 0x5D) {
        // Ten scan codes map to entries 0 to 9, for example 0x56 to entry 2, so MacroTexts must
        // hold ten. The CR is added before the cut to 128, so 127 characters is the longest text
        // that keeps it.
        std::string macro = state_.Dat.MacroTexts[static_cast<std::size_t>(scan - 0x54)] + "\r";
        if (macro.size() > 128) macro.resize(128);
        state_.TypeAhead = macro;
      }
  }
  int page = 0;
  if (scan == 0x47) page = 1;
  if (scan == 0x49) page = 2;
  if (scan == 0x51) page = 3;
  StatusLine(page);
}

std::string SysopConsole::DiagnosticLine() {
  // The stack position and the free memory, as far as this machine can tell them.
  int marker = 0;
  // Only the low 16 bits of a local variable's address are shown, so the figure lies between 0 and
  // 65535.
  auto stack = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&marker) & 0xFFFF);
  return IntToText(static_cast<long>(stack)) + "/" + std::to_string(FreeMemoryBytes());
}

// Works as a switch: with an input file open the key closes it and asks nothing.
void SysopConsole::InputFilePrompt() {
  if (input_.InputFileOpen()) {
    input_.CloseInputFile();
    return;
  }
  output_.NewLine();
  input_.PromptLine("Input from what file:", "(Enter)=none? ");
  // A reference to the shared InputText, where the prompt's answer is found; clearing it below
  // keeps the file name from staying there as input.
  std::string& name = state_.InputText;
  if (!name.empty()) input_.OpenInputFile(name);
  name.clear();
}

void SysopConsole::ToggleDebugCapture() {
  if (output_.DebugCaptureOpen()) {
    output_.CloseDebugCapture();
  } else {
    output_.OpenDebugCapture();
  }
}

void SysopConsole::Chat() {
  state_.ChatActive = true;
  // The chat needs a visible screen, so it turns the display on and leaves it on when it ends.
  state_.Pcb.Display.Set(true);
  output_.NewLine();
  output_.NewLine();
  screen_.Write("Press (ESC) to exit chat mode.  ");
  ShowAndLog("Sysop CHAT active at " + TimeText(clock_.Now()), true);
  output_.DisplayFile("TSLCHAT");
  int previous = 0;
  for (;;) {
    SetActivity('7');
    int key = input_.GetKey();
    if (key == kCarrierLost) break;
    // Only the sysop's ESC ends the chat; one from the caller reaches the switch below and does
    // nothing.
    if (key == kEsc && !state_.LastKeyRemote) break;
    output_.DisplayText(output_.Colour(state_.LastKeyRemote ? 7 : 2));
    int column = screen_.Column();
    switch (key) {
      case kBs:
      case kRubout:
        if (column > 1) output_.DisplayText("\b \b");
        break;
      case kLf:
      case kCtrlZ:
      case kEsc:
      case kNoKey:
        break;
      case ' ':
        if (column < 79) {
          output_.DisplayChar(' ');
        } else {
          output_.NewLine();
        }
        break;
      case '\r':
        output_.NewLine();
        break;
      default:
        // Wraps without looking ahead: a word starting after a space beyond column 68 goes to a
        // new line, while a word already begun runs on through column 78 and is broken there.
        if ((previous == ' ' && column > 68) || column > 78) output_.NewLine();
        output_.DisplayChar(static_cast<char>(key));
    }
    previous = key;
  }
  output_.NewLine();
  ShowAndLog("Sysop CHAT ended at " + TimeText(clock_.Now()), true);
  output_.DisplayText(output_.Colour(8));
  state_.ChatActive = false;
}

void SysopConsole::DosShell() {
  screen_.Clear();
  output_.NewLine();
  output_.NewLine();
  ShowAndLog("Sysop exited to DOS at " + TimeText(clock_.Now()), true);
  // Queued output is sent before the shell takes over. There may be no driver, and if the drain
  // gives up the shell starts all the same.
  if (SerialDriver* serial = line_.Driver()) serial->Drain();
  LocalLine("");
  LocalLine("Type EXIT to return to " + state_.DoorName);
  screen_.Present();
  if (devices_.runShell) devices_.runShell(devices_.Environment("COMSPEC"));
  // The shell may have left another directory current, so the starting one is set again.
  ChangeDirectory(startDir_);
  screen_.Clear();
  state_.LineCount = 1;
  output_.NewLine();
  output_.NewLine();
  ShowAndLog("Sysop back from DOS at " + TimeText(clock_.Now()), true);
  state_.LineCount = kLinesStopped;
  state_.TypeAhead = "\r";
}

void SysopConsole::NodeList() {
  std::optional<std::vector<NodeStatusRecord>> records =
      ReadNodeStatus(files_, state_.Dat.NodeStatusPath);
  // When the status file gives no records nothing is shown, not even the heading.
  if (!records) return;
  output_.NewLine();
  output_.DisplayLine("Node          Status                     Caller");
  output_.DisplayLine("----   ---------------------   -------------------------");
  for (const NodeStatusRecord& record : *records) {
    if (output_.MorePrompt()) break;
    output_.DisplayText(" ");
    output_.ColourText(1, record.NodeNumber.Get());
    output_.DisplayText("    ");
    output_.ColourText(2, PadCut(std::string(NodeStatusText(record.StatusLetter)), 21));
    output_.DisplayText("   ");
    output_.ColourText(6, TrimRight(record.CallerName.Get()));
    if (record.CallerCity.chars[0] != ' ')
      output_.DisplayText(" (" + record.CallerCity.Get() + ")");
    output_.NewLine();
  }
}

// --- printer and waits ----------------------------------------------------------------------

void SysopConsole::PrintText(std::string_view text) {
  if (!devices_.print) return;
  std::string plain;
  // Drops escape sequences: in ESC "[1;31mHi" the inner loop stops at 'm', the outer step passes
  // it, and "Hi" remains. No state is kept between calls, so a sequence must lie whole within one
  // text.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kEsc) {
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
  devices_.print("LPT" + state_.Dat.PrinterNumber, plain);
}


}  // namespace brimwold
