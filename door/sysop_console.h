// The sysop's view of and hand in the visit: the two status lines on rows 24 and 25, the keys
// the sysop presses on the local keyboard (during output too), chat, the DOS shell, the node
// list, the input file and the printer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/layer_part.h"

namespace brimwold {

struct ConsoleHooks {
  std::function<void(std::string_view text, bool show)> showAndLog;
  std::function<bool(bool atStart)> eventCheck;
  std::function<int()> timeLeft;
};

class SysopConsole : private LayerPart {
 public:
  SysopConsole(const LayerContext& context, CallerOutput& output, CallerInput& input);
  SysopConsole(const SysopConsole&) = delete;
  SysopConsole& operator=(const SysopConsole&) = delete;

  void SetHooks(ConsoleHooks hooks) { hooks_ = std::move(hooks); }

  void StatusSetup();
  void StatusLine(int page);
  void StatusClear();
  void SetActivity(char code);
  void SysopKey(int scan);
  // A key the sysop typed while output flows: an extended key is served, Ctrl-K stops the
  // output, anything else waits in the type-ahead.
  void LocalKeyDuringOutput();
  void LocalLine(std::string_view text);  // on the local screen, with CR LF
  void PrintText(std::string_view text);  // on the sysop's printer, without escape sequences
  // Where the F5 shell comes back to.
  void NoteStartDirectory(std::string directory) { startDir_ = std::move(directory); }

 private:
  void ToggleFlag(FlagText& flag);
  void Chat();
  void DosShell();
  void NodeList();
  void InputFilePrompt();
  void ToggleDebugCapture();
  void StatusText(std::string_view text, std::uint8_t attribute);
  void StatusPadTo(int column);
  void DrawNormalStatus();
  std::string DiagnosticLine();
  void ShowAndLog(std::string_view text, bool show) {
    if (hooks_.showAndLog) hooks_.showAndLog(text, show);
  }

  CallerOutput& output_;
  CallerInput& input_;
  ConsoleHooks hooks_;

  std::string startDir_;
  int statusColumn_ = 1;
  bool inStatusLine_ = false;
};

}  // namespace brimwold
