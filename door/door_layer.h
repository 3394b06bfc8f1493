// The door interface layer: everything between the game and the outside world. DoorLayer is the
// face the game calls, with the operation names the game knows, and it is the visit's shared
// state (LayerState: VisitOver, CallerName, ...). Behind it the layer's parts each own their
// workings: caller output, caller input with the guards, the sysop's console, and the session
// with the BBS (start-up, shutdown, the exchange files). It is built over the program's devices,
// so a test can run a whole visit in-process over stand-ins.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/caller_input.h"
#include "door/caller_line.h"
#include "door/caller_output.h"
#include "door/door_devices.h"
#include "door/door_session.h"
#include "door/drop_files.h"
#include "door/file_access.h"
#include "door/layer_part.h"
#include "door/layer_state.h"
#include "door/serial_driver.h"
#include "door/sysop_console.h"
#include "platform/base/clock.h"
#include "platform/console/local_screen.h"

namespace brimwold {

class DoorLayer : public LayerState {
 public:
  explicit DoorLayer(DoorDevices devices);
  DoorLayer(const DoorLayer&) = delete;
  DoorLayer& operator=(const DoorLayer&) = delete;

  // --- start-up and shutdown -------------------------------------------------------------
  void Initialise(const std::vector<std::string>& parameters) { session_.Initialise(parameters); }
  bool LoadColours(std::string_view name) { return output_.LoadColours(name); }
  bool DoorStart() { return session_.DoorStart(); }
  [[noreturn]] void DoorEnd() { session_.DoorEnd(); }
  [[noreturn]] void FatalError(std::string_view text) { session_.FatalError(text); }
  [[noreturn]] void ErrorStop(std::string_view text) { session_.ErrorStop(text); }
  [[noreturn]] void OpenFailed() { session_.OpenFailed(); }
  [[noreturn]] void RunTimeErrorStop(int number, std::uint32_t address) {
    session_.RunTimeErrorStop(number, address);
  }
  void LogLine(std::string_view text) { session_.LogLine(text); }
  // A line for the board's log on standard error, of a failure the visit goes on past.
  void ReportLine(std::string_view text) {
    if (devices_.errorLine) devices_.errorLine(text);
  }
  std::string Environment(const std::string& name) const { return devices_.Environment(name); }
  void ShowAndLog(std::string_view text, bool show) { session_.ShowAndLog(text, show); }
  int TimeLeft() { return session_.TimeLeft(); }
  int MinutesOn() { return session_.MinutesOn(); }
  bool EventCheck(bool atStart) { return session_.EventCheck(atStart); }

  // --- caller output ---------------------------------------------------------------------
  void DisplayText(std::string_view text) { output_.DisplayText(text); }
  void DisplayChar(char ch) { output_.DisplayChar(ch); }
  void Bell() { output_.Bell(); }
  void Spaces(int n) { output_.Spaces(n); }
  void NewLine() { output_.NewLine(); }
  void DisplayLine(std::string_view text) { output_.DisplayLine(text); }
  std::string Colour(int slot) { return output_.Colour(slot); }
  void ColourText(int slot, std::string_view text) { output_.ColourText(slot, text); }
  void ColourReset() { output_.ColourReset(); }
  void ClearScreen() { output_.ClearScreen(); }
  void ClearToEol() { output_.ClearToEol(); }
  void GotoXY(int x, int y) { output_.GotoXY(x, y); }
  void EraseLine(int n) { output_.EraseLine(n); }
  bool MorePrompt() { return output_.MorePrompt(); }  // true: stop
  void DisplayFile(std::string_view name) { output_.DisplayFile(name); }
  void DisplayFileMode(std::string_view name, int mode) { output_.DisplayFileMode(name, mode); }
  void AbortOutput() { output_.AbortOutput(); }

  // --- caller input and guards -------------------------------------------------------------
  int GetKey() { return input_.GetKey(); }
  void InputLine(std::string& text, std::size_t max) { input_.InputLine(text, max); }
  void Prompt(std::string_view prompt, std::string_view hint) { input_.Prompt(prompt, hint); }
  void ReadAnswer(int width) { input_.ReadAnswer(width); }
  void PromptLine(std::string_view prompt, std::string_view hint) {
    input_.PromptLine(prompt, hint);
  }
  void PromptInput(std::string_view prompt, std::string_view hint) {
    input_.PromptInput(prompt, hint);
  }
  void PressEnter() { input_.PressEnter(); }
  void CarrierCheck() { input_.CarrierCheck(); }
  void TimeLimitCheck() { input_.TimeLimitCheck(); }
  void KeyboardExpired() { input_.KeyboardExpired(); }

  // --- sysop console -----------------------------------------------------------------------
  void StatusSetup() { console_.StatusSetup(); }
  void StatusLine(int page) { console_.StatusLine(page); }
  void StatusClear() { console_.StatusClear(); }
  void SetActivity(char code) { console_.SetActivity(code); }
  void SysopKey(int scan) { console_.SysopKey(scan); }
  bool KeyWaiting() { return devices_.keyboard->KeyWaiting(); }
  int ReadKey() { return devices_.keyboard->ReadKey(); }
  void LocalGotoXY(int x, int y) { Screen().GotoXY(x, y); }
  int LocalColumn() const { return devices_.screen->Column(); }
  int LocalRow() const { return devices_.screen->Row(); }
  void ClearLocalScreen() { Screen().Clear(); }
  void LocalClearToEol() { Screen().ClearToEol(); }
  void LocalScroll() { Screen().Scroll(); }
  void LocalText(std::string_view text) { Screen().Write(text); }  // the local-screen device
  void LocalLine(std::string_view text) { console_.LocalLine(text); }  // text, CR LF
  void Delay(int ms) { output_.Delay(ms); }
  void Idle() { output_.Idle(); }
  void PrintText(std::string_view text) { console_.PrintText(text); }

  // --- what the program and the tests look at ----------------------------------------------
  const std::array<std::string, 9>& ColourTable() const { return output_.ColourTable; }
  const std::string& FlaggedFiles() const { return output_.FlaggedFiles(); }
  bool DebugCaptureOpen() const { return output_.DebugCaptureOpen(); }
  std::string SystemFile(std::string_view name) const { return session_.SystemFile(name); }
  LayerFiles& Files() { return files_; }
  LocalScreen& Screen() { return *devices_.screen; }
  Clock& TheClock() { return *devices_.clock; }
  SerialDriver* Serial() { return line_.Driver(); }  // nullptr before DoorStart and locally
  const DropFileChoice& DropFile() const { return session_.DropFile(); }

 private:
  DoorDevices devices_;
  LayerFiles files_;
  CallerLine line_;
  LayerContext context_;
  CallerOutput output_;
  CallerInput input_;
  SysopConsole console_;
  DoorSession session_;
};

}  // namespace brimwold
