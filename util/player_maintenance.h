// The user pull-down's six operations on the player file (UtilPlayerFile): list it on the
// screen, print it, delete the players not seen since a date, delete players by name, delete
// the players PCBoard's users index no longer knows, and edit one player.
//
// Deletions and edits go to the work copy "vorn.tmp" first; the player file is then rebuilt
// from it without the free records, positions numbered 1, 2, 3 ... afresh. Every rewrite of the
// player file is whole: the new file replaces the old one only once it is complete, so a
// failure part-way leaves the old file as it was.
//
// The items ask the sysop between reading the player file and rewriting it, so they hold no
// lock on it meanwhile: doors on every node go on saving turns. The new file takes the old
// one's place under the lock, and only when the player file is still what the item read; when
// a game was saved meanwhile nothing is written and the sysop is asked to run the item again.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/records/player_record.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/shared_file_change.h"
#include "util/utility_context.h"
#include "util/utility_files.h"

namespace brimwold {

inline constexpr std::string_view kWorkCopyFile = "vorn.tmp";
inline constexpr std::string_view kDateBackupFile = "vorn.sav";
inline constexpr std::string_view kPcbIndexPrefix = "pcbndx.";

// Said when the player file cannot be opened, or holds no whole record.
inline constexpr std::string_view kNoPlayerFile = "Vorn user file not found";
inline constexpr std::string_view kNoRecords = "Vorn user file has no records";
inline constexpr std::string_view kNoUsersIndex = "Pcboard user index file not found";
// The heading of List users, over the lines of PlayerListLine.
inline constexpr std::string_view kListHeading =
    " User Name                   Last on   Position  Challenged   Lost    Points";

// The menu items, in the order of the user pull-down.
void ListUsers(UtilityContext& utility);
void PrintUserList(UtilityContext& utility);
void DeleteUsers(UtilityContext& utility);
void DeleteUserByName(UtilityContext& utility);
void VerifyUsersFile(UtilityContext& utility);
void EditUserFile(UtilityContext& utility);

// --- the steps the operations share ---------------------------------------------------------

// Opens the player file for reading. When it cannot be opened or holds no whole record, the
// line saying so is written and the pause box shown; false then, and the operation ends.
bool OpenPlayerFile(UtilityContext& utility, DosFile& file);
// The player file read whole into `read` (no lock), with OpenPlayerFile's lines and false when
// it is missing or holds no whole record.
bool ReadPlayerFile(UtilityContext& utility, SharedFileChange& read);
// The player file read and copied record by record to the work copy; false when it could not
// be read.
bool CopyToWork(UtilityContext& utility, SharedFileChange& read);
// The player file written anew from the work copy: free records dropped, positions renumbered;
// with `backUp` "vorn.sav" first. Only while the player file is still what `read` holds, under
// its lock; otherwise the sysop is told, nothing is written, and false.
bool RebuildPlayerFile(UtilityContext& utility, SharedFileChange& read, bool backUp = false);
// Blanks the first player of the work copy whose name, upper-cased, is the name given; false
// when there is none (the work copy is then unchanged).
bool BlankInWork(UtilityFiles& files, std::string_view name);

// --- the file work the items share with the upkeep commands (util/upkeep_commands.h) --------
// A command changes the player file in one go: it holds the lock from its read to its write.

// The whole records of a player file's bytes, in file order; bytes short of a record at the
// end are none.
std::vector<PlayerRecord> PlayerRecordsOf(std::string_view bytes);
// The whole records of the player file as read, in a file of their own, replaced whole: the
// work copy "vorn.tmp", or the backup "vorn.sav" (to undo a deletion, copy it over the player
// file).
void WritePlayerRecords(UtilityFiles& files, const SharedFileChange& read, std::string_view name);

// Which records a rewrite keeps.
using KeepPlayer = std::function<bool(const PlayerRecord&)>;
bool IsPlayer(const PlayerRecord& record);  // a FullName: no free record

// The player file (read.Name()) written anew from the records of `source` that `keep` takes, in
// order, Position numbered on from 1. Just before the new file takes the old one's place
// `mayReplace` is asked (an item's check under the lock that the file is still what it read);
// without one the lock is held since the read. With `backUp`, "vorn.sav" is then made of the
// file as read. False when nothing was written; the lock is let go after the write.
bool RewritePlayerFile(UtilityFiles& files, SharedFileChange& read, std::string_view source,
                       const KeepPlayer& keep, bool backUp,
                       const std::function<bool()>& mayReplace);

// The places (from 0) of the players Delete User by Name blanks for the names typed one after
// another, each the first player of that name not blanked before; -1 for a name without one.
std::vector<int> PlayersToBlank(const std::vector<PlayerRecord>& records,
                                const std::vector<std::string>& names);

enum class IndexAnswer { Known, Unknown, NoIndex };

// PCBoard's users index in `usersDir` as Verify users file reads it, player after player. A
// name that does not begin with a letter has no index (Unknown: the player goes); an index
// that will not open says nothing about the player (NoIndex: the player stays). `missing` is
// told once for each such index file, not once for each of its players.
class UsersIndex {
 public:
  UsersIndex(UtilityFiles& files, std::string usersDir,
             std::function<void(const std::string& file)> missing);
  // `name` upper-cased and cut to 30, as the item looks it up.
  IndexAnswer LookUp(const std::string& name);

 private:
  UtilityFiles& files_;
  std::string usersDir_;
  std::function<void(const std::string&)> missing_;
  std::set<std::string> said_;  // the index files said to be missing
};

// Delete Users' date rule. A LastOn (yymmdd) as a text that sorts by date: its century in front
// (LastOnYear: 80-99 the 1900s, 00-79 the 2000s). A LastOn that does not begin with two digits
// (empty before the first turn, or edited into something else) stays as it is.
std::string LastOnSortKey(std::string_view lastOn);
// The player is purged when last on before the cut-off, YYYYMMDD: the sort keys compared as
// texts, so an empty LastOn is always older.
bool LastOnBefore(std::string_view lastOn, std::string_view cutOff);

// The name as Delete User by Name and Verify users file compare it: upper-cased, cut to 30.
std::string UpperName(const PlayerRecord& record);

// A player's line of List users, the name as given (28 wide); uncut.
std::string PlayerListLine(const PlayerRecord& record, std::string_view name);

// Every digit of the first 128 characters, in order, as one number; 0 when there is none.
std::int32_t DigitsToNumber(std::string_view text);
// LastOn's yymmdd as MM/DD/YY; the places of missing characters are blanks.
std::string LastOnText(const PlayerRecord& record);
// The PCBoard users index that would hold the name: PcbUsersDir + "pcbndx." + its first
// character, cut to 30 characters.
std::string IndexFileName(std::string_view pcbUsersDir, std::string_view fullName);

}  // namespace brimwold
