// The ladder: the player file held in memory as LadderTable, entry i being position i, and the
// operations that load it, find or enrol the caller, reorder it and write it back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/file_access.h"
#include "game/game_files.h"
#include "game/records/player_record.h"
#include "platform/base/text_utils.h"

namespace brimwold {

inline constexpr int kMaxPlayers = 400;
inline constexpr std::string_view kPlayerBackupName = "vorn.bup";
// Shown (then PressEnter, VisitOver) when the player file or the table has no more room.
inline constexpr std::array<std::string_view, 2> kLadderFullLines = {
    "Notify the SYSOP that the user file has reached its max", "Thank you !!"};

struct Ladder {
  std::array<PlayerRecord, kMaxPlayers> LadderTable;  // entry i lives at LadderTable[i - 1]
  int PlayerCount = 0;

  Ladder();  // all entries cleared: names empty, numbers 0, Sex blank

  PlayerRecord& Entry(int i) { return LadderTable[static_cast<std::size_t>(i - 1)]; }
  const PlayerRecord& Entry(int i) const { return LadderTable[static_cast<std::size_t>(i - 1)]; }
};

PlayerRecord ClearedPlayer();

// A name of the player file as the door shows it and writes it for others (the screens, the
// bulletins, the log): a control byte stored by an older door is a "?" there, while the file
// keeps it until the sysop mends the name.
template <std::size_t N>
std::string ShownName(const PascalText<N>& name) {
  return ControlBytesShown(name.Get());
}

// Every whole record of an open player file, in file order (empty ones included).
FileFailure ReadPlayerRecords(LayerFiles& files, DosFile& file, std::string_view name,
                              std::vector<PlayerRecord>& records);

// The whole player file as it stands; a file that is not there, or will not open, fails.
FileFailure ReadPlayerFile(LayerFiles& files, std::string_view name, std::string& bytes);

// The ladder of a player file's bytes: its whole records with a FullName, in file order. False,
// with the ladder empty, for more than 400 records.
bool LadderFromBytes(std::string_view bytes, Ladder& ladder);

// The sysop's names from the settings: the stand-in for an empty or "SYSOP" caller name and the
// first record of a new player file.
struct SysopNames {
  std::string FirstName;
  std::string LastName;
};

enum class PlayerFileStatus {
  Loaded,          // the table holds the file's players
  Created,         // the file was missing and now holds the sysop alone: load again
  TooManyRecords,  // more than 400 records: show kLadderFullLines and end the visit unsaved
  Failed,          // an open or read error: the fatal-error path
};

struct PlayerFileLoad {
  PlayerFileStatus Status = PlayerFileStatus::Loaded;
  FileFailure Failure;
  std::string Bytes;  // when Loaded: the file as it was read, byte for byte
};

// Fills the ladder from the player file; records with an empty FullName are dropped, the rest
// taken whole in file order. A missing file is created with the sysop's record (2500 points when
// points are in effect); a file that exists but will not open is a failure, never recreated.
PlayerFileLoad LoadPlayers(Ladder& ladder, LayerFiles& files, std::string_view playerFileName,
                           const SysopNames& sysop, bool pointsInEffect);

struct CallerMatch {
  std::string CallerName;  // normalised; the name used for the rest of the visit
  int CallerIndex = 0;     // the highest matching entry, 0 when none
  bool NewPlayer = false;
};

CallerMatch FindCaller(const Ladder& ladder, std::string_view callerName, const SysopNames& sysop);

// The last word of the name (a blank at its very end does not count as a separator).
std::string DeriveLastName(std::string_view callerName);

// Appends the caller at the bottom and returns the new entry; 0 when the table is full (the
// door then shows kLadderFullLines and ends the visit without saving).
int EnrolCaller(Ladder& ladder, std::string_view callerName, std::string_view callerFirstName);

// Exchange sorts that never move a player past another with an equal key.
void SortByPosition(Ladder& ladder);
void SortByPoints(Ladder& ladder);  // highest points first

// After a won challenge: the caller takes the opponent's entry with all his data, the opponent
// moves down to the caller's old entry, one more loss, and the question he lost on.
void ExchangePositions(Ladder& ladder, int callerEntry, int opponentEntry,
                       int nextQuestionNumber);

// Copies the player file as it stands to the backup, then rewrites it from entries
// 1..PlayerCount (names upper-cased, Position = entry). Both files are replaced whole, so a
// failing write leaves the previous file in place.
FileFailure SavePlayers(Ladder& ladder, LayerFiles& files, std::string_view playerFileName,
                        std::string_view backupName = kPlayerBackupName);

}  // namespace brimwold
