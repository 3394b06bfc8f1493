#include "door/caller_input.h"

#include <algorithm>

#include "platform/base/control_bytes.h"
#include "platform/base/cp437.h"
#include "platform/base/text_utils.h"
#include "platform/console/key_decoder.h"
#include "platform/line/utf8_line.h"

namespace brimwold {

namespace {

constexpr int kWaitClockLimit = 9999;
// The rest of an escape sequence split between two network packets arrives within this time;
// an ESC with nothing behind it by then is the Esc key.
constexpr int kEscapeSequenceWaitMs = 250;

const char kEraseChar[] = {kBs, ' ', kBs};
// A refused key is only a bell: the DOS console printed CAN as a glyph that BS and a space then
// rubbed out again, but today's terminals print nothing for it, and the same bytes would rub out
// the caller's last character while the door keeps it.
const char kLineFull[] = {kBel};
const char kControlTyped[] = {kBel};

template <std::size_t N>
std::string_view Bytes(const char (&bytes)[N]) {
  return std::string_view(bytes, N);
}

// Codes dropped from typed text unless PCBOARD.DAT says to take every character.
bool FilteredCode(int c) {
  return (c >= 0 && c <= 7) || (c >= 10 && c <= 12) || (c >= 14 && c <= 26) || c == 30 ||
         (c >= 128 && c <= 168) || (c >= 224 && c <= 246) || (c >= 251 && c <= 254);
}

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

}  // namespace

CallerInput::CallerInput(const LayerContext& context, CallerOutput& output)
    : LayerPart(context), output_(output) {}

std::vector<Waitable*> CallerInput::KeySources() {
  std::vector<Waitable*> sources;
  if (Waitable* keys = keyboard_.KeyWaiter()) sources.push_back(keys);
  if (SerialDriver* serial = line_.Driver(); serial && !state_.LocalCaller) {
    serial->AddWaiters(sources);
  }
  return sources;
}

int CallerInput::GetKey() {
  if (!state_.TypeAhead.empty()) return TakeTypeAhead();
  if (inputFile_.IsOpen()) {
    char ch;
    DosFile::Transfer got = inputFile_.Read(&ch, 1);
    if (got.count == 1) {
      state_.LastKeyRemote = false;
      return static_cast<unsigned char>(ch);
    }
    inputFile_.Close();
  }
  char activityAtEntry = state_.ActivityCode;
  int key = WaitForKey();
  if (state_.ActivityCode != activityAtEntry) SetActivity(activityAtEntry);
  return key;
}

// Type-ahead holds the sysop's keys (typed during output, macros), so the chat's Esc typed
// while the caller's text was shown still ends the chat.
int CallerInput::TakeTypeAhead() {
  state_.LastKeyRemote = false;
  int key = static_cast<unsigned char>(state_.TypeAhead.front());
  state_.TypeAhead.erase(0, 1);
  return key;
}

int CallerInput::WaitForKey() {
  if (SerialDriver* serial = line_.Driver()) {
    serial->Drain();
    serial->SetPauseChar(kNoPauseChar);
  }
  int start = clock_.Now().SecondOfDay();
  int lastElapsed = -1;
  for (;;) {
    TimeLimitCheck();
    if (devices_.HangupSignalled()) CarrierCheck();
    if (state_.VisitOver) return kCarrierLost;
    // Filled while waiting: an output abort's Enter, a macro, a key typed during a redraw.
    if (!state_.TypeAhead.empty()) return TakeTypeAhead();
    if (keyboard_.KeyWaiting()) {
      state_.LastKeyRemote = false;
      int key = keyboard_.ReadKey();
      if (key == 0) {
        hooks_.sysopKey(keyboard_.ReadKey());
        return kNoKey;
      }
      if (key == kNoPcCharacter) return '?';  // typed on the sysop's terminal, no PC form
      return key == kCarrierLost ? kNoKey : key;
    }
    if (!state_.LocalCaller && line_.Driver()) {
      state_.LastKeyRemote = true;
      if (!SerialAlive()) {
        CarrierCheck();
        if (!SerialAlive() || state_.VisitOver) return kCarrierLost;
      }
      if (std::optional<int> key = CallerKey()) return *key;
    }
    LocalTime now = clock_.Now();
    int elapsed = now.SecondOfDay() - start;
    if (elapsed < 0 || elapsed > kWaitClockLimit) {
      start = now.SecondOfDay();
      elapsed = 0;
    }
    if (elapsed == lastElapsed) {
      // Nothing to do until a key arrives or the next second begins.
      std::vector<Waitable*> sources = KeySources();
      screen_.Present();
      clock_.Wait(1000 - now.millisecond, sources);
      continue;
    }
    lastElapsed = elapsed;
    if (state_.KeyboardTimeout > 0 && elapsed / 60 >= state_.KeyboardTimeout) {
      KeyboardExpired();
      return kCarrierLost;
    }
    int mark = elapsed % 60;
    if (mark == 2 || mark == 30 || mark == 55 || mark == 58) {
      StatusLine();
      if (elapsed >= 55) {
        if (state_.ChatActive) {
          start = now.SecondOfDay();
          lastElapsed = 0;
        } else {
          SetActivity('0');
          output_.Bell();
        }
      }
    }
  }
}

// The caller's terminal sends its cursor and editing keys as escape sequences; they are taken
// whole and never typed. The door's line has no cursor inside it, so Left and Delete erase the
// last character as Backspace does, and the other keys are none. An LF behind a CR is the same
// Enter; an LF alone (a client that ends its lines so) is Enter too.
std::optional<int> CallerInput::CallerKey() {
  while (callerKeys_.empty()) {
    if (callerBytes_.empty() && !ReadCallerByte()) return std::nullopt;
    std::vector<int> codes;
    std::size_t used = DecodeCallerKeys(callerBytes_, false, codes);
    while (used == 0) {  // a sequence begun
      bool more = AwaitCallerByte(kEscapeSequenceWaitMs);
      used = DecodeCallerKeys(callerBytes_, !more, codes);
    }
    callerBytes_.erase(0, used);
    for (int code : codes) {
      if (code >= kCallerExtendedKey) {
        int scanCode = code - kCallerExtendedKey;
        if (scanCode == scan::kLeft || scanCode == scan::kDel) callerKeys_.push_back(kBs);
        callerCr_ = false;
        continue;
      }
      if (code == '\n' && callerCr_) {
        callerCr_ = false;
        continue;
      }
      callerCr_ = code == '\r';
      callerKeys_.push_back(code == '\n' ? '\r' : code);
    }
  }
  int key = callerKeys_.front();
  callerKeys_.pop_front();
  return key;
}

bool CallerInput::ReadCallerByte() {
  SerialDriver& serial = *line_.Driver();
  while (serial.SerialReady()) {
    int byte = serial.SerialRead();
    if (byte == kCarrierLost) continue;  // never a key: it is the carrier-lost code
    if (serial.EchoesLocally()) serial.EraseInputEcho(static_cast<std::uint8_t>(byte));
    callerBytes_.push_back(static_cast<char>(byte));
    return true;
  }
  return false;
}

bool CallerInput::AwaitCallerByte(int ms) {
  const std::int64_t end = clock_.Tick() + ms;
  for (;;) {
    if (ReadCallerByte()) return true;
    std::int64_t left = end - clock_.Tick();
    if (left <= 0 || !SerialAlive()) return false;
    std::vector<Waitable*> sources;
    line_.Driver()->AddWaiters(sources);
    clock_.Wait(static_cast<int>(left), sources);
  }
}

void CallerInput::InputLine(std::string& text, std::size_t max) {
  output_.ColourReset();
  if (state_.LineCount > kLinesCountedAtMost) state_.TypeAhead.clear();  // output was aborted
  state_.LineCount = 1;
  output_.DisplayText(text);
  int key;
  do {
    key = GetKey();
    switch (key) {
      case kBs:
      case kRubout:
        if (!text.empty()) {
          text.pop_back();
          output_.DisplayText(Bytes(kEraseChar));
        }
        break;
      case kTab:
        do {
          AddTypedChar(text, max, ' ');
        } while (text.size() % 8 != 0 && text.size() < max);
        break;
      case kLf:
      case kCr:
      case kNoKey:
        break;
      case kCtrlK:
        output_.AbortOutput();
        break;
      case kEsc:
        for (std::size_t i = text.size(); i > 0; --i) output_.DisplayText(Bytes(kEraseChar));
        text.clear();
        break;
      case kCarrierLost:
        CarrierCheck();
        text = std::string(1, static_cast<char>(kCarrierLost));
        return;
      default:
        if (key < 32) {
          output_.DisplayText(Bytes(kControlTyped));
        } else {
          AddTypedChar(text, max, key);
        }
    }
  } while (key != '\r' && !state_.VisitOver);
  MinutesLeftWarning();
}

void CallerInput::AddTypedChar(std::string& text, std::size_t max, int key) {
  // What a UTF-8 line delivers from 128 up is a character the caller typed (its noise does not
  // decode), so accented letters are kept whatever the board's filter says.
  if (!state_.Dat.NoInputFilter && !line_.Utf8() && FilteredCode(key)) return;
  if (text.size() >= max) {
    output_.DisplayText(Bytes(kLineFull));
    return;
  }
  if (screen_.Column() >= 80) output_.NewLine();
  text.push_back(static_cast<char>(key));
  output_.DisplayChar(static_cast<char>(key));
}

void CallerInput::MinutesLeftWarning() {
  int m = TimeLeft();
  if (m == lastWarned_ || state_.RunMode != '-') return;
  lastWarned_ = m;
  if (m >= 5) return;
  output_.NewLine();
  output_.ColourText(1, "Warning: Automatic disconnect in (");
  output_.ColourText(2, IntToText(m));
  output_.ColourText(1, ") minute");
  output_.DisplayLine(m == 1 ? "!" : "s!");
  output_.Bell();
}

void CallerInput::Prompt(std::string_view prompt, std::string_view hint) {
  output_.ColourText(3, prompt);
  output_.DisplayText(" ");
  output_.ColourText(2, hint);
}

void CallerInput::ReadAnswer(int width) {
  state_.InputText.clear();
  InputLine(state_.InputText, 255);
  UpperCase(state_.InputText);
  if (width <= 0) {
    output_.NewLine();
  } else {
    output_.EraseLine(width + static_cast<int>(state_.InputText.size()));
  }
  if (state_.InputText.size() >= 3) {
    std::string_view tail = std::string_view(state_.InputText).substr(state_.InputText.size() - 3);
    if (tail == " NS" || tail == ";NS") {
      state_.InputText.resize(state_.InputText.size() - 3);
      state_.LineCount = kNonStop;
    }
  }
}

void CallerInput::PromptLine(std::string_view prompt, std::string_view hint) {
  bool printerEcho = state_.PrinterEcho;
  bool captureWasOpen = output_.DebugCaptureOpen();
  state_.PrinterEcho = false;
  if (captureWasOpen) output_.PauseDebugCapture(true);
  Prompt(prompt, hint);
  ReadAnswer(static_cast<int>(prompt.size() + hint.size()) + 12);
  state_.LineCount = 1;
  state_.PrinterEcho = printerEcho;
  output_.PauseDebugCapture(false);
}

void CallerInput::PromptInput(std::string_view prompt, std::string_view hint) {
  do {
    Prompt(prompt, hint);
    ReadAnswer(0);
  } while (state_.LineCount >= kLinesStopped && !state_.VisitOver);
}

void CallerInput::PressEnter() {
  output_.NewLine();
  PromptLine("Press (Enter) to continue:", "");
  state_.InputText.clear();
}

void CallerInput::CarrierCheck() {
  if (inCarrierCheck_ || state_.VisitOver || state_.SignedOff) return;
  // A local caller has no line to lose, but the BBS taking the node down or the sysop's
  // terminal closing ends the visit all the same.
  if (state_.LocalCaller && !devices_.HangupSignalled()) return;
  // A remote caller's line not open yet (or one that would not open): nothing was lost, the
  // fatal path says what failed.
  if (!state_.LocalCaller && !line_.Driver()) return;
  inCarrierCheck_ = true;
  if (!SerialAlive()) {
    // A drop shorter than two seconds is line noise, not a hang-up.
    if (!devices_.HangupSignalled() && !state_.LineTakesNothing) output_.Delay(2000);
    if (!SerialAlive()) {
      if (state_.RunMode == '-' || state_.RunMode == 'N') {
        output_.NewLine();
        ShowAndLog("Carrier Lost ...");
      }
      state_.VisitOver = true;
    }
  }
  inCarrierCheck_ = false;
}

void CallerInput::TimeLimitCheck() {
  if (inTimeLimitCheck_) return;
  inTimeLimitCheck_ = true;
  if ((state_.RunMode == '-' || state_.RunMode == 'N') && !state_.ChatActive && !state_.VisitOver &&
      TimeLeft() <= 0) {
    state_.VisitOver = true;
    output_.NewLine();
    ShowAndLog("Time Limit Exceeded!");
  }
  inTimeLimitCheck_ = false;
}

void CallerInput::KeyboardExpired() {
  output_.NewLine();
  ShowAndLog("Keyboard Time Expired!");
  state_.VisitOver = true;
}

bool CallerInput::SerialAlive() {
  SerialDriver* serial = line_.Driver();
  return serial && !state_.LineTakesNothing && serial->CarrierPresent() &&
         !devices_.HangupSignalled();
}

bool CallerInput::OpenInputFile(std::string_view name) {
  return files_.Open(inputFile_, name, OpenMode::Read);
}

void CallerInput::AskTerminalForUtf8() {
  SerialDriver& serial = *line_.Driver();
  serial.SerialSend(kUtf8Probe);
  serial.Drain();
  const std::int64_t end = clock_.Tick() + kUtf8ProbeWaitMs;
  std::optional<int> column;
  while (!(column = TakeCursorReport(callerBytes_))) {
    std::int64_t left = end - clock_.Tick();
    if (left <= 0 || callerBytes_.size() >= kUtf8ProbeKeysAtMost) break;
    if (!AwaitCallerByte(static_cast<int>(left))) break;
  }
  serial.SerialSend(kUtf8ProbeErased);
  serial.Drain();
  bool utf8 = column == 2;
  if (utf8) {
    // What the caller typed before the switch arrived as bytes, some of them still in the
    // driver's ring: it is decoded as the rest will be.
    int inRing = SerialRing::kSize;
    while (inRing-- > 0 && ReadCallerByte()) continue;
    callerBytes_ = Cp437FromUtf8(callerBytes_);
  }
  line_.utf8->SetOn(utf8);
}

}  // namespace brimwold
