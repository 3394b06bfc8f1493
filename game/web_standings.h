// The ladder on the board's web site: one self-contained HTML page (its style inline, no script,
// no outside link, readable on a phone) and the same data as JSON for other sites' scripts. The
// door writes both, "ladder.html" and "ladder.json", into the folder BRIMWOLD_WEB names after
// each turn. Names go from the PC character set to UTF-8 and are escaped. The builders give the
// files' bytes; the writer replaces the files whole.
#pragma once

#include <string>
#include <string_view>

#include "config/config_file.h"
#include "game/game_files.h"
#include "game/ladder.h"
#include "platform/base/clock.h"

namespace brimwold {

inline constexpr std::string_view kWebFolderVariable = "BRIMWOLD_WEB";
inline constexpr std::string_view kWebPageName = "ladder.html";
inline constexpr std::string_view kWebDataName = "ladder.json";

// The settings the ladder is shown by.
struct WebStandingsSettings {
  std::string BbsName;          // in the PC character set, as the configuration holds it
  bool PointsInEffect = false;  // the points column
  bool ZellOption = false;      // the title Larkmere for a woman on top
};

WebStandingsSettings WebSettingsOf(const GameSettings& settings);

// Where the two files go; an empty name is a file not written.
struct WebStandingsFiles {
  std::string PagePath;
  std::string DataPath;
};

// ladder.html and ladder.json in `folder` (a relative one is taken from the current folder).
WebStandingsFiles WebFilesIn(std::string_view folder);

// A last turn, yymmdd, as the date YYYY-MM-DD: the years 80 to 99 are the 1900s (the sysop's
// first record carries 800101), the others the 2000s. Empty when it is no date: an empty LastOn
// (no turn yet), or one the sysop edited into something else.
std::string LastTurnDate(std::string_view lastOn);

// The page and the data of entries 1 to PlayerCount, in that order, made at `made`.
std::string WebStandingsPage(const Ladder& ladder, const WebStandingsSettings& settings,
                             const LocalTime& made);
std::string WebStandingsJson(const Ladder& ladder, const WebStandingsSettings& settings,
                             const LocalTime& made);

// The page, then the data, each replaced whole, so a web server never serves half a file. What
// failed, if anything (the data is not written after a failed page).
FileFailure WriteWebStandings(const Ladder& ladder, const WebStandingsSettings& settings,
                              const LocalTime& made, const WebStandingsFiles& files);

// "Web ladder not written (access denied): /srv/www/ladder.html", for the sysop's logs.
std::string WebFailureText(const FileFailure& failure);

}  // namespace brimwold
