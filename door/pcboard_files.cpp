/*
 * Converts between the BBS's files and the structures the door works with. Binary records are read
 * as raw bytes, checked for full length and then turned into their record type; PCBOARD.DAT goes
 * line by line through DatLineReader and TakeDatLine, where the line number alone decides which
 * field is filled. PCBOARD.SYS is written back by replacing the whole file, a user record by
 * overwriting its own 400 bytes. File access runs through LayerFiles, which shows DOS errors
 * locally, while the returned status or bool tells the caller whether to go on.
 */
#include "door/pcboard_files.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/base/descriptor_io.h"
#include "platform/base/text_utils.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/text_file.h"

namespace brimwold {
namespace {

constexpr std::size_t kMaxSystemName = 50;
// Bytes 0 to 8 are four two-character flags and SysopNext; they keep their values when the rest of
// the record is blanked.
constexpr std::size_t kFirstBlankedByte = 9;

ExchangeStatus Failure(ExchangeFault fault, std::string message) {
  return ExchangeStatus{fault, std::move(message)};
}

// Must directly follow the failed open, since the message takes its name from LastName, which the
// next open or create replaces.
ExchangeStatus OpenFailure(const LayerFiles& files) {
  return Failure(ExchangeFault::OpenFailed, CantOpenText(files.LastName()));
}

// Compares the raw bytes, as the integer field may hold text: two blanks would read as the number
// 8224 and "-1" as 12589.
bool Holds(const Int16Le& field, const char* twoChars) {
  return std::memcmp(field.bytes, twoChars, 2) == 0;
}

std::string Cut(std::string text, std::size_t width) {
  if (text.size() > width) text.resize(width);
  return text;
}

// PCBOARD.DAT's lines: LF ends a line and every CR is dropped; at most 255 characters are kept,
// the 256th is dropped and what follows it is the next line; from Ctrl-Z or the end of the file
// on, every line is the single character Ctrl-Z.
class DatLineReader {
 public:
  DatLineReader(LayerFiles& files, DosFile& file) : files_(files), file_(file) {}

  std::string Next() {
    std::string line;
    if (ended_) return std::string(1, kCtrlZ);
    for (;;) {
      int c = NextByte();
      if (c < 0 || c == kCtrlZ) {
        // Text in front of Ctrl-Z or the end is still handed out as a line; the flag makes the
        // next call return the end mark without reading again.
        ended_ = true;
        return line.empty() ? std::string(1, kCtrlZ) : line;
      }
      if (c == '\n') return line;
      if (c == '\r') continue;
      // Reached only by a 256th character that is neither LF nor CR, so a line of exactly 255 ends
      // normally. One of 300 comes out as 255 and 44 characters and counts as two lines, which
      // moves the numbers of those after it.
      if (line.size() == kMaxLineLength) return line;
      line.push_back(static_cast<char>(c));
    }
  }

 private:
  int NextByte() {
    if (pos_ == size_) {
      long n = files_.Read(file_, buffer_.data(), buffer_.size());
      if (n <= 0) return -1;  // the end, or a read error already reported
      size_ = static_cast<std::size_t>(n);
      pos_ = 0;
    }
    // The buffer is unsigned, so bytes from 128 up come out positive and cannot be mistaken for
    // the -1 of the end.
    return buffer_[pos_++];
  }

  LayerFiles& files_;
  DosFile& file_;
  std::array<unsigned char, kPcboardDatBuffer> buffer_{};
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
};

// The lines the door takes a value from; a "#" line where none is taken is a comment.
bool DatLineUsed(int n) {
  switch (n) {
    case 1: case 2: case 5: case 29: case 30: case 41: case 52: case 56: case 57: case 61:
    case 71: case 78: case 81: case 89: case 90: case 91: case 96: case 110: case 111:
    case 112: case 113: case 114: case 116: case 119:
      return true;
    default:
      return n >= 97 && n <= 106;
  }
}

bool DatCommentAllowed(int n) { return !DatLineUsed(n) || n == 1 || n == 113; }

void TakeDatLine(int n, std::string line, PcboardDat& dat, std::string& colourLine110) {
  switch (n) {
    case 1: dat.VersionLine = std::move(line); break;
    case 2: dat.SysopName = std::move(line); break;
    case 5: dat.LocalGraphics = DatFlag(line); break;
    case 29: dat.UsersPath = std::move(line); break;
    case 30: dat.CallerLogPath = std::move(line); break;
    case 41: dat.NodeStatusPath = std::move(line); break;
    case 52: dat.SerialPort = std::move(line); break;
    case 56: dat.OffHookCommand = std::move(line); break;
    case 57: dat.NoCtsWait = DatFlag(line); break;
    case 61: dat.GoOffHookAtEnd = DatFlag(line); break;
    case 71: dat.NoInputFilter = DatFlag(line); break;
    case 78: dat.SysopNextAtEnd = DatFlag(line); break;
    case 81: dat.ExpiryApplies = DatFlag(line); break;
    case 89: dat.KeyboardTimeout = DatNumber(line); break;
    case 90: dat.MultiNode = DatFlag(line); break;
    case 91: dat.NodeText = std::move(line); break;
    case 96: dat.ArchiveExtension = Cut(std::move(line), 4); break;
    case 110: colourLine110 = std::move(line); break;
    case 111: dat.ColourSlot0 = Cut(line + ";" + colourLine110, 8); break;
    case 112: dat.EventActive = DatFlag(line); break;
    case 113: dat.EventTime = Cut(std::move(line), 7); break;
    case 114: dat.MinutesBeforeEvent = DatNumber(line); break;
    case 116: dat.EventKeepsTimeLimit = DatFlag(line); break;
    case 119: dat.PrinterNumber = std::move(line); break;
    default:
      if (n >= 97 && n <= 106) dat.MacroTexts[static_cast<std::size_t>(n - 97)] = std::move(line);
      break;
  }
}

bool UntestedVersion(std::string_view versionLine) {
  // The length is tested first because substr throws when its start lies beyond the end; a short
  // line counts as untested.
  return versionLine.size() < 22 || versionLine.substr(20, 2) != "14";
}

}  // namespace

std::string SystemFileName(std::string_view systemDir, std::string_view name) {
  std::string path(systemDir);
  // An empty directory also gets the backslash, which makes the name one in the root directory.
  if (path.empty() || path.back() != '\\') path.push_back('\\');
  path.append(name);
  return Cut(std::move(path), kMaxSystemName);
}

std::string PlatformFileName(std::string_view name) { return ResolveDosPath(name); }

std::string CantOpenText(std::string_view name) { return "Can't open: " + PlatformFileName(name); }

std::string NotARegularFileText(const DosFile& file, std::string_view name) {
  if (file.IsRegularFile()) return "";
  return CantOpenText(name) + " is " + DescribedType(TypeOfDescriptor(file.Descriptor())) +
         ", not a regular file";
}

// ---- PCBOARD.SYS

PcboardSys InitialPcboardSys() {
  PcboardSys sys;
  // Blanks in UserName and UserRecordNo also make this starting image fail PcboardSysValid until a
  // logon is filled in.
  std::memset(&sys, ' ', sizeof sys);
  sys.Display.Set(true);
  sys.Connect.Set("Local");
  sys.PortSpeed.Set("19200");
  return sys;
}

void SetLocalLogon(PcboardSys& sys, const LocalTime& now) {
  sys.LogonTime.Set(TimeText(now));
  sys.CallerAlarm.Set(true);
  sys.UserRecordNo.Set(1);
  sys.LogonMinute.Set(now.MinuteOfDay());
  sys.MinutesAllowed.Set(120);
  // The zeros are needed on a blank image, where an integer left alone would read as 8224 minutes.
  sys.AddMinutesA.Set(0);
  sys.AddMinutesB.Set(0);
  sys.CreditMinutes.Set(0);
  sys.Conference = 0;
  sys.Graphics = 'N';
}

bool PcboardSysValid(const PcboardSys& sys) {
  // Without the cast, characters from 128 up would be negative where char is signed, and a name
  // beginning with one would be refused.
  if (static_cast<unsigned char>(sys.UserName.chars[0]) <= ' ') return false;
  // A name of nothing but control bytes is no name either: blank, the caller would be the sysop.
  if (NameFromOutside(sys.UserName.Trimmed()).empty()) return false;
  return !Holds(sys.UserRecordNo, "  ") && !Holds(sys.UserRecordNo, "-1");
}

ExchangeStatus ReadPcboardSys(LayerFiles& files, std::string_view name, PcboardSysImage& image) {
  DosFile file;
  if (!files.Open(file, name, OpenMode::Read)) return OpenFailure(files);
  if (std::string refusal = NotARegularFileText(file, name); !refusal.empty()) {
    return Failure(ExchangeFault::ErrorStop, refusal);
  }
  std::uint8_t bytes[sizeof(PcboardSys)];
  long n = files.Read(file, bytes, sizeof bytes);
  // The comparison covers a short file as well as the -1 of a read error.
  if (n != static_cast<long>(sizeof bytes)) {
    return Failure(ExchangeFault::InvalidPcboardSys, std::string(kInvalidPcboardSysText));
  }
  image.Record = RecordFromBytes<PcboardSys>(bytes);
  image.Tail.clear();
  std::uint8_t block[512];
  long got;
  while ((got = files.Read(file, block, sizeof block)) > 0) {
    image.Tail.insert(image.Tail.end(), block, block + got);
  }
  // The image is already filled at this point, so a caller must look at the status before using
  // it.
  if (!PcboardSysValid(image.Record)) {
    return Failure(ExchangeFault::InvalidPcboardSys, std::string(kInvalidPcboardSysText));
  }
  return {};
}

bool WritePcboardSys(LayerFiles& files, std::string_view name, const PcboardSysImage& image,
                     bool blank) {
  auto record = RecordBytes(image.Record);
  std::vector<std::uint8_t> bytes(record.begin(), record.end());
  // Runs before the tail is added, so the blanks stop at byte 127 and the tail is written as it
  // was read.
  if (blank) std::fill(bytes.begin() + kFirstBlankedByte, bytes.end(), ' ');
  bytes.insert(bytes.end(), image.Tail.begin(), image.Tail.end());
  return files.Rewrite(name, bytes.data(), bytes.size());
}

// ---- USERS file

ExchangeStatus ReadUserRecord(LayerFiles& files, std::string_view usersName, int n,
                              UserRecord& record) {
  DosFile file;
  if (!files.Open(file, usersName, OpenMode::ReadWrite)) return OpenFailure(files);
  std::uint8_t bytes[sizeof(UserRecord)];
  // The test for n comes first so that no negative offset is sought. Record 3 starts at byte 800;
  // the 64-bit record size makes the product 64-bit too.
  if (n < 1 || !files.Seek(file, (n - 1) * kUserRecordSize) ||
      files.Read(file, bytes, sizeof bytes) != static_cast<long>(sizeof bytes)) {
    return Failure(ExchangeFault::ErrorStop, std::string(kUserReadErrorText));
  }
  record = RecordFromBytes<UserRecord>(bytes);
  return {};
}

bool WriteUserRecord(LayerFiles& files, std::string_view usersName, int n,
                     const UserRecord& record) {
  DosFile file;
  if (n < 1 || !files.Open(file, usersName, OpenMode::ReadWrite)) return false;
  // A record that is no longer there is not made up: a write past the end would leave a gap of
  // zero bytes in the caller file.
  std::int64_t offset = (n - 1) * kUserRecordSize;
  // Record 3 needs a file of at least 1200 bytes.
  if (file.Size() < offset + kUserRecordSize) return false;
  if (!files.Seek(file, offset)) return false;
  auto bytes = RecordBytes(record);
  return files.Write(file, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
}

int EffectiveSecurityLevel(const UserRecord& user, bool expiryApplies, std::string_view today) {
  std::string expiry = user.ExpiryDate.Get();
  // Text order equals date order for yymmdd: "891231" is before "900101". A caller whose expiry
  // date is today still has the normal level.
  if (expiryApplies && expiry[0] != '0' && std::string_view(expiry) < today) {
    return user.ExpiredLevel;
  }
  return user.SecurityLevel;
}

std::int64_t MbfToK(const MbfReal8& value) {
  const std::uint8_t* b = value.bytes;
  int exponent = b[7];
  // An exponent byte of 0 is how this format stores zero, whatever the other bytes hold.
  if (exponent == 0) return 0;
  // The mantissa as a 56-bit whole number with its hidden leading 1; the value is
  // mantissa x 2^(exponent - 128 - 56), so in k it is mantissa x 2^(exponent - 194).
  std::uint64_t mantissa = static_cast<std::uint64_t>(b[6] | 0x80) << 48;
  for (int i = 5; i >= 0; --i) mantissa |= static_cast<std::uint64_t>(b[i]) << (8 * i);
  int shift = exponent - 194;
  if (shift >= 0) {
    // The mantissa is below 2^56, so a shift by 7 stays below 2^63, while one by 8 would overflow
    // the signed result.
    if (shift > 7) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(mantissa << shift);
  }
  // From here on every mantissa bit would be shifted out. Returning early also keeps the count
  // below 64, beyond which the shift is undefined.
  if (shift <= -56) return 0;
  return static_cast<std::int64_t>(mantissa >> -shift);
}

// ---- PCBOARD.DAT

bool DatFlag(std::string_view line) { return !line.empty() && (line[0] == '-' || line[0] == 'Y'); }

int DatNumber(std::string_view line) {
  // Nine characters hold at most 999999999, which fits a 32-bit long, so the sum below cannot
  // overflow.
  std::string_view s = line.substr(0, std::min<std::size_t>(line.size(), 9));
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  std::size_t digits = i;
  long value = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') value = value * 10 + (s[i++] - '0');
  // Catches an empty line, blanks alone and a sign without digits. After the digits only blanks
  // may follow: " 30 " is 30, "30 min" is 0.
  if (i == digits) return 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i != s.size()) return 0;
  if (negative) value = -value;
  // A number outside 16 bits becomes 0 and is not clamped: "40000" gives 0.
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    return 0;
  }
  return static_cast<int>(value);
}

ExchangeStatus ReadPcboardDat(LayerFiles& files, std::string_view name, PcboardDat& dat) {
  DosFile file;
  if (!files.Open(file, name, OpenMode::Read)) return OpenFailure(files);
  DatLineReader reader(files, file);
  // Cleared only after the open has succeeded, so a failed open leaves the caller's values
  // untouched.
  dat = PcboardDat{};
  std::string colourLine110;
  int n = 0;
  while (n < kPcboardDatLastLine) {
    std::string line = reader.Next();
    // n counts the lines already taken, so the test is for the number this line would get. A
    // skipped comment does not advance it. Past the end the reader returns Ctrl-Z, never "#", so a
    // short file still brings the loop to 150.
    if (!line.empty() && line[0] == '#' && DatCommentAllowed(n + 1)) continue;
    ++n;
    TakeDatLine(n, std::move(line), dat, colourLine110);
  }
  if (UntestedVersion(dat.VersionLine)) files.ShowLocal(kUntestedVersionText);
  return {};
}

int SerialPortNumber(const PcboardDat& dat) {
  // "COM2" gives 2. A missing line is the single Ctrl-Z and falls out here, before the fourth
  // character is looked at.
  if (dat.SerialPort.size() < 4) return 0;
  switch (dat.SerialPort[3]) {
    case '1': return 1;
    case '2': return 2;
    default: return 0;
  }
}

// ---- node-status file

std::optional<std::vector<NodeStatusRecord>> ReadNodeStatus(LayerFiles& files,
                                                            std::string_view name) {
  DosFile file;
  if (!files.Open(file, name, OpenMode::Read)) return std::nullopt;
  std::vector<NodeStatusRecord> records;
  std::uint8_t bytes[sizeof(NodeStatusRecord)];
  // A short record and a read error both end the loop, and the records gathered so far are
  // returned. An empty list therefore means the file did open.
  while (files.Read(file, bytes, sizeof bytes) == static_cast<long>(sizeof bytes)) {
    auto record = RecordFromBytes<NodeStatusRecord>(bytes);
    if (record.NodeNumber.chars[0] != ' ') records.push_back(record);
  }
  return records;
}

std::string_view NodeStatusText(char letter) {
  switch (letter) {
    case ' ': return "No Caller this Node";
    case 'A': return "Available for Chat";
    case 'D': return "Out of Code in Door";
    case 'E': return "Entering a Message";
    case 'G': return "Chatting with Group";
    case 'L': return "Drop to DOS Pending";
    case 'T': return "Transferring a File";
    case 'U': return "Unavailable for Chat";
    // Any letter not listed above, known to the BBS or not, is shown as chatting.
    default: return "Chatting";
  }
}

}  // namespace brimwold
