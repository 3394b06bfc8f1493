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
#include "game/ladder_merge.h"
#include "game/questions.h"
#include "platform/dos/file_lock.h"

namespace brimwold {

inline constexpr std::string_view kGameDoorName = "VORN708";
inline constexpr std::string_view kColourTableName = "Tslcolor";
inline constexpr std::uint8_t kUserFlagDoorBit = 4;  // cleared in byte 392 of the USERS record
// Shown while the save waits for another node's save (or for a program that hangs holding the
// player file, which after kLockWaitMs ends the door through the fatal path).
inline constexpr std::string_view kSavingYourTurn = "Saving your turn...";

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
  // The player file as the ladder was loaded from it: the save finds out from it whether another
  // node has saved since. Nothing is locked meanwhile; every node plays at once.
  std::string LoadedPlayerFile;
  // The turn's own changes, noted as they are made, to be made again on the player file another
  // node saved meanwhile.
  LadderTurn Turn;
  bool CallerNoted = false;  // Turn.Caller holds the caller's entry as the turn left it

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

// Takes the lock of a game file another node or a sysop program changes too (the player file
// for a save or a bulletin, the new-question file for a contribution). While another holds it
// the door waits, telling the caller `waiting` (when not empty) once, its line served; a lock
// still held after kLockWaitMs ends the door through the fatal path, naming the lock file.
// Never held while anybody is waited for.
void LockGameFile(Visit& visit, FileLock& lock, std::string_view name,
                  std::string_view waiting = {});
inline void LockPlayerFile(Visit& visit, FileLock& lock, std::string_view waiting = {}) {
  LockGameFile(visit, lock, visit.Settings.PlayerFileName, waiting);
}

// The caller's entry as the turn left it, noted before anything moves the entries.
void NoteCaller(Visit& visit);

// The save of the turn, the one place the player file is written: under the lock, the file read
// afresh; when it is what this visit loaded, the visit's table is written as it is, otherwise
// the turn is made again on the file as another node left it (the table then becomes that
// ladder). The backup "vorn.bup" of the file as it stood, the rewrite, and with `turnEnded` the
// question pointer as the settings say. False, with the caller told and VisitOver set, when the
// caller is no longer on a ladder that has no more room (nothing is written then).
bool SaveTurn(Visit& visit, bool turnEnded);
// The ladder bulletin and the web ladder (in the folder BRIMWOLD_WEB names) after a saved turn,
// each written whole under the player file's lock from the file as it stands, so that the last
// ones written always show the newest ladder. A web ladder that cannot be written is no reason
// to end the visit: it goes to standard error and the door log.
void PublishLadder(Visit& visit);
// The ladder read from the player file with its screens: true when loaded, false when the file
// has too many records (VisitOver is then set, the caller told).
bool LoadPlayersScreen(Visit& visit);
// The question of the day; tells the caller when the question file is missing.
void LoadQuestionScreen(Visit& visit);
// The caller's new entry; false (VisitOver set, the caller told) when the ladder is full.
bool EnrolCallerScreen(Visit& visit);
// kLadderFullLines, PressEnter, and VisitOver set.
void LadderFull(DoorLayer& door);

void TitleScreen(Visit& visit);
void WelcomeScreen(Visit& visit);
void RunChallenge(Visit& visit);
void SettleChallenge(Visit& visit);
void SortLadder(Visit& visit);  // by points or by position, with its "Hang on" screen
void ShowStandings(Visit& visit);
void ContributeQuestion(Visit& visit);
void WritePointsBulletin(Visit& visit);
void ClosingScreen(Visit& visit);

}  // namespace brimwold
