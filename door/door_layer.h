// The door interface layer: everything between the game and the outside world. One DoorLayer
// holds the visit's state (the caller, PCBoard's records, the guards, the colour table, the
// sysop's console) and offers the operations the game calls. It is built over the program's
// devices, so a test can run a whole visit in-process over stand-ins.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/drop_files.h"
#include "door/file_access.h"
#include "door/pcboard_files.h"
#include "door/records/pcboard_records.h"
#include "door/serial_driver.h"
#include "platform/base/clock.h"
#include "platform/console/keyboard.h"
#include "platform/console/local_screen.h"
#include "platform/dos/dos_file.h"
#include "platform/line/serial_line.h"

namespace brimwold {

class Utf8Line;

inline constexpr const char* kVersionText = "3.0 of 06-02-89";
inline constexpr int kCarrierLost = 227;
inline constexpr int kNoKey = 255;
inline constexpr std::int16_t kLinesStopped = 2000;
// Where counting line ends stops: above it only an abort (2000) takes the count, so a caller who
// is never paused gets a file of any length whole. Non-stop (-30000) is not counted at all.
inline constexpr std::int16_t kLinesCountedAtMost = 1000;
inline constexpr std::int16_t kNonStop = -30000;

// How the program ends: DoorEnd and FatalError finish their work and then unwind to the
// program's main with the exit code, so every file, descriptor and terminal mode is released
// on the way out.
struct DoorExit {
  int code;
};

// What the layer runs on. The program's main passes the real ones; tests pass stand-ins.
struct DoorDevices {
  Clock* clock = nullptr;
  LocalScreen* screen = nullptr;
  Keyboard* keyboard = nullptr;
  // Opens the caller's line of this name (a device, "stdio" or "fd:N"); nullptr when it fails,
  // with `reason` saying why (a text that begins with the name), or left empty.
  std::function<std::unique_ptr<SerialLine>(const std::string& name, std::string& reason)>
      openLine;
  // Takes a line for standard error: why the door did not start, for the BBS's log.
  std::function<void(std::string_view)> errorLine;
  // The environment (TSLDEBUG, COMSPEC, ...): empty when a variable is not set.
  std::function<std::string(const std::string&)> environment;
  // Set by SIGTERM / SIGHUP: the BBS took the node down; treated as a lost carrier.
  const volatile int* hangupSignal = nullptr;
  // Prints a text on printer "LPT" + number (the sysop's printer); false when it cannot.
  std::function<bool(const std::string& device, std::string_view text)> print;
  // Runs the sysop's DOS shell with the terminal in its normal mode.
  std::function<void(const std::string& program)> runShell;
};

class DoorLayer {
 public:
  explicit DoorLayer(DoorDevices devices);
  ~DoorLayer();
  DoorLayer(const DoorLayer&) = delete;
  DoorLayer& operator=(const DoorLayer&) = delete;

  // --- start-up and shutdown -------------------------------------------------------------
  // The layer's initialisation: the command-line parameters (without the program name).
  void Initialise(const std::vector<std::string>& parameters);
  bool LoadColours(std::string_view name);
  bool DoorStart();
  [[noreturn]] void DoorEnd();
  [[noreturn]] void FatalError(std::string_view text);
  [[noreturn]] void ErrorStop(std::string_view text);
  [[noreturn]] void OpenFailed();
  void LogLine(std::string_view text);
  void ShowAndLog(std::string_view text, bool show);
  int TimeLeft();
  int MinutesOn();
  bool EventCheck(bool atStart);
  // Turns a run-time error (a fatal signal or an exception) into the fatal-error path.
  [[noreturn]] void RunTimeErrorStop(int number, std::uint32_t address);

  // --- caller output ---------------------------------------------------------------------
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

  // --- caller input and guards -------------------------------------------------------------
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

  // --- sysop console -----------------------------------------------------------------------
  void StatusSetup();
  void StatusLine(int page);
  void StatusClear();
  void SetActivity(char code);
  void SysopKey(int scan);
  bool KeyWaiting();
  int ReadKey();
  void LocalGotoXY(int x, int y) { screen_.GotoXY(x, y); }
  int LocalColumn() const { return screen_.Column(); }
  int LocalRow() const { return screen_.Row(); }
  void ClearLocalScreen() { screen_.Clear(); }
  void LocalClearToEol() { screen_.ClearToEol(); }
  void LocalScroll() { screen_.Scroll(); }
  void LocalText(std::string_view text) { screen_.Write(text); }  // the local-screen device
  void LocalLine(std::string_view text);                          // text, CR LF
  void Delay(int ms);
  void Idle();
  void PrintText(std::string_view text);

  // --- state the game reads --------------------------------------------------------------
  bool VisitOver = false;
  bool GraphicsMode = false;
  bool LocalCaller = true;
  std::string CallerName;
  std::string CallerFirstName;
  std::string ConnectSpeed;
  int KeyboardTimeout = 0;
  std::int16_t LineCount = 0;
  std::string InputText;
  std::string DoorName;

  // --- state of the layer (read by tests and by the sysop's console) ----------------------
  std::string ConfigFileName;
  std::string SystemDir;
  char RunMode = '-';
  bool NoPaging = false;
  bool LocalMode = false;
  PcboardSys Pcb{};
  UserRecord User{};
  PcboardDat Dat{};
  std::array<std::string, 9> ColourTable;
  std::string LastColour = "none";
  std::string TypeAhead;
  bool LastKeyRemote = false;
  int LastWarned = 99;
  bool StatusShown = false;
  char ActivityCode = '0';
  bool ChatActive = false;
  bool PrinterEcho = false;
  std::string FlaggedFiles;
  int Port = -1;

  // The system-directory names and the debug capture's state.
  bool DebugCaptureOpen() const { return debugCapture_.IsOpen(); }
  std::string SystemFile(std::string_view name) const;  // the join rule
  LayerFiles& Files() { return files_; }
  LocalScreen& Screen() { return screen_; }
  Clock& TheClock() { return clock_; }
  SerialDriver* Serial() { return serial_.get(); }  // nullptr before DoorStart and locally
  const DropFileChoice& DropFile() const { return dropFile_; }

 private:
  // start-up and shutdown
  void ReadExchangeFiles();
  void ReadDropFileCaller();
  void TakeCallerFromPcb();
  void ReadDriverLine();
  void SetUpLocalMode();
  bool SettingOn(const std::string& name) const;
  std::string LineSetting(int port) const;
  void OpenDebugCapture();
  void CloseDebugCapture();
  void SignOff();
  void DropCarrier();
  void GoOffHook();
  void HandOverEvent();
  bool CopyEventFile(const std::string& source, const std::string& target);
  int MinutesToEvent();
  int NowMinute();
  [[noreturn]] void ExitInvalidPcboardSys();
  [[noreturn]] void Exit(int code);

  // caller output
  void SendOut(std::string_view text);
  void LocalEcho(std::string_view text);
  void ServeSysopDuringOutput();
  void DrawLocalWhenDue();
  void DrawLocal();
  int MsToNextDraw();
  void FlushFileLine(std::string& line, int mode, bool lineEnd);
  void ReplaceDollarCodes(std::string& line);
  void FileFlagDialog(std::string rest);

  // caller input
  std::optional<int> CallerKey();  // nothing when the caller has typed nothing
  bool ReadCallerByte();           // one byte the line has for the caller's keys
  bool AwaitCallerByte(int ms);    // false when none came in time
  bool CallerUtf8() const;
  void AddTypedChar(std::string& text, std::size_t max, int key);
  void MinutesLeftWarning();
  void LocalKeyDuringOutput();
  int WaitForKey();
  int TakeTypeAhead();
  std::vector<Waitable*> KeySources();
  bool HangupSignalled() const;
  bool DriverEchoes() const { return serial_ && serial_->EchoesLocally(); }
  void OpenSerial();
  bool StartSerial(DriverKind kind, std::string& refusal);
  std::unique_ptr<SerialLine> OpenCallerLine(std::string& refusal);
  void ProbeUtf8();
  bool SerialAlive();

  // sysop console
  void ToggleFlag(FlagText& flag);
  void Chat();
  void DosShell();
  void NodeList();
  void InputFilePrompt();
  void ToggleDebugCapture();
  void StatusText(std::string_view text, std::uint8_t attribute);
  void DrawNormalStatus();
  std::string DiagnosticLine();
  void ReadDat();
  void ApplyDat();
  void CheckExchange(const ExchangeStatus& status);
  void ReadUser(int recordNo);
  void StatusPadTo(int column);

  Clock& clock_;
  LocalScreen& screen_;
  Keyboard& keyboard_;
  DoorDevices devices_;
  LayerFiles files_;
  std::unique_ptr<RehookedWaitable> keysDuringOutput_;  // the local keyboard in the driver's waits
  std::unique_ptr<SerialLine> line_;
  std::unique_ptr<SerialDriver> serial_;
  Utf8Line* utf8Line_ = nullptr;  // within line_, when the caller may be on a UTF-8 terminal
  bool probeUtf8_ = false;        // ask the caller's terminal before the first screen
  std::string callerBytes_;       // read from the line, not yet decoded into keys
  std::deque<int> callerKeys_;    // decoded, not yet given
  bool callerCr_ = false;         // the caller's last key was CR

  std::vector<std::string> parameters_;
  DropFileChoice dropFile_;
  std::optional<int> dropFileHandle_;  // the line DOOR32.SYS hands over
  bool usersRead_ = false;             // the USERS record is written back only when read
  bool lineModesKept_ = false;         // the fatal path gives the line's modes back at the end
  bool lineTakesNothing_ = false;      // output waited the keyboard time-out: the caller is gone
  std::string pcboardSysPath_;
  std::string doorBatPath_;
  std::string callerLogPath_;
  std::string startDir_;
  std::string comspec_;
  std::vector<std::uint8_t> pcbTail_;  // what a later BBS wrote behind the 128 bytes
  DosFile debugCapture_;
  DosFile inputFile_;
  bool started_ = false;
  bool signedOff_ = false;
  bool eventRan_ = false;
  bool eventMessageShown_ = false;
  std::int64_t lastEventTick_ = 0;
  bool inCarrierCheck_ = false;
  bool inTimeLimitCheck_ = false;
  bool inStatusLine_ = false;
  bool ending_ = false;
  bool debugCapturePaused_ = false;
  bool lineCarrierChecked_ = false;
  std::int64_t lastLineCarrierTick_ = 0;
  bool localKeyLooked_ = false;
  std::int64_t lastLocalKeyTick_ = 0;
  std::int64_t lastDrawTick_ = 0;
  std::size_t fileClearMatched_ = 0;  // how much of a screen clear the last file piece ended in
  std::uint64_t drawnGeneration_ = 0;  // of the screen model at that drawing
  int statusColumn_ = 1;
  std::string driverLine_ = "NONE";  // the configuration file's first line
};

}  // namespace brimwold
