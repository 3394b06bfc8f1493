#include "game/main_flow.h"

#include <memory>

#include "game/visit.h"
#include "platform/base/text_utils.h"

namespace brimwold {
namespace {

[[noreturn]] void EndVisit(Visit& visit) {
  visit.Log.Close();
  visit.door.DoorEnd();
}

// Cut short from the title screen on: the ladder held in memory is kept.
[[noreturn]] void SaveAndEnd(Visit& visit) {
  SaveTurn(visit, false);
  EndVisit(visit);
}

void EndIfOver(Visit& visit) {
  if (visit.door.VisitOver) EndVisit(visit);
}

void SaveAndEndIfOver(Visit& visit) {
  if (visit.door.VisitOver) SaveAndEnd(visit);
}

// Before any game file is opened: a caller without graphics may take them or go back.
void AnsiCheck(DoorLayer& door) {
  if (door.GraphicsMode) return;
  for (;;) {
    EmptyLines(door, 1);
    door.DisplayLine(
        "This door uses extensive ANSI graphics and you are not currenly in graphics mode");
    EmptyLines(door, 1);
    door.DisplayLine("Do you wish to continue with ANSI graphics?");
    door.DisplayLine("Answering no will return you to the Board");
    EmptyLines(door, 1);
    door.DisplayText("Do you want ANSI graphics?  (y/n) ");
    std::string reply = UpperText(ReadReply(door, 1));
    if (door.VisitOver) door.DoorEnd();
    if (reply == "Y") {
      door.GraphicsMode = true;
      return;
    }
    if (reply == "N") door.DoorEnd();
  }
}

void ReadSettings(Visit& visit) {
  ConfigLines lines = ReadConfigLines(visit.door.ConfigFileName);
  if (lines.error != 0) StopOnFailure(visit, FileFailure::Of(lines.error, visit.door.ConfigFileName));
  visit.Settings = SettingsFromLines(lines);
  // A "0" would ask no guess at all yet count the challenge as lost.
  if (visit.Settings.Chances < 1) visit.Settings.Chances = 1;
  // "$SYSOP$" in the display files: a board that gives no sysop's name (DOOR32.SYS, a short
  // DOOR.SYS, no PCBOARD.DAT) has the one of the configuration.
  std::string& sysop = visit.door.Dat.SysopName;
  const GameSettings& s = visit.Settings;
  if (sysop.empty() || sysop == "\x1A") {
    sysop = TrimLeft(TrimRight(s.SysopFirstName + " " + s.SysopLastName));
  }
}

void OpenLog(Visit& visit) {
  if (!visit.Settings.LogEnabled) return;
  StopOnFailure(visit, visit.Log.Open(visit.door.Files()));
}

void FindTheCaller(Visit& visit) {
  CallerMatch match = FindCaller(visit.ladder, visit.door.CallerName, visit.Sysop());
  visit.door.CallerName = match.CallerName;
  visit.CallerIndex = match.CallerIndex;
  visit.NewPlayer = match.NewPlayer;
  visit.Turn.CallerName = match.CallerName;
}

// The turn is saved before the standings are shown, so that they show the ladder as saved (with
// the turns other nodes saved meanwhile), and the lock is never held while the caller reads
// them. A ladder bulletin that cannot be written ends the door, the turn kept.
void EndOfTurn(Visit& visit) {
  DoorLayer& door = visit.door;
  SaveAndEndIfOver(visit);
  door.ClearScreen();
  ColourLine(door, 1, "Sorting user file ");
  SortLadder(visit);
  if (!SaveTurn(visit, true)) EndVisit(visit);
  ShowStandings(visit);
  PublishLadder(visit);
  door.PressEnter();
}

void OfferContribution(Visit& visit) {
  DoorLayer& door = visit.door;
  door.ClearScreen();
  EmptyLines(door, 5);
  door.ColourText(1, "                Would you like to enter a question?   ");
  door.ColourText(7, "(y or N)  ");
  std::string reply = ReadReply(door, 1);
  if (reply == "y" || reply == "Y") ContributeQuestion(visit);
}

}  // namespace

void RunVisit(DoorLayer& door) {
  door.LoadColours(kColourTableName);
  door.DoorStart();
  door.DoorName = std::string(kGameDoorName);
  door.User.UserFlags = static_cast<std::uint8_t>(door.User.UserFlags & ~kUserFlagDoorBit);
  EmptyLines(door, 10);
  AnsiCheck(door);

  // The ladder alone is 33 KB: the visit lives on the heap.
  auto visit = std::make_unique<Visit>(door);
  visit->Today = DateStamp(door.TheClock().Now());
  door.ClearScreen();
  ReadSettings(*visit);
  if (visit->Settings.AnswerMinutes > 0) door.KeyboardTimeout = visit->Settings.AnswerMinutes;
  OpenLog(*visit);
  EndIfOver(*visit);

  if (!LoadPlayersScreen(*visit)) EndVisit(*visit);
  FindTheCaller(*visit);
  EndIfOver(*visit);
  LoadQuestionScreen(*visit);
  if (visit->CallerIndex == 0 && !EnrolCallerScreen(*visit)) EndVisit(*visit);

  TitleScreen(*visit);
  SaveAndEndIfOver(*visit);
  WelcomeScreen(*visit);
  SaveAndEndIfOver(*visit);
  RunChallenge(*visit);
  SaveAndEndIfOver(*visit);
  SettleChallenge(*visit);
  SaveAndEndIfOver(*visit);
  if (!visit->TurnSkipped) EndOfTurn(*visit);

  OfferContribution(*visit);
  if (visit->Settings.PointsInEffect) WritePointsBulletin(*visit);
  ClosingScreen(*visit);
  door.ColourReset();
  EndVisit(*visit);
}

}  // namespace brimwold
