/*
 * Reads the fixed-size records of the player file into a 1-based table, changes that table in
 * memory and writes it back. LoadPlayers either creates a missing file or passes the bytes read to
 * LadderFromBytes, which drops nameless records. FindCaller and EnrolCaller then supply the entry
 * numbers that ExchangePositions works on. The order of the entries is what counts: the sorts only
 * move records, and SavePlayers turns each entry number into the stored Position. Nothing reaches
 * the disk before SavePlayers, which makes the backup first.
 */
#include "game/ladder.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/base/text_utils.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/file_rewrite.h"

namespace brimwold {
namespace {

constexpr std::size_t kRecordSize = sizeof(PlayerRecord);
constexpr std::int32_t kSysopStartPoints = 2500;

template <std::size_t N>
void UpperField(PascalText<N>& field) {
  field.Set(UpperText(field.Get()));
}

PlayerRecord SysopRecord(const SysopNames& sysop, bool pointsInEffect) {
  PlayerRecord r = ClearedPlayer();
  r.LastName.Set(UpperText(sysop.LastName));
  r.FirstName.Set(UpperText(sysop.FirstName));
  // Joined from the two fields just set, so they must be filled first; the full name then agrees
  // with what they actually hold.
  r.FullName.Set(r.FirstName.Get() + " " + r.LastName.Get());
  r.LastOn.Set("800101");
  r.Position.Set(1);
  r.Points.Set(pointsInEffect ? kSysopStartPoints : 0);
  return r;
}

FileFailure CreatePlayerFile(std::string_view name, const SysopNames& sysop,
                             bool pointsInEffect) {
  PlayerRecord sysopRecord = SysopRecord(sysop, pointsInEffect);
  FileRewrite out;
  if (int err = out.Begin(name); err != 0) return FileFailure::Of(err, name);
  if (out.Write(RecordBytes(sysopRecord).data(), kRecordSize).error != 0) {
    return FileFailure::Of(kRunErrorWrite, name);
  }
  if (int err = out.Commit(); err != 0) return FileFailure::Of(err, name);
  return FileFailure::None();
}

// The bubble sort of the ladder: entry i+1 is moved in front of entry i only when `before` says
// it must come first, so equal keys keep their order.
template <class Before>
void ExchangeSort(Ladder& ladder, Before before) {
  // Each pass carries the entry that belongs last to the end of the range, so the next pass can
  // stop one earlier. Points 100, 300, 200 sorted highest first become 300, 200, 100 in the first
  // pass; the second pass looks at entries 1 and 2 only, swaps nothing and ends the loop. With 0
  // or 1 players the inner loop never runs.
  int n = ladder.PlayerCount;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int i = 1; i <= n - 1; ++i) {
      if (before(ladder.Entry(i + 1), ladder.Entry(i))) {
        std::swap(ladder.Entry(i), ladder.Entry(i + 1));
        swapped = true;
      }
    }
    if (n > 1) --n;
  }
}

// The player file as it stands becomes the backup: a second name for it, as the rewrite that
// follows puts a new file in its place and leaves the old one as it was. A copy where the file
// system gives no second name.
FileFailure CopyToBackup(LayerFiles& files, std::string_view playerFileName,
                         std::string_view backupName) {
  DosFile in;
  // Opened before the backup is touched, so a player file that cannot be read fails under its own
  // name and leaves the earlier backup alone.
  if (FileFailure f = OpenExisting(files, in, playerFileName); f.Failed()) return f;
  if (LinkAsBackup(playerFileName, backupName) == 0) return FileFailure::None();
  FileRewrite backup;
  if (int err = backup.Begin(backupName); err != 0) return FileFailure::Of(err, backupName);
  char block[4096];
  for (;;) {
    // A negative count is a read error and 0 is the end of the file; a short block is still copied
    // in full, as only `got` bytes are written.
    long got = files.Read(in, block, sizeof block);
    if (got < 0) return FileFailure::Of(kRunErrorReadPastEnd, playerFileName);
    if (got == 0) break;
    if (backup.Write(block, static_cast<std::size_t>(got)).error != 0) {
      return FileFailure::Of(kRunErrorWrite, backupName);
    }
  }
  if (int err = backup.Commit(); err != 0) return FileFailure::Of(err, backupName);
  return FileFailure::None();
}

}  // namespace

PlayerRecord ClearedPlayer() {
  PlayerRecord r;
  std::memset(&r, 0, sizeof r);
  r.Sex = ' ';
  return r;
}

Ladder::Ladder() { LadderTable.fill(ClearedPlayer()); }

FileFailure ReadPlayerRecords(LayerFiles& files, DosFile& file, std::string_view name,
                              std::vector<PlayerRecord>& records) {
  records.clear();
  // The size decides how many records are read: a file of three records and a few bytes more gives
  // a count of 3, and the extra bytes are never asked for.
  std::int64_t size = file.Size();
  if (size < 0) return FileFailure::Of(kRunErrorReadPastEnd, name);
  // A part-record at the end is not a record.
  std::size_t count = static_cast<std::size_t>(size) / kRecordSize;
  std::vector<std::uint8_t> data(count * kRecordSize);
  if (files.Read(file, data.data(), data.size()) != static_cast<long>(data.size())) {
    return FileFailure::Of(kRunErrorReadPastEnd, name);
  }
  for (std::size_t at = 0; at < data.size(); at += kRecordSize) {
    records.push_back(RecordFromBytes<PlayerRecord>(std::span(data).subspan(at, kRecordSize)));
  }
  return FileFailure::None();
}

FileFailure ReadPlayerFile(LayerFiles& files, std::string_view name, std::string& bytes) {
  bytes.clear();
  DosFile in;
  if (FileFailure f = OpenExisting(files, in, name); f.Failed()) return f;
  char block[8192];
  for (;;) {
    long got = files.Read(in, block, sizeof block);
    if (got < 0) return FileFailure::Of(kRunErrorReadPastEnd, name);
    bytes.append(block, static_cast<std::size_t>(got));
    // A block that comes back less than full marks the end. A file of exactly 16384 bytes takes
    // three reads, the last one returning 0 and appending nothing.
    if (got < static_cast<long>(sizeof block)) return FileFailure::None();
  }
}

bool LadderFromBytes(std::string_view bytes, Ladder& ladder) {
  ladder = Ladder();
  // A part-record at the end is not a record.
  const std::size_t count = bytes.size() / kRecordSize;
  // The limit is checked before nameless records are dropped, so 401 records are refused even when
  // some of them are empty. The ladder was cleared above and stays empty in that case.
  if (count > static_cast<std::size_t>(kMaxPlayers)) return false;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t at = 0; at < count * kRecordSize; at += kRecordSize) {
    PlayerRecord r = RecordFromBytes<PlayerRecord>(std::span(data + at, kRecordSize));
    // Counting up first gives the 1-based entry number and closes the gaps: if the second of three
    // records has no name, the third becomes entry 2. Its Position field keeps the value from the
    // file.
    if (!r.FullName.Empty()) ladder.Entry(++ladder.PlayerCount) = r;
  }
  return true;
}

PlayerFileLoad LoadPlayers(Ladder& ladder, LayerFiles& files, std::string_view playerFileName,
                           const SysopNames& sysop, bool pointsInEffect) {
  if (!LayerFiles::Exists(playerFileName)) {
    // Only a file that is not there is made anew: recreating one that merely failed to open
    // would throw away every player on it.
    FileFailure f = CreatePlayerFile(playerFileName, sysop, pointsInEffect);
    // The ladder is not filled on this path, even when the file was created; the caller has to
    // load again to get the sysop's entry.
    return {f.Failed() ? PlayerFileStatus::Failed : PlayerFileStatus::Created, f, {}};
  }
  PlayerFileLoad load;
  // The bytes are kept in the result as they were read, before any record is dropped or changed,
  // so they can be compared later with the file on disk.
  if (FileFailure f = ReadPlayerFile(files, playerFileName, load.Bytes); f.Failed()) {
    return {PlayerFileStatus::Failed, f, {}};
  }
  if (!LadderFromBytes(load.Bytes, ladder)) return {PlayerFileStatus::TooManyRecords, {}, {}};
  return load;
}

CallerMatch FindCaller(const Ladder& ladder, std::string_view callerName, const SysopNames& sysop) {
  CallerMatch m;
  // Upper-cased and cut to 30 characters before the comparison below, which is exact; SavePlayers
  // stores its names in upper case too.
  m.CallerName = UpperText(callerName).substr(0, 30);
  if (m.CallerName.empty() || m.CallerName == "SYSOP") {
    m.CallerName = UpperText((sysop.FirstName + " " + sysop.LastName).substr(0, 30));
  }
  for (int i = 1; i <= ladder.PlayerCount; ++i) {
    // The loop does not stop at a match, so with the same name at entries 3 and 9 the caller gets
    // 9. MergeTurn relies on the same choice.
    if (ladder.Entry(i).FullName.Get() == m.CallerName) m.CallerIndex = i;
  }
  m.NewPlayer = m.CallerIndex == 0;
  return m;
}

std::string DeriveLastName(std::string_view callerName) {
  // Names of 0 or 1 characters are returned here, because the unsigned `size() - 2` below would
  // wrap around for them.
  if (callerName.size() < 2) return std::string(callerName);
  // The search starts at the last character but one, so a single blank at the end is passed over:
  // "ANN LEE " gives "LEE ", with its blank, and "ANN LEE" gives "LEE".
  std::size_t blank = callerName.find_last_of(' ', callerName.size() - 2);
  if (blank == std::string_view::npos) return std::string(callerName);
  return std::string(callerName.substr(blank + 1));
}

int EnrolCaller(Ladder& ladder, std::string_view callerName, std::string_view callerFirstName) {
  // Entry numbers run from 1 to kMaxPlayers, so 0 can stand for a full table; the ladder is
  // unchanged then.
  if (ladder.PlayerCount >= kMaxPlayers) return 0;
  int entry = ladder.PlayerCount + 1;
  // Starting from a cleared record gives the newcomer zero points and counts, whatever the table
  // slot held before.
  PlayerRecord r = ClearedPlayer();
  r.LastName.Set(DeriveLastName(callerName));
  r.FirstName.Set(callerFirstName);
  r.FullName.Set(callerName);
  r.Position.Set(entry);
  ladder.Entry(entry) = r;
  ladder.PlayerCount = entry;
  return entry;
}

void SortByPosition(Ladder& ladder) {
  // The comparison is strict, as ExchangeSort needs to leave equal keys in their order. The
  // Position fields themselves are not changed by the sort.
  ExchangeSort(ladder, [](const PlayerRecord& a, const PlayerRecord& b) {
    return a.Position.Get() < b.Position.Get();
  });
}

void SortByPoints(Ladder& ladder) {
  ExchangeSort(ladder, [](const PlayerRecord& a, const PlayerRecord& b) {
    // Players with equal points stay in their present order, so a tie does not cost the upper one
    // his place.
    return a.Points.Get() > b.Points.Get();
  });
}

void ExchangePositions(Ladder& ladder, int callerEntry, int opponentEntry,
                       int nextQuestionNumber) {
  // A copy, not a reference: the opponent's entry is overwritten next and his data is still needed
  // for the lower one. When entry 7 beats entry 4, the winner is written to 4 with Position 4, and
  // the loser goes to 7 with Position 7. The time he was challenged is not counted here.
  PlayerRecord opponent = ladder.Entry(opponentEntry);
  PlayerRecord& up = ladder.Entry(opponentEntry);
  up = ladder.Entry(callerEntry);
  up.Position.Set(opponentEntry);

  PlayerRecord& down = ladder.Entry(callerEntry);
  down = opponent;
  down.Position.Set(callerEntry);
  down.TimesLost.Set(opponent.TimesLost.Get() + 1);
  down.LostOnQuestion.Set(nextQuestionNumber);
}

FileFailure SavePlayers(Ladder& ladder, LayerFiles& files, std::string_view playerFileName,
                        std::string_view backupName) {
  // The backup comes first, and if it fails the player file is not rewritten.
  if (FileFailure f = CopyToBackup(files, playerFileName, backupName); f.Failed()) return f;

  // Written in one piece: the save holds the player file's lock, and every call counts.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(ladder.PlayerCount) * kRecordSize);
  for (int i = 1; i <= ladder.PlayerCount; ++i) {
    // A reference, so the upper-cased names and new positions also stay in the ladder in memory
    // after the save.
    PlayerRecord& r = ladder.Entry(i);
    UpperField(r.LastName);
    UpperField(r.FirstName);
    UpperField(r.FullName);
    // This is where a sort takes lasting effect: a player with Position 5 whom SortByPoints moved
    // to entry 2 is stored with Position 2.
    r.Position.Set(i);
    bytes.append(reinterpret_cast<const char*>(RecordBytes(r).data()), kRecordSize);
  }
  FileRewrite out;
  // Until Commit succeeds the player file keeps its old contents, so the early returns here lose
  // nothing that was on disk.
  if (int err = out.Begin(playerFileName); err != 0) return FileFailure::Of(err, playerFileName);
  if (out.Write(bytes).error != 0) return FileFailure::Of(kRunErrorWrite, playerFileName);
  if (int err = out.Commit(); err != 0) return FileFailure::Of(err, playerFileName);
  return FileFailure::None();
}

}  // namespace brimwold
