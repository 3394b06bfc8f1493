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
#include <string>
#include <string_view>

#include "game/records/player_record.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/shared_file_change.h"
#include "util/utility_context.h"

namespace brimwold {

inline constexpr std::string_view kWorkCopyFile = "vorn.tmp";
inline constexpr std::string_view kDateBackupFile = "vorn.sav";
inline constexpr std::string_view kPcbIndexPrefix = "pcbndx.";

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
bool BlankInWork(UtilityContext& utility, std::string_view name);

// Every digit of the first 128 characters, in order, as one number; 0 when there is none.
std::int32_t DigitsToNumber(std::string_view text);
// LastOn's yymmdd as MM/DD/YY; the places of missing characters are blanks.
std::string LastOnText(const PlayerRecord& record);
// The PCBoard users index that would hold the name: PcbUsersDir + "pcbndx." + its first
// character, cut to 30 characters.
std::string IndexFileName(std::string_view pcbUsersDir, std::string_view fullName);

}  // namespace brimwold
