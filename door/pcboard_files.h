// PCBoard's exchange files as the door reads and writes them: PCBOARD.SYS, the caller's record of
// the USERS file, the settings text PCBOARD.DAT and the node-status file. Failures that end the
// visit come back as an ExchangeStatus; the caller turns them into ErrorStop / OpenFailed or the
// invalid-PCBOARD.SYS stop, these functions never end the program themselves.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/file_access.h"
#include "door/records/pcboard_records.h"
#include "platform/base/clock.h"

namespace brimwold {

enum class ExchangeFault {
  None,
  OpenFailed,         // Message is the ErrorStop text: "Can't open: " and the file name
  ErrorStop,          // Message is the ErrorStop text
  InvalidPcboardSys,  // Message is the local-screen text; the door ends with exit code 0
};

struct ExchangeStatus {
  ExchangeFault Fault = ExchangeFault::None;
  std::string Message;

  bool Ok() const { return Fault == ExchangeFault::None; }
};

inline constexpr std::string_view kInvalidPcboardSysText =
    "User not logged in or Invalid PCBOARD.SYS!";
inline constexpr std::string_view kUserReadErrorText = "Error reading USER record";
inline constexpr std::string_view kUntestedVersionText =
    "Warning: DOOR not tested with this version of PCBoard!";

// A name in the system directory: the folder, a backslash unless it ends with one, the name; cut
// to 50 characters.
std::string SystemFileName(std::string_view systemDir, std::string_view name);

// A file name as the sysop finds it on this system: the path the DOS name stands for.
std::string PlatformFileName(std::string_view name);
// "Can't open: " and that name.
std::string CantOpenText(std::string_view name);
// A drop file must be a regular file: for one that is not (a pipe, a device), the "Can't open:"
// text that says what it is; empty for a regular file.
std::string NotARegularFileText(const DosFile& file, std::string_view name);

// ---- PCBOARD.SYS

// The record as read, and whatever a later version of the BBS put behind its 128 bytes, so that
// writing it back does not cut the file.
struct PcboardSysImage {
  PcboardSys Record;
  std::vector<std::uint8_t> Tail;
};

// The image before anything is read: all blanks, Display on, Connect "Local", PortSpeed "19200".
PcboardSys InitialPcboardSys();
// The made-up logon of a LOCAL visit: logged on now, alarm on, record 1, 120 minutes, no extra
// minutes, conference 0, no graphics.
void SetLocalLogon(PcboardSys& sys, const LocalTime& now);

// UserName begins above the blank and holds more than control bytes, and UserRecordNo does not
// hold "  " or "-1".
bool PcboardSysValid(const PcboardSys& sys);

// Read-only open (OpenFailed), the record read; a record that fails the validity rule, or a
// file too short to hold one, is InvalidPcboardSys.
ExchangeStatus ReadPcboardSys(LayerFiles& files, std::string_view name, PcboardSysImage& image);
// The file made anew with the record, bytes 9 to 127 as blanks when `blank` is set, and the tail
// as read. A failure is reported on the local screen only; false then.
bool WritePcboardSys(LayerFiles& files, std::string_view name, const PcboardSysImage& image,
                     bool blank);

// ---- USERS file

inline constexpr std::int64_t kUserRecordSize = 400;

// Record n (1-based) at (n - 1) x 400, the file opened for reading and writing (OpenFailed); a
// record shorter than 400 bytes, or a number below 1, is the ErrorStop "Error reading USER
// record".
ExchangeStatus ReadUserRecord(LayerFiles& files, std::string_view usersName, int n,
                              UserRecord& record);
// Writes record n in place, touching no other byte. Nothing is written when the file will not
// open or record n does not lie wholly inside it; false then, or when the write fell short.
bool WriteUserRecord(LayerFiles& files, std::string_view usersName, int n,
                     const UserRecord& record);

// The level the status line shows: ExpiredLevel when the expiry rule is on, ExpiryDate does not
// begin with "0" and is before today's yymmdd (as text); otherwise SecurityLevel.
int EffectiveSecurityLevel(const UserRecord& user, bool expiryApplies, std::string_view today);

// The magnitude of an MBF real in whole k (divided by 1024, truncated); values too large for the
// result give its largest value.
std::int64_t MbfToK(const MbfReal8& value);

// ---- PCBOARD.DAT

inline constexpr int kPcboardDatLastLine = 150;
inline constexpr std::size_t kPcboardDatBuffer = 8704;
inline constexpr int kMacroCount = 10;

// The values the door takes from PCBOARD.DAT, by line. A line past Ctrl-Z or the end of the file
// reads as the single character Ctrl-Z: a text then holds "\x1A", a flag is false, a number 0.
struct PcboardDat {
  std::string VersionLine;      // 1
  std::string SysopName;        // 2, "$SYSOP$"
  bool LocalGraphics = false;   // 5, a LOCAL caller has graphics
  std::string UsersPath;        // 29
  std::string CallerLogPath;    // 30, the node text appended on a multi-node board
  std::string NodeStatusPath;   // 41
  std::string SerialPort;       // 52, see SerialPortNumber
  std::string OffHookCommand;   // 56, the modem command of GoOffHook
  bool NoCtsWait = false;       // 57
  bool GoOffHookAtEnd = false;  // 61, after a cut-short visit
  bool NoInputFilter = false;   // 71, typed characters are taken unfiltered
  bool SysopNextAtEnd = false;  // 78, SysopNext becomes 'X' after a cut-short visit
  bool ExpiryApplies = false;   // 81, the expiry date lowers the security level
  int KeyboardTimeout = 0;      // 89, minutes
  bool MultiNode = false;       // 90
  std::string NodeText;         // 91
  std::string ArchiveExtension; // 96, 4 characters, "$SCRATCH$", "$MAIL$"
  std::array<std::string, kMacroCount> MacroTexts;  // 97-106, Shift-F1 to Shift-F10
  std::string ColourSlot0;      // line 111, ";", line 110, first 8 characters
  bool EventActive = false;     // 112
  std::string EventTime;        // 113, 7 characters, hh:mm
  int MinutesBeforeEvent = 0;   // 114, callers must be off this long before the event
  bool EventKeepsTimeLimit = false;  // 116, the time limit is not lowered for the event
  std::string PrinterNumber;    // 119, the printer is "LPT" followed by it
};

// Reads the file once (OpenFailed when it will not open). A version line whose characters 21-22
// are not "14" puts the untested-version warning on the local screen; the reading goes on.
ExchangeStatus ReadPcboardDat(LayerFiles& files, std::string_view name, PcboardDat& dat);

// The value kinds of PCBOARD.DAT lines.
bool DatFlag(std::string_view line);  // first character "-" or "Y"
// The first 9 characters, leading blanks skipped, as a 16-bit whole number; anything that is not
// one (blanks behind the digits aside) gives 0.
int DatNumber(std::string_view line);

// Line 52's 4th character: 1 or 2 for the first or second port, 0 for none ('E' as in NONE, or
// anything else the door has no port for).
int SerialPortNumber(const PcboardDat& dat);

// ---- node-status file

// The records in order until one is short, without those whose node number begins with a blank;
// nullopt when the file will not open.
std::optional<std::vector<NodeStatusRecord>> ReadNodeStatus(LayerFiles& files,
                                                            std::string_view name);
// The node list's text for a status letter: "No Caller this Node", "Available for Chat", ...
std::string_view NodeStatusText(char letter);

}  // namespace brimwold
