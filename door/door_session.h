// The door's session with the BBS, at both ends of a visit: the command line, the exchange files
// read at the start (PCBoard's, or a drop file of today's boards) and written back at the end,
// the caller's line opened, the cut-short end (sign-off, booking the time, the scheduled event,
// hanging up), the time accounting, the logs and the fatal-error path.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/drop_files.h"
#include "door/layer_part.h"
#include "door/pcboard_files.h"
#include "door/sysop_console.h"

namespace brimwold {

class DoorSession : private LayerPart {
 public:
  DoorSession(const LayerContext& context, CallerOutput& output, CallerInput& input,
              SysopConsole& console);
  DoorSession(const DoorSession&) = delete;
  DoorSession& operator=(const DoorSession&) = delete;

  // The command-line parameters (without the program name).
  void Initialise(const std::vector<std::string>& parameters);
  bool DoorStart();
  [[noreturn]] void DoorEnd();
  [[noreturn]] void FatalError(std::string_view text);
  [[noreturn]] void ErrorStop(std::string_view text);
  [[noreturn]] void OpenFailed();
  // Turns a run-time error (a fatal signal or an exception) into the fatal-error path.
  [[noreturn]] void RunTimeErrorStop(int number, std::uint32_t address);

  void LogLine(std::string_view text);  // to the caller log (and the printer log)
  void ShowAndLog(std::string_view text, bool show);
  int TimeLeft();
  int MinutesOn();
  bool EventCheck(bool atStart);

  std::string SystemFile(std::string_view name) const;  // the join rule
  const DropFileChoice& DropFile() const { return dropFile_; }

 private:
  void ReadExchangeFiles();
  void ReadDropFileCaller();
  void TakeCallerFromPcb();
  void ReadDriverLine();
  void SetUpLocalMode();
  void ReadDat();
  void ApplyDat();
  void ReadUser(int recordNo);
  void CheckExchange(const ExchangeStatus& status);
  [[noreturn]] void ExitInvalidPcboardSys();
  bool SettingOn(const std::string& name) const;
  std::string LineSetting(int port) const;

  void OpenSerial();
  // `refusal` names the line that would not open, and why where that is known.
  bool StartSerial(DriverKind kind, std::string& refusal);
  std::unique_ptr<SerialLine> OpenCallerLine(std::string& refusal);

  void SignOff();
  void DropCarrier();
  void GoOffHook();
  void HandOverEvent();
  bool CopyEventFile(const std::string& source, const std::string& target);
  int MinutesToEvent();
  int NowMinute();
  [[noreturn]] void Exit(int code);

  CallerOutput& output_;
  CallerInput& input_;
  SysopConsole& console_;

  std::vector<std::string> parameters_;
  DropFileChoice dropFile_;
  std::optional<int> dropFileHandle_;  // the line DOOR32.SYS hands over
  bool usersRead_ = false;             // the USERS record is written back only when read
  std::string pcboardSysPath_;
  std::string doorBatPath_;
  std::string callerLogPath_;
  std::vector<std::uint8_t> pcbTail_;  // what a later BBS wrote behind the 128 bytes
  bool eventRan_ = false;
  bool eventMessageShown_ = false;
  std::int64_t lastEventTick_ = 0;
  bool ending_ = false;
  std::string driverLine_ = "NONE";  // the configuration file's first line
};

}  // namespace brimwold
