// One caller's visit: the state the game keeps from the settings to the closing screen, and the
// screens that run the turn over the door interface layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "door/door_layer.h"
#include "game/door_log.h"
#include "game/game_files.h"
#include "game/ladder.h"
#include "game/questions.h"
#include "platform/dos/file_lock.h"

namespace brimwold {

inline constexpr std::string_view kGameDoorName = "VORN708";
inline constexpr std::string_view kColourTableName = "Tslcolor";
inline constexpr std::uint8_t kUserFlagDoorBit = 4;  // cleared in byte 392 of the USERS record

struct Visit {
  explicit Visit(DoorLayer& layer) : door(layer) {}

  DoorLayer& door;
  GameSettings Settings;
  std::string Today;  // yymmdd, taken once
  bool NewPlayer = false;
  bool AnsweredCorrectly = false;
  bool TurnSkipped = false;
  DoorLog Log;
  int CallerIndex = 0;
  int OpponentIndex = 0;
  int DefenderIndex = 0;
  std::int32_t Stake = 0;
  QuestionState Questions;
  bool QuestionLoaded = false;  // false when the question file could not be opened
  Ladder ladder;
  bool LadderLoaded = false;
  // Held from before the ladder is loaded until it is saved: no other node works from the same
  // player file meanwhile.
  FileLock PlayerLock;

  SysopNames Sysop() const { return {Settings.SysopFirstName, Settings.SysopLastName}; }
  PlayerRecord& Caller() { return ladder.Entry(CallerIndex); }
  std::string Question() const { return Questions.Question.QuestionText.Get(); }
};

// The fatal-error path for a game file that let the visit down; nothing when `failure` is none.
void StopOnFailure(Visit& visit, const FileFailure& failure);

// Writes a door-log line stamped with the time now: `what` and then `text` (nothing while the
// log is closed).
void WriteLog(Visit& visit, std::string_view what, std::string_view text = {});

// The screen notation: a line or text in a colour, centred at width 79, empty lines.
void ColourLine(DoorLayer& door, int colour, std::string_view text);
void CentredLine(DoorLayer& door, int colour, std::string_view text);
void EmptyLines(DoorLayer& door, int count);
// A reply of at most `max` characters typed from an empty field.
std::string ReadReply(DoorLayer& door, std::size_t max);

// The player file's lock for the visit; false (the caller told) when another node holds it.
bool LockLadderScreen(Visit& visit);
// The ladder read from the player file with its screens: true when loaded, false when the file
// has too many records (VisitOver is then set, the caller told).
bool LoadPlayersScreen(Visit& visit);
// The question of the day; tells the caller when the question file is missing.
void LoadQuestionScreen(Visit& visit);
// The caller's new entry; false (VisitOver set, the caller told) when the ladder is full.
bool EnrolCallerScreen(Visit& visit);

void TitleScreen(Visit& visit);
void WelcomeScreen(Visit& visit);
void RunChallenge(Visit& visit);
void SettleChallenge(Visit& visit);
void SortLadder(Visit& visit);  // by points or by position, with its "Hang on" screen
void ShowStandings(Visit& visit);
// The ladder bulletin's two files, none when `BulletinPath` is empty; what failed, if anything.
FileFailure WriteLadderBulletin(Visit& visit);
// The web ladder's page and data in the folder BRIMWOLD_WEB names, none when it is not set. A
// failure is no reason to end the visit: it goes to standard error and the door log.
void WriteWebLadder(Visit& visit);
void ContributeQuestion(Visit& visit);
void WritePointsBulletin(Visit& visit);
void ClosingScreen(Visit& visit);

}  // namespace brimwold
