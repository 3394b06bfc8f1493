// Caller input and the visit guards: keys from the type-ahead, the sysop's input file, the local
// keyboard and the caller's line (escape sequences taken whole); typed lines with their echo;
// the carrier, time-limit and keyboard-inactivity guards that run while the door waits; and the
// question put to the caller's terminal whether it shows UTF-8.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/caller_output.h"
#include "door/layer_part.h"
#include "platform/dos/dos_file.h"

namespace brimwold {

struct InputHooks {
  std::function<void(int scan)> sysopKey;  // an extended key from the local keyboard
  std::function<void(int page)> statusLine;
  std::function<void(char code)> setActivity;
  std::function<void(std::string_view text, bool show)> showAndLog;
  std::function<int()> timeLeft;
};

class CallerInput : private LayerPart {
 public:
  CallerInput(const LayerContext& context, CallerOutput& output);
  CallerInput(const CallerInput&) = delete;
  CallerInput& operator=(const CallerInput&) = delete;

  void SetHooks(InputHooks hooks) { hooks_ = std::move(hooks); }

  int GetKey();
  void InputLine(std::string& text, std::size_t max);
  void Prompt(std::string_view prompt, std::string_view hint);
  void ReadAnswer(int width);
  void PromptLine(std::string_view prompt, std::string_view hint);
  void PromptInput(std::string_view prompt, std::string_view hint);
  void PressEnter();

  void CarrierCheck();
  void TimeLimitCheck();
  void KeyboardExpired();
  bool SerialAlive();

  // Before the first screen: a UTF-8 character and a cursor-position request; a terminal that
  // moved one column shows UTF-8, and the line is switched to it. At most a second's wait.
  void AskTerminalForUtf8();

  // The sysop's input file (Alt-I): its bytes are read as keys until it ends.
  bool OpenInputFile(std::string_view name);
  bool InputFileOpen() const { return inputFile_.IsOpen(); }
  void CloseInputFile() { inputFile_.Close(); }

 private:
  int WaitForKey();
  int TakeTypeAhead();
  std::optional<int> CallerKey();  // nothing when the caller has typed nothing
  bool ReadCallerByte();           // one byte the line has for the caller's keys
  bool AwaitCallerByte(int ms);    // false when none came in time
  std::vector<Waitable*> KeySources();
  void AddTypedChar(std::string& text, std::size_t max, int key);
  void MinutesLeftWarning();
  void ShowAndLog(std::string_view text) {
    if (hooks_.showAndLog) hooks_.showAndLog(text, true);
  }
  int TimeLeft() const { return hooks_.timeLeft ? hooks_.timeLeft() : 0; }
  void StatusLine() {
    if (hooks_.statusLine) hooks_.statusLine(0);
  }
  void SetActivity(char code) {
    if (hooks_.setActivity) hooks_.setActivity(code);
  }

  CallerOutput& output_;
  InputHooks hooks_;

  DosFile inputFile_;
  std::string callerBytes_;     // read from the line, not yet decoded into keys
  std::deque<int> callerKeys_;  // decoded, not yet given
  bool callerCr_ = false;       // the caller's last key was CR
  int lastWarned_ = 99;         // the minutes left at the last warning
  bool inCarrierCheck_ = false;
  bool inTimeLimitCheck_ = false;
};

}  // namespace brimwold
