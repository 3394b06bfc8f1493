// VORNUTIL's upkeep commands, for cron, systemd timers and the board's events:
// `vornutil COMMAND [OPTION]...` runs one operation of the menus without a screen, in the
// current folder, and ends without waiting for a key.
//
//   merge, recount, to-text, from-text   the question menu's items, on its fixed file names
//   verify-users, purge, delete          the user menu's deletions (--dry-run: what would go)
//   list, questions                      the player and question files as text, CSV or JSON
//   standings                            the ladder as a web page and as JSON
//
// Each does to the files what its menu item does, through the file work the items share
// (util/question_maintenance.h, util/player_maintenance.h), prints one summary line and exits
// 0. A command changes the player file in one go: it holds the file's lock from its read to its
// write, so a door's save never falls in between; the lock is waited for as long as a door
// could hold it (30 s, or --wait), and a lock still held then is a player file in use.
//
// The player file and PCBoard's users index are those of VORNUTIL.cfg, or of --user-file and
// --pcboard-dir; without VORNUTIL.cfg the first run's defaults (VORN.USR and "\"). A command
// never writes VORNUTIL.cfg.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/clock.h"

namespace brimwold {

// Where a command's run goes.
struct UpkeepRun {
  std::ostream& out;   // the summary line, a listing, a dry run's players
  std::ostream& err;   // why the command did nothing or stopped
  Clock& clock;        // the lock's wait; the time the ladder page is made
  bool utf8 = false;   // the locale is UTF-8: PC text shown, and names typed, in UTF-8
};

inline constexpr int kUpkeepDone = 0;
inline constexpr int kUpkeepFailed = 1;  // a missing file, a bad option: nothing written
inline constexpr int kUpkeepInUse = 75;  // EX_TEMPFAIL: the player file in use, try again later

// The commands and their options, for vornutil's --help.
extern const std::string_view kUpkeepHelp;

// Runs the command the arguments give (its name first, then its options and names) in the
// current folder; the exit status: 0, 1, 75, or a run-time error's number after its report.
int RunUpkeepCommand(const std::vector<std::string>& arguments, const UpkeepRun& run);

}  // namespace brimwold
