// The drop files boards of today leave for a door: which one the command line names, DOOR32.SYS
// and DOOR.SYS as read, and the picture of the caller (PCBOARD.SYS image, USERS record,
// PCBOARD.DAT lines) they give the door in place of PCBoard's own files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/file_access.h"
#include "door/pcboard_files.h"
#include "door/records/pcboard_records.h"
#include "platform/base/clock.h"

namespace brimwold {

enum class DropFileKind { PcboardSys, Door32Sys, DoorSys };

struct DropFileChoice {
  DropFileKind Kind = DropFileKind::PcboardSys;
  std::string Path;       // the drop file
  std::string SystemDir;  // the folder of the other exchange files
};

// The second parameter names a folder or a drop file. A folder's PCBOARD.SYS is taken, else its
// DOOR32.SYS, else its DOOR.SYS; with none of them its PCBOARD.SYS is the file that is missing.
// A file is known by its name (any case); a file of another name is a DOOR.SYS when its first
// line begins with "COM", else a DOOR32.SYS. A missing file of one of the three names is that
// drop file, missing. `systemDir` is the parameter as the layer keeps it (cut, drive root).
DropFileChoice ChooseDropFile(std::string_view parameter, const std::string& systemDir);

// What DOOR32.SYS or DOOR.SYS says about the caller and the line.
struct DropFileCaller {
  bool Local = false;          // DOOR32.SYS line type 0, DOOR.SYS "COM0:"
  int Port = 0;                // 0 or 1: DOOR.SYS "COM1:" / "COM2:"
  std::optional<int> Handle;   // DOOR32.SYS line types 1 and 2: the inherited descriptor
  std::string Speed;           // bits per second as written
  std::string Name;            // the real name, else the handle
  std::string City;
  int SecurityLevel = 0;
  int TimesOn = 0;
  int MinutesLeft = 0;
  char Graphics = 'N';         // 'Y' ANSI and better, '7' seven bits, 'N' plain
  int PageLength = -1;         // -1: the file gives none
  int RecordNo = 1;
  int Node = 0;                // 0: the file names none
  std::string SysopName;
};

// Reads the drop file; one that is not a regular file (a pipe, a device) is an ErrorStop that
// says what it is, and its text is taken as ParseDropFile says.
ExchangeStatus ReadDropFile(LayerFiles& files, const DropFileChoice& choice,
                            DropFileCaller& caller);
// The text of a drop file of this kind, named `fileName` in messages. A line the door takes a
// number from that holds no number, an unknown line type or port, or no name at all is an
// ErrorStop naming the file and the line. The names and the city are taken without control
// bytes (a name of nothing else is no name); the real name stands back for the alias only when
// nothing of it is left.
ExchangeStatus ParseDropFile(DropFileKind kind, std::string text, const std::string& fileName,
                             DropFileCaller& caller);

// The PCBOARD.DAT values a board without that file stands for: no caller log, no events, a
// single node on the first port, the board's default colour.
PcboardDat DefaultPcboardDat();
// The caller's record where no USERS file is read: blank texts, no expiry, page length 23.
UserRecord DefaultUserRecord();

// The picture a PCBoard-compatible board would have left for this caller, logged on `now`.
void FillCallerPicture(const DropFileCaller& caller, const LocalTime& now, PcboardSys& sys,
                       UserRecord& user, PcboardDat& dat);

}  // namespace brimwold
