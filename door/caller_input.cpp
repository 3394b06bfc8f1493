// Caller input and the visit guards: keys from the type-ahead, the sysop's input file, the
// local keyboard and the line; typed lines with their echo; the carrier, time-limit and
// keyboard-inactivity guards that run while the door waits.
#include "door/door_layer.h"
#include "platform/base/text_utils.h"
#include "platform/console/key_decoder.h"
#include "platform/line/utf8_line.h"

namespace brimwold {

namespace {

constexpr char kBs = 8;
constexpr int kWaitClockLimit = 9999;
// The rest of an escape sequence split between two network packets arrives within this time;
// an ESC with nothing behind it by then is the Esc key.
constexpr int kEscapeSequenceWaitMs = 250;

const char kEraseChar[] = {kBs, ' ', kBs};
// A refused key is only a bell: the DOS console printed CAN as a glyph that BS and a space then
// rubbed out again, but today's terminals print nothing for it, and the same bytes would rub out
// the caller's last character while the door keeps it.
const char kLineFull[] = {'\a'};
const char kControlTyped[] = {'\a'};

template <std::size_t N>
std::string_view Bytes(const char (&bytes)[N]) {
  return std::string_view(bytes, N);
}

// Codes dropped from typed text unless PCBOARD.DAT says to take every character.
bool FilteredCode(int c) {
  return (c >= 0 && c <= 7) || (c >= 10 && c <= 12) || (c >= 14 && c <= 26) || c == 30 ||
         (c >= 128 && c <= 168) || (c >= 224 && c <= 246) || (c >= 251 && c <= 254);
}

}  // namespace

std::vector<Waitable*> DoorLayer::KeySources() {
  std::vector<Waitable*> sources;
  if (Waitable* keys = keyboard_.KeyWaiter()) sources.push_back(keys);
  if (!LocalCaller && serial_) serial_->AddWaiters(sources);
  return sources;
}

int DoorLayer::GetKey() {
  if (!TypeAhead.empty()) return TakeTypeAhead();
  if (inputFile_.IsOpen()) {
    char ch;
    DosFile::Transfer got = inputFile_.Read(&ch, 1);
    if (got.count == 1) {
      LastKeyRemote = false;
      return static_cast<unsigned char>(ch);
    }
    inputFile_.Close();
  }
  char activityAtEntry = ActivityCode;
  int key = WaitForKey();
  if (ActivityCode != activityAtEntry) SetActivity(activityAtEntry);
  return key;
}

// Type-ahead holds the sysop's keys (typed during output, macros), so the chat's Esc typed
// while the caller's text was shown still ends the chat.
int DoorLayer::TakeTypeAhead() {
  LastKeyRemote = false;
  int key = static_cast<unsigned char>(TypeAhead.front());
  TypeAhead.erase(0, 1);
  return key;
}

int DoorLayer::WaitForKey() {
  if (serial_) {
    serial_->Drain();
    serial_->SetPauseChar(kNoPauseChar);
  }
  int start = clock_.Now().SecondOfDay();
  int lastElapsed = -1;
  for (;;) {
    TimeLimitCheck();
    if (HangupSignalled()) CarrierCheck();
    if (VisitOver) return kCarrierLost;
    // Filled while waiting: an output abort's Enter, a macro, a key typed during a redraw.
    if (!TypeAhead.empty()) return TakeTypeAhead();
    if (keyboard_.KeyWaiting()) {
      LastKeyRemote = false;
      int key = keyboard_.ReadKey();
      if (key == 0) {
        SysopKey(keyboard_.ReadKey());
        return kNoKey;
      }
      if (key == kNoPcCharacter) return '?';  // typed on the sysop's terminal, no PC form
      return key == kCarrierLost ? kNoKey : key;
    }
    if (!LocalCaller && serial_) {
      LastKeyRemote = true;
      if (!SerialAlive()) {
        CarrierCheck();
        if (!SerialAlive() || VisitOver) return kCarrierLost;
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
    if (KeyboardTimeout > 0 && elapsed / 60 >= KeyboardTimeout) {
      KeyboardExpired();
      return kCarrierLost;
    }
    int mark = elapsed % 60;
    if (mark == 2 || mark == 30 || mark == 55 || mark == 58) {
      StatusLine(0);
      if (elapsed >= 55) {
        if (ChatActive) {
          start = now.SecondOfDay();
          lastElapsed = 0;
        } else {
          SetActivity('0');
          Bell();
        }
      }
    }
  }
}

// The caller's terminal sends its cursor and editing keys as escape sequences; they are taken
// whole and never typed. The door's line has no cursor inside it, so Left and Delete erase the
// last character as Backspace does, and the other keys are none. An LF behind a CR is the same
// Enter; an LF alone (a client that ends its lines so) is Enter too.
std::optional<int> DoorLayer::CallerKey() {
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

bool DoorLayer::ReadCallerByte() {
  while (serial_->SerialReady()) {
    int byte = serial_->SerialRead();
    if (byte == kCarrierLost) continue;  // never a key: it is the carrier-lost code
    if (DriverEchoes()) serial_->EraseInputEcho(static_cast<std::uint8_t>(byte));
    callerBytes_.push_back(static_cast<char>(byte));
    return true;
  }
  return false;
}

bool DoorLayer::AwaitCallerByte(int ms) {
  const std::int64_t end = clock_.Tick() + ms;
  for (;;) {
    if (ReadCallerByte()) return true;
    std::int64_t left = end - clock_.Tick();
    if (left <= 0 || !SerialAlive()) return false;
    std::vector<Waitable*> sources;
    serial_->AddWaiters(sources);
    clock_.Wait(static_cast<int>(left), sources);
  }
}

void DoorLayer::InputLine(std::string& text, std::size_t max) {
  ColourReset();
  if (LineCount > kLinesCountedAtMost) TypeAhead.clear();  // output was aborted
  LineCount = 1;
  DisplayText(text);
  int key;
  do {
    key = GetKey();
    switch (key) {
      case 8:
      case 127:
        if (!text.empty()) {
          text.pop_back();
          DisplayText(Bytes(kEraseChar));
        }
        break;
      case 9:
        do {
          AddTypedChar(text, max, ' ');
        } while (text.size() % 8 != 0 && text.size() < max);
        break;
      case 10:
      case 13:
      case kNoKey:
        break;
      case 11:
        AbortOutput();
        break;
      case 27:
        for (std::size_t i = text.size(); i > 0; --i) DisplayText(Bytes(kEraseChar));
        text.clear();
        break;
      case kCarrierLost:
        CarrierCheck();
        text = std::string(1, static_cast<char>(kCarrierLost));
        return;
      default:
        if (key < 32) {
          DisplayText(Bytes(kControlTyped));
        } else {
          AddTypedChar(text, max, key);
        }
    }
  } while (key != '\r' && !VisitOver);
  MinutesLeftWarning();
}

void DoorLayer::AddTypedChar(std::string& text, std::size_t max, int key) {
  // What a UTF-8 line delivers from 128 up is a character the caller typed (its noise does not
  // decode), so accented letters are kept whatever the board's filter says.
  if (!Dat.NoInputFilter && !CallerUtf8() && FilteredCode(key)) return;
  if (text.size() >= max) {
    DisplayText(Bytes(kLineFull));
    return;
  }
  if (screen_.Column() >= 80) NewLine();
  text.push_back(static_cast<char>(key));
  DisplayChar(static_cast<char>(key));
}

void DoorLayer::MinutesLeftWarning() {
  int m = TimeLeft();
  if (m == LastWarned || RunMode != '-') return;
  LastWarned = m;
  if (m >= 5) return;
  NewLine();
  ColourText(1, "Warning: Automatic disconnect in (");
  ColourText(2, IntToText(m));
  ColourText(1, ") minute");
  DisplayLine(m == 1 ? "!" : "s!");
  Bell();
}

void DoorLayer::Prompt(std::string_view prompt, std::string_view hint) {
  ColourText(3, prompt);
  DisplayText(" ");
  ColourText(2, hint);
}

void DoorLayer::ReadAnswer(int width) {
  InputText.clear();
  InputLine(InputText, 255);
  UpperCase(InputText);
  if (width <= 0) {
    NewLine();
  } else {
    EraseLine(width + static_cast<int>(InputText.size()));
  }
  if (InputText.size() >= 3) {
    std::string_view tail = std::string_view(InputText).substr(InputText.size() - 3);
    if (tail == " NS" || tail == ";NS") {
      InputText.resize(InputText.size() - 3);
      LineCount = kNonStop;
    }
  }
}

void DoorLayer::PromptLine(std::string_view prompt, std::string_view hint) {
  bool printerEcho = PrinterEcho;
  bool captureWasOpen = debugCapture_.IsOpen();
  PrinterEcho = false;
  if (captureWasOpen) debugCapturePaused_ = true;
  Prompt(prompt, hint);
  ReadAnswer(static_cast<int>(prompt.size() + hint.size()) + 12);
  LineCount = 1;
  PrinterEcho = printerEcho;
  debugCapturePaused_ = false;
}

void DoorLayer::PromptInput(std::string_view prompt, std::string_view hint) {
  do {
    Prompt(prompt, hint);
    ReadAnswer(0);
  } while (LineCount >= kLinesStopped && !VisitOver);
}

void DoorLayer::PressEnter() {
  NewLine();
  PromptLine("Press (Enter) to continue:", "");
  InputText.clear();
}

void DoorLayer::CarrierCheck() {
  if (inCarrierCheck_ || VisitOver || signedOff_) return;
  // A local caller has no line to lose, but the BBS taking the node down or the sysop's
  // terminal closing ends the visit all the same.
  if (LocalCaller && !HangupSignalled()) return;
  // A remote caller's line not open yet (or one that would not open): nothing was lost, the
  // fatal path says what failed.
  if (!LocalCaller && !serial_) return;
  inCarrierCheck_ = true;
  if (!SerialAlive()) {
    // A drop shorter than two seconds is line noise, not a hang-up.
    if (!HangupSignalled() && !lineTakesNothing_) Delay(2000);
    if (!SerialAlive()) {
      if (RunMode == '-' || RunMode == 'N') {
        NewLine();
        ShowAndLog("Carrier Lost ...", true);
      }
      VisitOver = true;
    }
  }
  inCarrierCheck_ = false;
}

void DoorLayer::TimeLimitCheck() {
  if (inTimeLimitCheck_) return;
  inTimeLimitCheck_ = true;
  if ((RunMode == '-' || RunMode == 'N') && !ChatActive && !VisitOver && TimeLeft() <= 0) {
    VisitOver = true;
    NewLine();
    ShowAndLog("Time Limit Exceeded!", true);
  }
  inTimeLimitCheck_ = false;
}

void DoorLayer::KeyboardExpired() {
  NewLine();
  ShowAndLog("Keyboard Time Expired!", true);
  VisitOver = true;
}

bool DoorLayer::CallerUtf8() const { return utf8Line_ != nullptr && utf8Line_->On(); }

bool DoorLayer::SerialAlive() {
  return serial_ && !lineTakesNothing_ && serial_->CarrierPresent() && !HangupSignalled();
}

bool DoorLayer::HangupSignalled() const {
  return devices_.hangupSignal != nullptr && *devices_.hangupSignal != 0;
}

}  // namespace brimwold
