#include "fix/player_fix.h"

#include <filesystem>
#include <istream>
#include <ostream>
#include <string>

#include "platform/console/line_input.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_rewrite.h"
#include "platform/dos/shared_file_change.h"

namespace brimwold {
namespace {

constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";

RunTimeError Fault(int number) { return RunTimeError{number, 0}; }

bool AtEnd(const DosFile& file) { return file.Position() >= file.Size(); }

template <class Sink>
std::optional<RunTimeError> WriteBytes(Sink& sink, const void* data, std::size_t size) {
  DosFile::Transfer t = sink.Write(data, size);
  if (t.error != 0 || t.count != size) return Fault(kRunErrorWrite);
  return std::nullopt;
}

// Record by record, as long as the source has more, after an unconditional first read: a source
// without one whole record stops on that read (run-time error 100). Bytes behind the last whole
// record are no record; the door passes them over, so they are copied as they are.
template <class Sink>
std::optional<RunTimeError> CopyRecords(DosFile& source, Sink& sink, bool clear) {
  bool first = true;
  do {
    PlayerRecord record;
    DosFile::Transfer t = source.Read(&record, sizeof record);
    if (t.error != 0 || (first && t.count != sizeof record)) return Fault(kRunErrorReadPastEnd);
    if (t.count != sizeof record) return WriteBytes(sink, &record, t.count);
    if (clear) ClearStanding(record);
    if (auto fault = WriteBytes(sink, &record, sizeof record)) return fault;
    first = false;
  } while (!AtEnd(source));
  return std::nullopt;
}

// The backup would be made over the player file itself when the sysop names the backup.
bool IsTheBackup(const DosFile& playerFile) {
  std::error_code ec;
  return std::filesystem::equivalent(playerFile.Path(), ResolveDosPath(kFixBackupFile), ec);
}

std::optional<RunTimeError> MakeBackup(DosFile& playerFile) {
  DosFile backup;
  if (int err = backup.Create(kFixBackupFile); err != 0) return Fault(err);
  return CopyRecords(playerFile, backup, false);
}

std::optional<RunTimeError> RewriteCleared(std::string_view name) {
  DosFile backup;
  if (int err = backup.Open(kFixBackupFile, OpenMode::ReadWrite); err != 0) return Fault(err);
  // The new file takes the old one's place only once it is complete.
  FileRewrite rewrite;
  if (int err = rewrite.Begin(name); err != 0) return Fault(err);
  if (auto fault = CopyRecords(backup, rewrite, true)) return fault;
  if (int err = rewrite.Commit(); err != 0) return Fault(err);
  return std::nullopt;
}


}  // namespace

void ClearStanding(PlayerRecord& record) {
  record.LastOn.SetLength(0);
  record.Position.Set(0);
  record.TimesChallenged.Set(0);
  record.TimesLost.Set(0);
  record.LostOnQuestion.Set(0);
  record.Points.Set(0);
}

FixResult FixPlayerFile(std::string_view name, Clock& clock) {
  FixResult result;
  DosFile playerFile;
  if (playerFile.Open(name, OpenMode::ReadWrite) != 0) {
    result.notFound = true;
    return result;
  }
  // Creating the backup would empty the very file it is to copy.
  if (IsTheBackup(playerFile)) return FixResult{false, false, Fault(kDosAccessDenied)};
  playerFile.Close();
  // A change made in one go: the lock is held from the read to the write, so no door's save
  // falls in between and is cleared away unseen. A door holds it for a moment only.
  SharedFileChange change(name, clock);
  if (int err = change.Lock(); err != 0) {
    if (err == kDosLockViolation) {
      result.inUse = true;
    } else if (err == kDosFileNotFound) {
      result.notFound = true;  // gone since it was opened
    } else {
      result.fault = Fault(err);
    }
    return result;
  }
  // Opened again under the lock: the file a door put in place just before is the one cleared.
  if (playerFile.Open(name, OpenMode::ReadWrite) != 0) {
    result.notFound = true;
    return result;
  }
  if (auto fault = MakeBackup(playerFile)) return FixResult{false, false, fault};
  playerFile.Close();
  return FixResult{false, false, RewriteCleared(name)};
}

std::optional<RunTimeError> RunPlayerFix(std::istream& in, std::ostream& out, Clock& clock) {
  out << kClearScreen << kFixPrompt << '\n' << std::flush;
  // The name of a file on the Linux file system, as typed.
  std::string name = LineInput(in, false).ReadName();
  if (name.empty()) name = kFixDefaultFile;
  FixResult result = FixPlayerFile(name, clock);
  if (result.notFound) out << kFixNotFound << '\n' << std::flush;
  if (result.inUse) out << kFixInUse << '\n' << std::flush;
  return result.fault;
}

}  // namespace brimwold
