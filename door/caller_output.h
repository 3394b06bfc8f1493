// Caller output: every character the caller sees goes through DisplayText, which sends it to the
// line, the debug capture, the printer and the sysop's screen; colours, the "More:" pause, display
// files with their $-codes, and the short waits that keep the line served. It draws the sysop's
// screen while output flows. What it needs of the rest of the layer (the guards, the sysop's
// keys, an answer at "More:") it asks through its hooks; without them it is plain output, as the
// configuration program uses it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "door/layer_part.h"
#include "platform/base/clock.h"
#include "platform/dos/dos_file.h"

namespace brimwold {

struct OutputHooks {
  std::function<void()> serveSysop;  // the sysop's keys, looked at every few ms while output flows
  std::function<void()> carrierCheck;
  std::function<void()> timeLimitCheck;
  std::function<int()> timeLeft;
  // A prompt and its answer in InputText, as at "More:" and its file-flag question.
  std::function<void(std::string_view prompt, std::string_view hint)> promptLine;
  std::function<void(std::string_view prompt, std::string_view hint)> promptInput;
  std::function<void(int page)> statusLine;
  std::function<void(std::string_view text)> print;  // the printer echo
  // Whether the sysop's screen shows caller output (F9); without the hook it always does.
  std::function<bool()> localDisplay;
};

class CallerOutput : private LayerPart {
 public:
  explicit CallerOutput(const LayerContext& context);
  CallerOutput(const CallerOutput&) = delete;
  CallerOutput& operator=(const CallerOutput&) = delete;

  void SetHooks(OutputHooks hooks) { hooks_ = std::move(hooks); }

  // The colour table "Tslcolor": a title line, then the codes of slots 1 to 8.
  bool LoadColours(std::string_view name);

  void DisplayText(std::string_view text);
  void DisplayChar(char ch) { DisplayText(std::string_view(&ch, 1)); }
  void Bell() { DisplayChar('\a'); }
  void Spaces(int n);
  void NewLine();
  void DisplayLine(std::string_view text);
  std::string Colour(int slot);
  void ColourText(int slot, std::string_view text);
  void ColourReset();
  void ClearScreen();
  void ClearToEol();
  void GotoXY(int x, int y);
  void EraseLine(int n);
  bool MorePrompt();  // true: stop
  void DisplayFile(std::string_view name) { DisplayFileMode(name, 1); }
  void DisplayFileMode(std::string_view name, int mode);
  void AbortOutput();
  void ClearLocalScreen() { screen_.Clear(); }  // the sysop's screen alone

  // Waits that keep the line served: what waits to be sent goes on going out. The BBS taking
  // the node down (SIGTERM, SIGHUP) cuts a delay short.
  void Delay(int ms);
  void Idle();

  // The debug capture DEBUG.OUT (DEBUGn.OUT on a multi-node board) of what the caller is sent.
  void OpenDebugCapture();
  void CloseDebugCapture() { debugCapture_.Close(); }
  bool DebugCaptureOpen() const { return debugCapture_.IsOpen(); }
  void PauseDebugCapture(bool paused) { debugCapturePaused_ = paused; }

  // The sysop's screen while output waits for the line: drawn when due, and how long the next
  // wait may last for that (negative: no limit, nothing new to show).
  void DrawLocalWhenDue();
  int MsToNextDraw();

  std::array<std::string, 9> ColourTable;
  // What the caller flagged at "More:" for a download.
  const std::string& FlaggedFiles() const { return flaggedFiles_; }

 private:
  void SendOut(std::string_view text);
  void LocalEcho(std::string_view text);
  void ServeSysopDuringOutput();
  void DrawLocal();
  void FlushFileLine(std::string& line, int mode, bool lineEnd);
  void ReplaceDollarCodes(std::string& line);
  void FileFlagDialog(std::string rest);
  bool LocalDisplay() const { return !hooks_.localDisplay || hooks_.localDisplay(); }
  int TimeLeft() const { return hooks_.timeLeft ? hooks_.timeLeft() : 0; }

  OutputHooks hooks_;

  std::string lastColour_ = "none";
  std::string flaggedFiles_;
  DosFile debugCapture_;
  bool debugCapturePaused_ = false;
  Interval localKeyLook_;
  Interval localDraw_;
  Interval lineCarrierLook_;
  std::uint64_t drawnGeneration_ = 0;  // of the screen model at the last drawing
  std::size_t fileClearMatched_ = 0;   // how much of a screen clear the last file piece ended in
};

}  // namespace brimwold
