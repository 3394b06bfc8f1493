// Caller output: every character the caller sees goes through DisplayText, which sends it to
// the line, the debug capture, the printer and the sysop's screen; colours, the "More:" pause
// and display files with their $-codes.
#include <algorithm>
#include <cstring>

#include "door/door_layer.h"
#include "platform/base/byte_scan.h"
#include "platform/base/text_utils.h"

namespace brimwold {

namespace {

constexpr char kEsc = 27;
constexpr char kCtrlZ = 26;
constexpr std::size_t kFileLineMax = 128;
constexpr std::size_t kTextMax = 255;
constexpr std::int64_t kLineCarrierEveryMs = 100;
// While output flows the local keyboard is looked at this often, not at every text ...
constexpr std::int64_t kLocalKeyEveryMs = 5;
// ... and the sysop's screen drawn this often, so that it is never 100 ms behind.
constexpr std::int64_t kLocalDrawEveryMs = 80;
// Display files are read this much at a time.
constexpr std::size_t kReadAhead = 65536;

constexpr ControlSet kFileLineBytes{'\r', '\n', kCtrlZ};
// The DOS console homed the cursor with every screen clear; today's terminals clear without
// moving it, so the home follows each clear the caller is sent.
constexpr std::string_view kScreenClear = "\x1b[2J";
constexpr std::string_view kHome = "\x1b[H";
constexpr ControlSet kControlCharacters = ControlSet::All();

// The first CR, LF or Ctrl-Z in [from, to), or `to`.
const char* NextLineByte(const char* from, const char* to) {
  return from + kFileLineBytes.Find(reinterpret_cast<const std::uint8_t*>(from),
                                    static_cast<std::size_t>(to - from));
}

// At least `everyMs` since `last` (or the clock went back): then `last` becomes `now`.
bool Due(std::int64_t now, std::int64_t& last, std::int64_t everyMs) {
  if (now - last < everyMs && now >= last) return false;
  last = now;
  return true;
}

std::string Spaced(int n) { return std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' '); }

// Replaces `code` by `value` wherever it occurs, at most 10 times.
void ReplaceCode(std::string& line, std::string_view code, const std::string& value) {
  std::size_t from = 0;
  for (int i = 0; i < 10; ++i) {
    std::size_t at = line.find(code, from);
    if (at == std::string::npos) return;
    line.replace(at, code.size(), value);
    from = at + value.size();
  }
}

// Puts the home behind each screen clear in `line`; `matched` carries a clear cut between two
// pieces of a long line.
void HomeAfterClears(std::string& line, std::size_t& matched) {
  if (matched == 0 && line.find(kEsc) == std::string::npos) return;
  std::string out;
  out.reserve(line.size() + kHome.size());
  for (char c : line) {
    out += c;
    if (c == kScreenClear[matched]) {
      if (++matched < kScreenClear.size()) continue;
      out += kHome;
      matched = 0;
    } else {
      matched = c == kEsc ? 1 : 0;
    }
  }
  line = std::move(out);
}

}  // namespace

void DoorLayer::LocalKeyDuringOutput() {
  if (!keyboard_.KeyWaiting()) return;
  int key = keyboard_.ReadKey();
  if (key == 0) {
    SysopKey(keyboard_.ReadKey());
  } else if (key == 11) {
    AbortOutput();
  } else if (key != kCarrierLost && TypeAhead.size() < 128) {
    TypeAhead.push_back(static_cast<char>(key));
  }
}

void DoorLayer::ServeSysopDuringOutput() {
  std::int64_t tick = clock_.Tick();
  if (!localKeyLooked_ || Due(tick, lastLocalKeyTick_, kLocalKeyEveryMs)) {
    localKeyLooked_ = true;
    lastLocalKeyTick_ = tick;
    LocalKeyDuringOutput();
  }
  if (Due(tick, lastDrawTick_, kLocalDrawEveryMs)) DrawLocal();
}

void DoorLayer::DrawLocalWhenDue() {
  if (Due(clock_.Tick(), lastDrawTick_, kLocalDrawEveryMs)) DrawLocal();
}

// Drawn as before a wait for a key, whose step also takes in a resized terminal.
void DoorLayer::DrawLocal() {
  drawnGeneration_ = screen_.Generation();
  if (Waitable* keys = keyboard_.KeyWaiter()) keys->BeforeWait();
  screen_.Present();
}

int DoorLayer::MsToNextDraw() {
  DrawLocalWhenDue();
  if (screen_.Generation() == drawnGeneration_) return -1;  // nothing new to show
  std::int64_t since = clock_.Tick() - lastDrawTick_;
  return static_cast<int>(std::clamp<std::int64_t>(kLocalDrawEveryMs - since, 1, kLocalDrawEveryMs));
}

void DoorLayer::DisplayText(std::string_view text) {
  ServeSysopDuringOutput();
  // Printable text that starts inside a scroll window above the status lines only ever wraps
  // and scrolls there, as its split pieces would: it goes out whole.
  if (screen_.Row() <= screen_.WindowBottom() && screen_.WindowBottom() <= 23 &&
      kControlCharacters.Find(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) ==
          text.size()) {
    if (!text.empty()) SendOut(text);
    return;
  }
  while (!text.empty()) {
    int row = screen_.Row();
    int column = screen_.Column();
    if (row > 20 && text.size() > 1 && column + static_cast<int>(text.size()) > 80) {
      // Split so that the DOS console never wraps on the bottom rows: what fits the row, then
      // the one character that wraps it.
      std::size_t first = static_cast<std::size_t>(std::max(0, 80 - column));
      first = std::min(first, text.size() - 1);
      if (first > 0) SendOut(text.substr(0, first));
      SendOut(text.substr(first, 1));
      text.remove_prefix(first + 1);
      continue;
    }
    SendOut(text);
    return;
  }
}

void DoorLayer::SendOut(std::string_view text) {
  if (!LocalCaller && serial_) serial_->SerialSend(text);
  if (debugCapture_.IsOpen() && !debugCapturePaused_) debugCapture_.Write(text.data(), text.size());
  if (PrinterEcho) PrintText(text);
  if (Pcb.Display.On() && !DriverEchoes()) LocalEcho(text);
}

void DoorLayer::LocalEcho(std::string_view text) {
  if ((screen_.Row() == 24 || screen_.Row() == 25) && StatusShown) {
    screen_.GotoXY(screen_.Column(), 23);
    screen_.Write("\n");
  }
  if (text.front() == '\n') {
    screen_.Write("\n");
    return;
  }
  if (text.front() == '\a' && Pcb.CallerAlarm.chars[0] == ' ') text.remove_prefix(1);
  if (!text.empty()) screen_.ConsoleWrite(text);
}

void DoorLayer::Spaces(int n) { DisplayText(Spaced(n)); }

void DoorLayer::NewLine() {
  if (serial_) serial_->WaitOutputAtMost(SerialDriver::kSendLowMark);
  DisplayChar('\r');
  DisplayChar('\n');
  // Non-stop lasts until the next input, and counting never takes the count to a stop.
  if (LineCount >= 0 && LineCount < kLinesCountedAtMost) {
    LineCount = static_cast<std::int16_t>(LineCount + 1);
  }
  // A stream of lines looks at the carrier a few times a second, not at every line end.
  std::int64_t tick = clock_.Tick();
  if (tick - lastLineCarrierTick_ >= kLineCarrierEveryMs || tick < lastLineCarrierTick_ ||
      !lineCarrierChecked_) {
    lineCarrierChecked_ = true;
    lastLineCarrierTick_ = tick;
    CarrierCheck();
  }
}

void DoorLayer::DisplayLine(std::string_view text) {
  DisplayText(text);
  NewLine();
}

std::string DoorLayer::Colour(int slot) {
  if (!GraphicsMode || slot < 0 || slot > 8) return "";
  std::string escape = std::string(1, kEsc) + "[" + ColourTable[slot] + "m";
  if (escape == LastColour) return "";
  LastColour = escape.substr(0, 8);
  return escape;
}

void DoorLayer::ColourText(int slot, std::string_view text) {
  std::string out = Colour(slot);
  out.append(text);
  DisplayText(out);
}

void DoorLayer::ColourReset() { DisplayText(Colour(0)); }

// The local clear takes the status lines with it: they are drawn again with the new screen, not
// seconds later at a wait's redraw.
void DoorLayer::ClearScreen() {
  DisplayText(std::string(kScreenClear) + std::string(kHome));
  if (StatusShown) StatusLine(0);
}

void DoorLayer::ClearToEol() { DisplayText("\x1b[K"); }

void DoorLayer::GotoXY(int x, int y) {
  DisplayText("\x1b[" + std::to_string(y & 0xFF) + ";" + std::to_string(x & 0xFF) + "f");
}

void DoorLayer::EraseLine(int n) {
  if (GraphicsMode) {
    DisplayText("\r\x1b[K");
  } else {
    DisplayText("\r" + Spaced(n) + "\r");
  }
  ColourReset();
}

void DoorLayer::AbortOutput() {
  if (serial_) serial_->AbortOutput();
  LineCount = kLinesStopped;
  TypeAhead = "\r";
}

bool DoorLayer::MorePrompt() {
  TimeLimitCheck();
  if (VisitOver || LineCount >= kLinesStopped) return true;
  if (NoPaging) return false;
  std::string savedInput = InputText;
  bool stop = false;
  int pageLength = User.PageLength;
  if (LineCount > pageLength && pageLength > 10) {
    for (;;) {
      ColourText(3, "(");
      ColourText(1, IntToText(TimeLeft()) + " left");
      ColourText(3, ") ");
      PromptLine("More:", "(Enter) or (Y)es, (N)o, (NS)non-stop? ");
      LineCount = 1;
      std::size_t end = 0;
      auto delimiter = [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == ';' || c == ',';
      };
      while (end < InputText.size() && !delimiter(InputText[end])) ++end;
      std::string word = InputText.substr(0, end);
      std::string rest = InputText.substr(std::min(end + 1, InputText.size()));
      char first = word.empty() ? '\0' : word[0];
      if (first == 'N' || VisitOver) {
        if (word.size() > 1 && word[1] == 'S') {
          LineCount = kNonStop;
        } else {
          stop = true;
          LineCount = kLinesStopped;
        }
        break;
      }
      if (first == '\0' || first == 'Y') break;
      if (first == 'F') FileFlagDialog(rest);
    }
  }
  InputText = savedInput;
  return stop;
}

void DoorLayer::FileFlagDialog(std::string rest) {
  std::string reply = TrimLeft(rest);
  if (reply.empty()) {
    if (!FlaggedFiles.empty()) DisplayLine("Flagged files: " + FlaggedFiles);
    PromptInput("Filename(s) to flag:", "(U)nflag, (Enter)=none? ");
    reply = InputText;
  }
  if (reply == "U") {
    FlaggedFiles.clear();
  } else if (!reply.empty()) {
    if (!FlaggedFiles.empty()) FlaggedFiles += ' ';
    FlaggedFiles += reply;
    if (FlaggedFiles.size() > kTextMax) FlaggedFiles.resize(kTextMax);
  }
}

void DoorLayer::DisplayFileMode(std::string_view name, int mode) {
  if (MorePrompt()) return;
  std::string base(name);
  std::string language = Pcb.Language.Trimmed();
  std::vector<std::string> choices;
  if (GraphicsMode) {
    choices.push_back(base + "G" + language);
    choices.push_back(base + "G");
  }
  choices.push_back(base + language);
  choices.push_back(base);
  std::string chosen;
  for (const std::string& choice : choices) {
    if (LayerFiles::Exists(choice)) {
      chosen = choice;
      break;
    }
  }
  if (chosen.empty()) return;
  DosFile file;
  if (!files_.Open(file, chosen, OpenMode::Read)) return;
  ColourReset();
  fileClearMatched_ = 0;
  std::string line;
  line.reserve(kTextMax);
  // Read ahead in large blocks; what is shown is the same as byte by byte.
  std::vector<char> block(kReadAhead);
  bool done = false;
  while (!done) {
    long got = files_.Read(file, block.data(), block.size());
    if (got <= 0) break;  // an empty read counts as the end of the file
    const char* at = block.data();
    const char* end = at + got;
    while (at < end && !done) {
      LastColour.clear();  // the file may have changed colours by itself
      // The run up to the next line end, Ctrl-Z, or the end of the 128-character piece.
      const char* stop = NextLineByte(at, std::min(end, at + (kFileLineMax - line.size())));
      line.append(at, stop);
      at = stop;
      if (line.size() >= kFileLineMax) {
        FlushFileLine(line, mode, false);
        continue;
      }
      if (at == end) break;
      char byte = *at++;
      if (byte == kCtrlZ) {
        done = true;
      } else if (byte == '\r') {
        FlushFileLine(line, mode, true);
        if (MorePrompt()) done = true;
      }  // an LF is skipped
    }
  }
  if (!line.empty()) FlushFileLine(line, mode, false);
  files_.Close(file);
  if (started_) StatusLine(0);
}

void DoorLayer::FlushFileLine(std::string& line, int mode, bool lineEnd) {
  if (mode == 2) {
    if (!line.empty() && line[0] == ';') line[0] = ' ';
    HomeAfterClears(line, fileClearMatched_);
    if (lineEnd) {
      fileClearMatched_ = 0;
      DisplayLine(line);
    } else {
      DisplayText(line);
    }
    line.clear();
    return;
  }
  ReplaceDollarCodes(line);
  if (line.size() > 3 && line[0] == kEsc && line[1] == '[' && (line[3] == 'J' || line[2] == 'u')) {
    screen_.SetWindowBottom(25);
    StatusShown = false;
    LineCount = 0;
  }
  HomeAfterClears(line, fileClearMatched_);
  DisplayText(line);
  line.clear();
  if (lineEnd) {
    fileClearMatched_ = 0;
    NewLine();
  }
}

void DoorLayer::ReplaceDollarCodes(std::string& line) {
  if (line.find('$') == std::string::npos) return;
  std::string scratch = IntToText(User.ScratchByte) + Dat.ArchiveExtension;
  const std::pair<std::string_view, std::function<std::string()>> codes[] = {
      {"$C$", [&] { return Pcb.Connect.Get(); }},
      {"$B$", [&] { return Pcb.PortSpeed.Get(); }},
      {"$N$", [&] { return IntToText(Port + 1); }},
      {"$R$", [&] { return std::string("\\$DOOR.RES"); }},
      {"$@$", [&] { return "@" + SystemDir + "\\$DOOR.NAM"; }},
      {"$FIRST$", [&] { return CallerFirstName; }},
      {"$SCRATCH$", [&] { return scratch; }},
      {"$MAIL$", [&] { return scratch; }},
      {"$SYSOP$", [&] { return Dat.SysopName; }},
      {"$NAME$", [&] { return CallerName; }},
      {"$CONF$", [&] { return IntToText(User.ConfByte); }},
      {"$TIME$", [&] { return IntToText(TimeLeft()); }},
      {"$NODE$", [&] { return Dat.NodeText; }},
  };
  for (const auto& [code, value] : codes) {
    if (line.find(code) != std::string::npos) ReplaceCode(line, code, value());
  }
  if (line.size() > kTextMax) line.resize(kTextMax);
}

}  // namespace brimwold
