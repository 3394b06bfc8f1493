/*
 * Turns a door's command-line parameter into a picture of the caller in PCBoard's own records.
 * ChooseDropFile settles path and kind, ReadDropFile loads the text, and ParseDropFile splits it
 * into numbered lines that a reader for each format copies into a DropFileCaller. Those readers
 * share a DropLines, which keeps the first fault while reading runs on, so the outcome is judged
 * once at the end. FillCallerPicture then needs a caller that was parsed without fault, since the
 * number ranges it relies on are set by the readers.
 */
#include "door/drop_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/base/text_utils.h"
#include "platform/dos/text_file.h"

namespace brimwold {
namespace {

constexpr std::size_t kMaxDropFile = 64 * 1024;  // far beyond any drop file: a wrong file stops
constexpr int kDefaultPageLength = 23;

// One table serves two uses: KindByName matches names against it and ChooseDropFile walks it in
// order, so moving a row changes which file wins in a folder that holds several.
struct NamedKind {
  const char* Name;
  DropFileKind Kind;
};
// In the order a folder's files are taken.
constexpr std::array<NamedKind, 3> kDropFileNames = {{
    {"PCBOARD.SYS", DropFileKind::PcboardSys},
    {"DOOR32.SYS", DropFileKind::Door32Sys},
    {"DOOR.SYS", DropFileKind::DoorSys},
}};

std::size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

// `text` begins with `prefix`, letter case aside.
bool StartsCaseless(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<DropFileKind> KindByName(std::string_view path) {
  std::size_t slash = LastSeparator(path);
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const NamedKind& known : kDropFileNames) {
    // Equal length plus a matching prefix makes this a whole-name comparison: "door.sys" matches
    // DOOR.SYS, while "DOOR.SYS.BAK" does not.
    if (name.size() == std::strlen(known.Name) && StartsCaseless(name, known.Name)) return known.Kind;
  }
  return std::nullopt;
}

std::string FolderOf(std::string_view path) {
  std::size_t slash = LastSeparator(path);
  if (slash == std::string_view::npos) return ".";
  return std::string(path.substr(0, slash));  // "" for a file in the root: the join adds it
}

bool FirstLineIsAPort(const std::string& path) {
  DosFile file;
  // A file that can't be opened counts as having no port line, so ChooseDropFile takes it for a
  // DOOR32.SYS and the open in ReadDropFile reports the trouble.
  if (file.Open(path, OpenMode::Read) != 0) return false;
  char start[3];
  DosFile::Transfer got = file.Read(start, sizeof start);
  // Only the bytes that arrived are compared, so a file shorter than three bytes simply fails to
  // match.
  return StartsCaseless(std::string_view(start, got.count), "COM");
}

// Lines end at LF, a CR before it is dropped; Ctrl-Z ends the file.
std::vector<std::string> SplitLines(std::string text) {
  if (std::size_t eof = text.find(kCtrlZ); eof != std::string::npos) text.resize(eof);
  std::vector<std::string> lines;
  std::size_t from = 0;
  // Blank lines are kept because fields are found by line number: "a\r\n\r\nb" gives "a", "" and
  // "b". A final LF adds no extra line, as the loop ends once `from` reaches the end of the text.
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    from = end + 1;
  }
  return lines;
}

std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

// The numbered lines of one drop file, read as the door takes them.
class DropLines {
 public:
  DropLines(std::vector<std::string> lines, std::string fileName)
      : lines_(std::move(lines)), fileName_(std::move(fileName)) {}

  // A missing line reads as empty.
  std::string Text(int n) const {
    return n >= 1 && n <= static_cast<int>(lines_.size()) ? Trim(lines_[n - 1]) : "";
  }
  // A name or place the door shows and stores: nothing in it may steer a terminal.
  std::string Name(int n) const { return NameFromOutside(Text(n)); }
  // The first of two lines that holds a name.
  std::string Name(int n, int otherwise) const {
    // The test comes after the filtering in Name(n), so a line made up of control bytes also falls
    // through to the second one.
    std::string name = Name(n);
    return name.empty() ? Name(otherwise) : name;
  }

  // An empty line gives `empty`; a line that is not a whole number is a fault, noted once.
  long Number(int n, const char* what, long empty = 0) {
    std::string text = Text(n);
    if (text.empty()) return empty;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // A lone sign is a fault, and so is anything over nine characters, sign included. That limit
    // keeps std::stol within a 32-bit long, so it can't throw: "-12" gives -12, "1234567890" is
    // refused.
    if (i == text.size() || text.find_first_not_of("0123456789", i) != std::string::npos ||
        text.size() > 9) {
      Fault(n, what);
      return empty;
    }
    return std::stol(text);
  }

  void Fault(int n, const char* what) {
    // Later faults are dropped, so the message names the first bad line met and not one that
    // follows from it.
    if (!fault_.empty()) return;
    fault_ = "Bad line " + std::to_string(n) + " (" + what + ") in " + fileName_;
  }
  void Fault(std::string text) {
    if (fault_.empty()) fault_ = std::move(text);
  }
  const std::string& Failure() const { return fault_; }
  const std::string& FileName() const { return fileName_; }

 private:
  std::vector<std::string> lines_;
  std::string fileName_;
  std::string fault_;
};

int Clamp(long value, long low, long high) {
  return static_cast<int>(std::clamp(value, low, high));
}

void ReadDoor32(DropLines& lines, DropFileCaller& caller) {
  long type = lines.Number(1, "line type", -1);
  // An empty or unreadable line comes back as -1 and fails here too; if Number has already noted
  // the fault, this second call changes nothing.
  if (type < 0 || type > 2) lines.Fault(1, "line type");
  caller.Local = type == 0;
  if (type == 1 || type == 2) {
    long handle = lines.Number(2, "line handle", -1);
    if (handle < 0) lines.Fault(2, "line handle");
    // Handle is set only for types 1 and 2, so a local caller leaves it without a value. A faulty
    // -1 is stored as 0, which is harmless only while callers heed the returned status.
    caller.Handle = Clamp(handle, 0, 1 << 20);
  }
  // Called for its check alone: the result is dropped and the speed is kept as text. An empty line
  // passes, and FillCallerPicture later writes "0" for it.
  lines.Number(3, "connect speed");
  caller.Speed = lines.Text(3);
  caller.RecordNo = Clamp(lines.Number(5, "record number", 1), 1, 32767);
  caller.Name = lines.Name(6, 7);
  caller.SecurityLevel = Clamp(lines.Number(8, "security level"), 0, 255);
  caller.MinutesLeft = Clamp(lines.Number(9, "minutes left"), -32768, 32767);
  caller.Graphics = lines.Number(10, "emulation") >= 1 ? 'Y' : 'N';
  caller.Node = Clamp(lines.Number(11, "node number"), 0, 32767);
}

void ReadDoorSys(DropLines& lines, DropFileCaller& caller) {
  std::string port = lines.Text(1);
  if (!port.empty() && port.back() == ':') port.pop_back();
  // The length test must come first, as it guards port[3]. With the colon already removed, "COM1:"
  // and "com1" both pass, while "COM3:" is a fault.
  if (port.size() != 4 || !StartsCaseless(port, "COM") || port[3] < '0' ||
      port[3] > '2') {
    lines.Fault(1, "port");
  } else {
    caller.Local = port[3] == '0';
    // Port counts from zero: "COM2" gives 1, "COM1" gives 0, and a local "COM0" also leaves 0.
    caller.Port = port[3] == '2' ? 1 : 0;
  }
  lines.Number(2, "connect speed");
  caller.Speed = lines.Text(2);
  caller.Node = Clamp(lines.Number(4, "node number"), 0, 32767);
  caller.Name = lines.Name(10, 36);
  caller.City = lines.Name(11);
  caller.SecurityLevel = Clamp(lines.Number(15, "security level"), 0, 255);
  caller.TimesOn = Clamp(lines.Number(16, "times on"), 0, 32767);
  caller.MinutesLeft = Clamp(lines.Number(19, "minutes left"), -32768, 32767);
  std::string graphics = lines.Text(20);
  UpperCase(graphics);
  caller.Graphics = graphics == "GR" || graphics == "RIP" ? 'Y' : graphics == "7E" ? '7' : 'N';
  // An empty line gives -1, which keeps the default page length later on, whereas a written 0 is
  // passed through as 0.
  caller.PageLength = Clamp(lines.Number(21, "page length", -1), -1, 255);
  caller.RecordNo = Clamp(lines.Number(26, "record number", 1), 1, 32767);
  caller.SysopName = lines.Name(35);
}

}  // namespace

DropFileChoice ChooseDropFile(std::string_view parameter, const std::string& systemDir) {
  std::string path(parameter);
  std::optional<DropFileKind> named = KindByName(path);
  // A known name is accepted without looking at the disk, so a missing DOOR.SYS is reported as
  // such and not searched for as a folder.
  if (named || DosFile::Exists(path)) {
    DropFileKind kind = named ? *named
                        : FirstLineIsAPort(path) ? DropFileKind::DoorSys
                                                 : DropFileKind::Door32Sys;
    return {kind, path, FolderOf(path)};
  }
  for (const NamedKind& known : kDropFileNames) {
    std::string file = SystemFileName(systemDir, known.Name);
    if (DosFile::Exists(file)) return {known.Kind, file, systemDir};
  }
  return {DropFileKind::PcboardSys, SystemFileName(systemDir, "PCBOARD.SYS"), systemDir};
}

ExchangeStatus ReadDropFile(LayerFiles& files, const DropFileChoice& choice,
                            DropFileCaller& caller) {
  DosFile file;
  if (!files.Open(file, choice.Path, OpenMode::Read)) {
    return {ExchangeFault::OpenFailed, CantOpenText(files.LastName())};
  }
  // Checked before the first read, and `caller` is still untouched if it returns here.
  if (std::string refusal = NotARegularFileText(file, choice.Path); !refusal.empty()) {
    return {ExchangeFault::ErrorStop, refusal};
  }
  std::string text;
  char block[4096];
  long got;
  // The size is tested before each read, so the text may pass the limit by less than one block.
  // What was read up to then is still parsed.
  while (text.size() < kMaxDropFile && (got = files.Read(file, block, sizeof block)) > 0) {
    text.append(block, static_cast<std::size_t>(got));
  }
  return ParseDropFile(choice.Kind, std::move(text), PlatformFileName(choice.Path), caller);
}

ExchangeStatus ParseDropFile(DropFileKind kind, std::string text, const std::string& fileName,
                             DropFileCaller& caller) {
  DropLines lines(SplitLines(std::move(text)), fileName);
  // Clears what an earlier parse left, such as a Handle or City this file doesn't give. After a
  // failure the caller may be partly filled.
  caller = DropFileCaller{};
  // Every kind but DoorSys goes to the DOOR32.SYS reader, PcboardSys included, so callers must
  // sort that kind out beforehand.
  if (kind == DropFileKind::DoorSys) {
    ReadDoorSys(lines, caller);
  } else {
    ReadDoor32(lines, caller);
  }
  // Comes after the readers so that a bad line, if there is one, is the fault reported.
  if (caller.Name.empty()) lines.Fault("No caller name in " + lines.FileName());
  if (!lines.Failure().empty()) return {ExchangeFault::ErrorStop, lines.Failure()};
  return {};
}

PcboardDat DefaultPcboardDat() {
  PcboardDat dat;
  dat.SerialPort = "COM1";
  dat.ColourSlot0 = "0";
  dat.PrinterNumber = "1";
  return dat;
}

UserRecord DefaultUserRecord() {
  UserRecord user;
  // Must come before the Set calls, which write over it; fields not named below stay all zero
  // bytes.
  std::memset(&user, 0, sizeof user);
  user.City.Set("");
  user.Password.Set("");
  user.PhoneA.Set("");
  user.PhoneB.Set("");
  user.DateLastOn.Set("");
  user.TimeLastOn.Set("");
  user.Comment1.Set("");
  user.Comment2.Set("");
  user.ExpiryDate.Set("000000");
  user.PageLength = kDefaultPageLength;
  return user;
}

void FillCallerPicture(const DropFileCaller& caller, const LocalTime& now, PcboardSys& sys,
                       UserRecord& user, PcboardDat& dat) {
  sys = InitialPcboardSys();
  sys.Printer.Set(false);
  sys.PageBell.Set(false);
  sys.CallerAlarm.Set(true);
  sys.SysopNext = ' ';
  sys.SpeedFlag.Set(false);
  sys.Graphics = caller.Graphics;
  std::string connect = caller.Local ? "Local" : caller.Speed.empty() ? "0" : caller.Speed;
  sys.Connect.Set(connect);
  sys.PortSpeed.Set(connect);
  sys.UserRecordNo.Set(caller.RecordNo);
  std::string name = caller.Name;
  UpperCase(name);
  sys.UserName.Set(name);
  // With no space in the name, find gives npos and the whole name is used: "Jane Doe" gives
  // "JANE", "Jane" also gives "JANE".
  sys.PcbFirstName.Set(name.substr(0, name.find(' ')));
  sys.LogonMinute.Set(now.MinuteOfDay());
  sys.LogonTime.Set(TimeText(now));
  sys.AddMinutesA.Set(0);
  sys.AddMinutesB.Set(0);
  sys.CreditMinutes.Set(0);
  sys.MinutesAllowed.Set(caller.MinutesLeft);
  sys.MinutesLeft.Set(caller.MinutesLeft);
  sys.Conference = 0;
  sys.Language.Set("");

  user = DefaultUserRecord();
  user.City.Set(caller.City);
  // The cast loses nothing, because both readers clamp the level to 0 to 255.
  user.SecurityLevel = static_cast<std::uint8_t>(caller.SecurityLevel);
  user.TimesOn.Set(caller.TimesOn);
  if (caller.PageLength >= 0) user.PageLength = static_cast<std::uint8_t>(caller.PageLength);

  dat = DefaultPcboardDat();
  // Only DOOR.SYS sets Port, so a DOOR32.SYS caller who isn't local is shown on COM1 whatever its
  // handle.
  dat.SerialPort = caller.Local ? "NONE" : caller.Port == 1 ? "COM2" : "COM1";
  dat.SysopName = caller.SysopName;
  if (caller.Node > 0) {
    dat.MultiNode = true;
    dat.NodeText = IntToText(caller.Node);
  }
}

}  // namespace brimwold
