#include "door/caller_output.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/base/byte_scan.h"
#include "platform/base/control_bytes.h"
#include "platform/base/text_utils.h"
#include "platform/dos/text_file.h"

namespace brimwold {

namespace {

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

CallerOutput::CallerOutput(const LayerContext& context)
    : LayerPart(context),
      localKeyLook_(kLocalKeyEveryMs),
      localDraw_(kLocalDrawEveryMs, 0),
      lineCarrierLook_(kLineCarrierEveryMs) {
  ColourTable = {"0", "1;31", "1;32", "1;33", "1;34", "1;35", "1;36", "1;37", "0"};
}

bool CallerOutput::LoadColours(std::string_view name) {
  DosFile file;
  if (!files_.OpenTextRead(file, name)) return false;
  TextReader reader(file);
  reader.ReadLine();  // the first line is a title
  for (int slot = 1; slot <= 8; ++slot) ColourTable[slot] = reader.ReadLine().substr(0, 8);
  return true;
}

void CallerOutput::ServeSysopDuringOutput() {
  std::int64_t tick = clock_.Tick();
  if (localKeyLook_.Due(tick) && hooks_.serveSysop) hooks_.serveSysop();
  if (localDraw_.Due(tick)) DrawLocal();
}

void CallerOutput::DrawLocalWhenDue() {
  if (localDraw_.Due(clock_.Tick())) DrawLocal();
}

// Drawn as before a wait for a key, whose step also takes in a resized terminal.
void CallerOutput::DrawLocal() {
  drawnGeneration_ = screen_.Generation();
  if (Waitable* keys = keyboard_.KeyWaiter()) keys->BeforeWait();
  screen_.Present();
}

int CallerOutput::MsToNextDraw() {
  DrawLocalWhenDue();
  if (screen_.Generation() == drawnGeneration_) return -1;  // nothing new to show
  std::int64_t since = localDraw_.SinceLast(clock_.Tick());
  return static_cast<int>(
      std::clamp<std::int64_t>(kLocalDrawEveryMs - since, 1, kLocalDrawEveryMs));
}

void CallerOutput::DisplayText(std::string_view text) {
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

void CallerOutput::SendOut(std::string_view text) {
  SerialDriver* serial = line_.Driver();
  if (!state_.LocalCaller && serial) serial->SerialSend(text);
  if (debugCapture_.IsOpen() && !debugCapturePaused_) debugCapture_.Write(text.data(), text.size());
  if (state_.PrinterEcho && hooks_.print) hooks_.print(text);
  if (LocalDisplay() && !line_.DriverEchoes()) LocalEcho(text);
}

void CallerOutput::LocalEcho(std::string_view text) {
  if ((screen_.Row() == 24 || screen_.Row() == 25) && state_.StatusShown) {
    screen_.GotoXY(screen_.Column(), 23);
    screen_.Write("\n");
  }
  if (text.front() == '\n') {
    screen_.Write("\n");
    return;
  }
  if (text.front() == '\a' && state_.Pcb.CallerAlarm.chars[0] == ' ') text.remove_prefix(1);
  if (!text.empty()) screen_.ConsoleWrite(text);
}

void CallerOutput::Spaces(int n) { DisplayText(Spaced(n)); }

void CallerOutput::NewLine() {
  if (SerialDriver* serial = line_.Driver()) serial->WaitOutputAtMost(SerialDriver::kSendLowMark);
  DisplayChar('\r');
  DisplayChar('\n');
  // Non-stop lasts until the next input, and counting never takes the count to a stop.
  std::int16_t& lines = state_.LineCount;
  if (lines >= 0 && lines < kLinesCountedAtMost) {
    lines = static_cast<std::int16_t>(lines + 1);
  }
  // A stream of lines looks at the carrier a few times a second, not at every line end.
  if (lineCarrierLook_.Due(clock_.Tick()) && hooks_.carrierCheck) hooks_.carrierCheck();
}

void CallerOutput::DisplayLine(std::string_view text) {
  DisplayText(text);
  NewLine();
}

std::string CallerOutput::Colour(int slot) {
  if (!state_.GraphicsMode || slot < 0 || slot > 8) return "";
  std::string escape = std::string(1, kEsc) + "[" + ColourTable[slot] + "m";
  if (escape == lastColour_) return "";
  lastColour_ = escape.substr(0, 8);
  return escape;
}

void CallerOutput::ColourText(int slot, std::string_view text) {
  std::string out = Colour(slot);
  out.append(text);
  DisplayText(out);
}

void CallerOutput::ColourReset() { DisplayText(Colour(0)); }

// The local clear takes the status lines with it: they are drawn again with the new screen, not
// seconds later at a wait's redraw.
void CallerOutput::ClearScreen() {
  DisplayText(std::string(kScreenClear) + std::string(kHome));
  if (state_.StatusShown && hooks_.statusLine) hooks_.statusLine(0);
}

void CallerOutput::ClearToEol() { DisplayText("\x1b[K"); }

void CallerOutput::GotoXY(int x, int y) {
  DisplayText("\x1b[" + std::to_string(y & 0xFF) + ";" + std::to_string(x & 0xFF) + "f");
}

void CallerOutput::EraseLine(int n) {
  if (state_.GraphicsMode) {
    DisplayText("\r\x1b[K");
  } else {
    DisplayText("\r" + Spaced(n) + "\r");
  }
  ColourReset();
}

void CallerOutput::AbortOutput() {
  if (SerialDriver* serial = line_.Driver()) serial->AbortOutput();
  state_.LineCount = kLinesStopped;
  state_.TypeAhead = "\r";
}

bool CallerOutput::MorePrompt() {
  if (hooks_.timeLimitCheck) hooks_.timeLimitCheck();
  std::int16_t& lines = state_.LineCount;
  if (state_.VisitOver || lines >= kLinesStopped) return true;
  if (state_.NoPaging || !hooks_.promptLine) return false;
  std::string& answer = state_.InputText;
  std::string savedInput = answer;
  bool stop = false;
  int pageLength = state_.User.PageLength;
  if (lines > pageLength && pageLength > 10) {
    for (;;) {
      ColourText(3, "(");
      ColourText(1, IntToText(TimeLeft()) + " left");
      ColourText(3, ") ");
      hooks_.promptLine("More:", "(Enter) or (Y)es, (N)o, (NS)non-stop? ");
      lines = 1;
      std::size_t end = 0;
      auto delimiter = [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == ';' || c == ',';
      };
      while (end < answer.size() && !delimiter(answer[end])) ++end;
      std::string word = answer.substr(0, end);
      std::string rest = answer.substr(std::min(end + 1, answer.size()));
      char first = word.empty() ? '\0' : word[0];
      if (first == 'N' || state_.VisitOver) {
        if (word.size() > 1 && word[1] == 'S') {
          lines = kNonStop;
        } else {
          stop = true;
          lines = kLinesStopped;
        }
        break;
      }
      if (first == '\0' || first == 'Y') break;
      if (first == 'F') FileFlagDialog(rest);
    }
  }
  answer = savedInput;
  return stop;
}

void CallerOutput::FileFlagDialog(std::string rest) {
  std::string reply = TrimLeft(rest);
  if (reply.empty()) {
    if (!flaggedFiles_.empty()) DisplayLine("Flagged files: " + flaggedFiles_);
    if (hooks_.promptInput) hooks_.promptInput("Filename(s) to flag:", "(U)nflag, (Enter)=none? ");
    reply = state_.InputText;
  }
  if (reply == "U") {
    flaggedFiles_.clear();
  } else if (!reply.empty()) {
    if (!flaggedFiles_.empty()) flaggedFiles_ += ' ';
    flaggedFiles_ += reply;
    if (flaggedFiles_.size() > kTextMax) flaggedFiles_.resize(kTextMax);
  }
}

void CallerOutput::DisplayFileMode(std::string_view name, int mode) {
  if (MorePrompt()) return;
  std::string base(name);
  std::string language = state_.Pcb.Language.Trimmed();
  std::vector<std::string> choices;
  if (state_.GraphicsMode) {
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
      lastColour_.clear();  // the file may have changed colours by itself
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
  if (state_.Started && hooks_.statusLine) hooks_.statusLine(0);
}

void CallerOutput::FlushFileLine(std::string& line, int mode, bool lineEnd) {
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
    state_.StatusShown = false;
    state_.LineCount = 0;
  }
  HomeAfterClears(line, fileClearMatched_);
  DisplayText(line);
  line.clear();
  if (lineEnd) {
    fileClearMatched_ = 0;
    NewLine();
  }
}

void CallerOutput::ReplaceDollarCodes(std::string& line) {
  if (line.find('$') == std::string::npos) return;
  const UserRecord& user = state_.User;
  const PcboardDat& dat = state_.Dat;
  const PcboardSys& sys = state_.Pcb;
  std::string scratch = IntToText(user.ScratchByte) + dat.ArchiveExtension;
  const std::pair<std::string_view, std::function<std::string()>> codes[] = {
      {"$C$", [&] { return sys.Connect.Get(); }},
      {"$B$", [&] { return sys.PortSpeed.Get(); }},
      {"$N$", [&] { return IntToText(state_.Port + 1); }},
      {"$R$", [&] { return std::string("\\$DOOR.RES"); }},
      {"$@$", [&] { return "@" + state_.SystemDir + "\\$DOOR.NAM"; }},
      {"$FIRST$", [&] { return state_.CallerFirstName; }},
      {"$SCRATCH$", [&] { return scratch; }},
      {"$MAIL$", [&] { return scratch; }},
      {"$SYSOP$", [&] { return dat.SysopName; }},
      {"$NAME$", [&] { return state_.CallerName; }},
      {"$CONF$", [&] { return IntToText(user.ConfByte); }},
      {"$TIME$", [&] { return IntToText(TimeLeft()); }},
      {"$NODE$", [&] { return dat.NodeText; }},
  };
  for (const auto& [code, value] : codes) {
    if (line.find(code) != std::string::npos) ReplaceCode(line, code, value());
  }
  if (line.size() > kTextMax) line.resize(kTextMax);
}

// The line stays served while the time passes.
void CallerOutput::Delay(int ms) {
  screen_.Present();
  auto signalled = [this] { return devices_.HangupSignalled(); };
  if (SerialDriver* serial = line_.Driver()) {
    serial->Delay(ms, signalled);
    return;
  }
  std::int64_t until = clock_.Tick() + ms;
  for (std::int64_t now = clock_.Tick(); now < until && !signalled(); now = clock_.Tick()) {
    clock_.Sleep(static_cast<int>(until - now));
  }
}

void CallerOutput::Idle() {
  screen_.Present();
  clock_.Sleep(10);
}

void CallerOutput::OpenDebugCapture() {
  std::string name = "DEBUG";
  if (state_.Dat.MultiNode) name += state_.Dat.NodeText;
  name += ".OUT";
  if (!files_.OpenTextAppend(debugCapture_, name)) return;
  LocalTime now = clock_.Now();
  std::string first = DateText(now) + " " + TimeText(now) + " (" + state_.ConnectSpeed + ") " +
                      state_.CallerName + "\r\n";
  debugCapture_.Write(first);
}

}  // namespace brimwold
