// The fixed screens of a visit: loading the ladder and the question, the title, the welcome and
// help offer, the sort, the standings, the bulletins (and the web ladder) and the closing screen.
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "game/standings.h"
#include "game/visit.h"
#include "game/web_standings.h"
#include "platform/base/text_utils.h"
#include "platform/dos/dos_error.h"

namespace brimwold {
namespace {

constexpr int kClosingPauseMs = 500;

// The result keeps a reference to the layer, so it must not outlive `door`; each call asks for the
// slot's escape afresh.
ColourFn LayerColour(DoorLayer& door) {
  return [&door](int slot) { return door.Colour(slot); };
}

void ShowLinesAndPause(DoorLayer& door, const std::array<std::string_view, 2>& lines) {
  for (std::string_view line : lines) door.DisplayLine(line);
  door.PressEnter();
}

}  // namespace

// VisitOver makes the welcome, sort and standings screens return at once when they are reached
// later.
void LadderFull(DoorLayer& door) {
  door.ClearScreen();
  ShowLinesAndPause(door, kLadderFullLines);
  door.VisitOver = true;
}

// Does nothing on success, so callers can pass a result on without testing it. After a failure the
// log is closed before the layer gets the DOS error number.
void StopOnFailure(Visit& visit, const FileFailure& failure) {
  if (!failure.Failed()) return;
  visit.Log.Close();
  visit.door.RunTimeErrorStop(failure.DosError, 0);
}

void WriteLog(Visit& visit, std::string_view what, std::string_view text) {
  std::string rest = std::string(what) + std::string(text);
  StopOnFailure(visit, visit.Log.WriteLog(visit.door.Files(), visit.door.TheClock().Now(), rest));
}

void ColourLine(DoorLayer& door, int colour, std::string_view text) {
  door.DisplayLine(door.Colour(colour) + std::string(text));
}

void CentredLine(DoorLayer& door, int colour, std::string_view text) {
  ColourLine(door, colour, Centre(text));
}

void EmptyLines(DoorLayer& door, int count) {
  for (int i = 0; i < count; ++i) door.NewLine();
}

std::string ReadReply(DoorLayer& door, std::size_t max) {
  std::string reply;
  door.InputLine(reply, max);
  return reply;
}

// Success leaves both the ladder and the exact bytes it came from in the visit; WriteTurn later
// compares those bytes with the file to see whether another node has saved.
bool LoadPlayersScreen(Visit& visit) {
  DoorLayer& door = visit.door;
  // Twice at most: a missing file is created with the sysop alone and then read.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (door.VisitOver) return false;
    door.ClearScreen();
    EmptyLines(door, 6);
    CentredLine(door, 2, "Hang on while I get the other Players!");
    PlayerFileLoad load = LoadPlayers(visit.ladder, door.Files(), visit.Settings.PlayerFileName,
                                      visit.Sysop(), visit.Settings.PointsInEffect);
    switch (load.Status) {
      case PlayerFileStatus::Loaded:
        visit.LadderLoaded = true;
        visit.LoadedPlayerFile = std::move(load.Bytes);
        return true;
      case PlayerFileStatus::Created:
        // Goes round the loop, not just out of the switch: the second pass reads the file that was
        // just created.
        continue;
      case PlayerFileStatus::TooManyRecords:
        LadderFull(door);
        return false;
      case PlayerFileStatus::Failed:
        StopOnFailure(visit, load.Failure);
        return false;
    }
  }
  // Created and still not readable as created: something else holds the name.
  StopOnFailure(visit, OpenFailure(door.Files(), visit.Settings.PlayerFileName));
  return false;
}

// QuestionLoaded turns true on the Loaded path alone. A missing question file gets its message and
// a plain return, so the visit goes on without a question, while a pointer file that had to be
// created uses up the first pass and is read in the second.
void LoadQuestionScreen(Visit& visit) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    QuestionLoad load = LoadQuestion(visit.Questions, visit.door.Files(),
                                     visit.Settings.QuestionFileName);
    switch (load.Status) {
      case QuestionStatus::Loaded:
        visit.QuestionLoaded = true;
        return;
      case QuestionStatus::PointerCreated:
        continue;
      case QuestionStatus::QuestionFileMissing:
        ShowLinesAndPause(visit.door, kQuestionFileMissingLines);
        return;
      case QuestionStatus::Failed:
        StopOnFailure(visit, load.Failure);
        return;
    }
  }
  // Reached when both passes reported the pointer as just created, so the error is looked up for
  // the pointer file and not for the question file.
  StopOnFailure(visit, OpenFailure(visit.door.Files(), kNextQuestionFileName));
}

bool EnrolCallerScreen(Visit& visit) {
  // Ladder entries count from 1, which leaves 0 free to mean that no entry could be given.
  visit.CallerIndex = EnrolCaller(visit.ladder, visit.door.CallerName, visit.door.CallerFirstName);
  if (visit.CallerIndex != 0) return true;
  LadderFull(visit.door);
  return false;
}

void TitleScreen(Visit& visit) {
  DoorLayer& door = visit.door;
  const GameSettings& s = visit.Settings;
  // Refers to the entry in the ladder itself, so the answer below is stored there; CallerIndex
  // must already name the caller.
  PlayerRecord& caller = visit.Caller();
  door.LineCount = 0;
  for (;;) {
    door.ClearScreen();
    for (int i = 0; i < 8; ++i) door.DisplayLine(" ");
    // With the option off nobody is asked, and 'M' replaces whatever the record held.
    if (!s.ZellOption) {
      caller.Sex = 'M';
      break;
    }
    if (caller.Sex == ' ') {
      door.PromptInput("Are you a Male or Female ?  ", " (M/F)  ");
      // An empty reply counts as a blank. A reply that does not start with F or M, in either case,
      // leaves Sex blank, so the loop clears the screen and asks again.
      char first = door.InputText.empty() ? ' ' : door.InputText[0];
      if (first == 'F' || first == 'f') caller.Sex = 'F';
      if (first == 'M' || first == 'm') caller.Sex = 'M';
    }
    // Without the VisitOver test, a visit that ended at the prompt would be asked again and again;
    // Sex may still be blank after it.
    if (caller.Sex == 'M' || caller.Sex == 'F' || door.VisitOver) break;
  }
  door.DisplayFile(s.ZellOption && caller.Sex == 'F' ? "lkm.dat" : "bwd.dat");
  if (door.VisitOver) return;
  CentredLine(door, 5, "Version 7.08");
  CentredLine(door, 1, s.BbsName);
  if (s.PointsInEffect) CentredLine(door, 2, "<  Points are in effect  >");
  CentredLine(door, 7, "Press any key to continue");
  if (!door.VisitOver) door.GetKey();
}

void WelcomeScreen(Visit& visit) {
  DoorLayer& door = visit.door;
  if (door.VisitOver) return;
  door.ClearScreen();
  EmptyLines(door, 6);
  if (!visit.NewPlayer) CentredLine(door, 2, "Welcome back " + door.CallerName);
  EmptyLines(door, 1);
  door.ColourText(3, "                         Do you need ");
  door.ColourText(1, "HELP ");
  door.ColourText(7, door.CallerFirstName);
  door.ColourText(3, " (y or N) ");
  std::string reply = ReadReply(door, 1);
  // Only Y or y opens the help; an empty or different reply means no.
  if (reply != "Y" && reply != "y") return;
  door.ClearScreen();
  door.DisplayFile(visit.Settings.PointsInEffect ? "vornp.hlp" : "vorn.hlp");
  door.PressEnter();
}

void SortLadder(Visit& visit) {
  DoorLayer& door = visit.door;
  if (door.VisitOver) return;
  door.ClearScreen();
  EmptyLines(door, 6);
  CentredLine(door, 2, "Hang on a second or two!!!");
  if (visit.Settings.PointsInEffect) {
    SortByPoints(visit.ladder);
    // Noted in the turn as well, so that a merge into another node's ladder can repeat the same
    // sort.
    visit.Turn.Sort = TurnSort::ByPoints;
  } else {
    SortByPosition(visit.ladder);
    visit.Turn.Sort = TurnSort::ByPosition;
  }
}

void ShowStandings(Visit& visit) {
  DoorLayer& door = visit.door;
  if (door.VisitOver) return;
  door.ClearScreen();
  for (int row = 1; row <= kPyramidRows; ++row) {
    ColourLine(door, PyramidRowColour(row), PyramidRow(visit.ladder, row));
    // Blank lines go between the rows only: 7 rows and 6 blanks make 13 lines.
    if (row < kPyramidRows) EmptyLines(door, 1);
    // Tested after rows 2, 4 and 6, so a visit that ends midway prints at most one more row.
    if (row % 2 == 0 && door.VisitOver) return;
  }
}

void PublishLadder(Visit& visit) {
  const GameSettings& s = visit.Settings;
  DoorLayer& door = visit.door;
  // No path (the configuration program's default) is no ladder bulletin.
  const std::string webFolder = door.Environment(std::string(kWebFolderVariable));
  // With neither output wanted, it returns before taking the lock or reading the file.
  if (s.BulletinPath.empty() && webFolder.empty()) return;
  FileFailure failure;
  FileFailure webFailure;
  {
    FileLock lock;
    LockPlayerFile(visit, lock);
    std::string bytes;
    auto ladder = std::make_unique<Ladder>();
    failure = ReadPlayerFile(door.Files(), s.PlayerFileName, bytes);
    // No program writes more than 400 players; a file that holds more is left to the sysop.
    if (!failure.Failed() && LadderFromBytes(bytes, *ladder)) {
      if (!s.BulletinPath.empty()) {
        failure = WriteLadderBulletin(*ladder, s.BulletinPath, s.BbsName, s.ZellOption,
                                      LayerColour(door));
      }
      // Tried even when the bulletin above failed, as the two results are kept apart.
      if (!webFolder.empty()) {
        webFailure = WriteWebStandings(*ladder, WebSettingsOf(s), door.TheClock().Now(),
                                       WebFilesIn(webFolder));
      }
    }
  }
  // The web failure is reported first, because a failed bulletin or player file ends the visit in
  // the StopOnFailure below.
  if (webFailure.Failed()) {
    std::string text = WebFailureText(webFailure);
    door.ReportLine(text);
    WriteLog(visit, " " + text);
  }
  StopOnFailure(visit, failure);
}

void WritePointsBulletin(Visit& visit) {
  DoorLayer& door = visit.door;
  door.ClearScreen();
  EmptyLines(door, 4);
  door.ColourText(3, "Hold on a second, I am building the point bulletin ");
  FileFailure failure;
  {
    // Under the player file's lock, from the file as last saved: the bulletin written last is
    // always the newest, whichever node writes it.
    FileLock lock;
    LockPlayerFile(visit, lock);
    // Calls the overload from standings.h, which writes both files under their default names.
    failure = WritePointsBulletin(door.Files(), visit.Settings.PlayerFileName, LayerColour(door));
  }
  StopOnFailure(visit, failure);
  ColourLine(door, 1, "Done!!");
  EmptyLines(door, 2);
  door.ColourText(6, "Do you want to review the Point Standings ? (Y/n)  ");
  // Upper case makes n and N alike; a different reply, an empty one included, shows the standings.
  std::string reply = UpperText(ReadReply(door, 1));
  door.ClearScreen();
  if (reply == "N") return;
  door.DisplayFile("vornpts");
  door.PressEnter();
}

void ClosingScreen(Visit& visit) {
  DoorLayer& door = visit.door;
  const std::string& bbs = visit.Settings.BbsName;
  visit.Log.Close();
  door.ClearScreen();
  CentredLine(door, 1, "Thank you for playing");
  CentredLine(door, 7, "Brimwold");
  EmptyLines(door, 2);
  CentredLine(door, 2, "Brought to you by " + bbs);
  EmptyLines(door, 5);
  door.ColourText(2, "Closing the Door! ");
  door.ColourText(3, "Returning you back to  ");
  ColourLine(door, 7, bbs);
  door.Delay(kClosingPauseMs);
}

}  // namespace brimwold
