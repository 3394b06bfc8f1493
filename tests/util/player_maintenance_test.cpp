/*
 * Runs the user menu's items against a scratch folder with scripted keys, then compares the
 * screens shown at the waits and the bytes left on disk. A test builds records, writes them as
 * VORN.USR with the pull-down open, queues the keys and runs the item; keys and wait callbacks
 * have to be in place before the run. The changing items work on the copy vorn.tmp or keep a
 * backup in vorn.sav, so the checks cover those files as well as the player file. Expected files
 * are computed from the same records, which makes a stray changed byte visible.
 */
#include "util/player_maintenance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "door/records/pcboard_records.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/file_lock.h"
#include "platform/dos/file_rewrite.h"
#include "tests/support/game_records.h"
#include "tests/util/utility_rig.h"

namespace brimwold {
namespace {

using namespace pc_colour;
using testing::PlayerBuilder;
using testing::PlayerFileBytes;
using testing::UtilityRig;
using util_colour::kYellowOnBlue;
namespace scan = testing::scan;

// A player whose bytes behind every text's length are not blank, so a rewrite that does not
// carry them shows.
struct Player {
  // The tests fill this by position, so the order of the fields matters: {"ANN LEE", "890101", 1,
  // 3, 2, 900, 'F'} is position 1, challenged 3 times, lost 2, 900 points.
  std::string name;
  // Two digits each of year, month and day; an empty text is a player without a turn yet.
  std::string lastOn = "890615";
  int position = 0;
  int challenged = 0;
  int lost = 0;
  std::int32_t points = 0;
  char sex = 'M';
};

// Builds on a record filled with 0xA5 and sets the fields over it, so the bytes no field text
// covers keep that filling. The question number 17 is the same for all players made here and has
// to come through a rewrite like the filling.
PlayerRecord Make(const Player& p) {
  return PlayerBuilder(testing::FilledPlayer(0xA5))
      .Named(p.name)
      .LastOn(p.lastOn)
      .Position(p.position)
      .TimesChallenged(p.challenged)
      .TimesLost(p.lost)
      .LostOnQuestion(17)
      .Points(p.points)
      .Sex(p.sex);
}

// Splits file bytes into whole records. The loop condition drops a tail shorter than a record, so
// bytes such as "partial" at the end give no extra record.
std::vector<PlayerRecord> Records(const std::string& bytes) {
  std::vector<PlayerRecord> records;
  for (std::size_t at = 0; at + sizeof(PlayerRecord) <= bytes.size(); at += sizeof(PlayerRecord)) {
    records.push_back(RecordFromBytes<PlayerRecord>(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, sizeof(PlayerRecord))));
  }
  return records;
}

// A free place in the file: a record whose name has length 0. The letters of GONE stay behind the
// length, so code that looks at them instead of the length would take the place for a player. The
// date is empty unless a test gives one.
PlayerRecord FreeRecord(const std::string& lastOn = "") {
  PlayerRecord r = Make({"GONE", lastOn});
  r.FullName.SetLength(0);
  return r;
}

// The records as a rebuild writes them: in order, Position numbered from 1, every other byte
// as it was.
std::string Renumbered(std::vector<PlayerRecord> records) {
  // The vector is a copy, so the caller's records keep their old positions. Kept records with
  // positions 1, 4 and 5 come out as 1, 2 and 3.
  for (std::size_t i = 0; i < records.size(); ++i) records[i].Position.Set(static_cast<int>(i + 1));
  return PlayerFileBytes(records);
}

// The names in file order, with an empty text for a free record, so the places of blanked players
// can be checked too.
std::vector<std::string> Names(const std::string& bytes) {
  std::vector<std::string> names;
  for (const PlayerRecord& r : Records(bytes)) names.push_back(r.FullName.Get());
  return names;
}

// Writes the file and sets its configured name before the pull-down opens. Tests take their
// "before" screen after this call, because that is the screen an item has to bring back.
void Prepare(UtilityRig& rig, const std::string& playerFile) {
  rig.dir.Write("VORN.USR", playerFile);
  rig.utility.UtilPlayerFile = "VORN.USR";
  rig.OpenPullDown(UtilityShell::PullDown::User);
}

std::string Trimmed(const LocalScreen& screen, int row) {
  std::string text = screen.RowText(row);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // text.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The inside of a framed window as it was shown: rows 2-24 from column 2, trailing blanks cut.
std::vector<std::string> InsideLines(const LocalScreen& screen) {
  std::vector<std::string> lines;
  for (int row = 2; row <= 24; ++row) {
    // Column 2 is index 1, and 78 characters leave out the frame at both sides. Row 2 becomes
    // element 0, so lines[4] in a test is screen row 6.
    std::string text = screen.RowText(row).substr(1, 78);
    lines.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  return lines;
}

// Compares whole lines, so the text has to match from column 2 on, with trailing blanks cut.
bool Holds(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool ShowsPauseBox(const LocalScreen& screen) {
  // Row 24 holds one of two prompts; the second is the one with the non-stop offer.
  return screen.RowText(24).find("Press any key to continue ...") != std::string::npos ||
         screen.RowText(24).find("Press [N]on-stop or any key to continue") != std::string::npos;
}

// The rows a pause shows above its box: the inside of a whole-screen framed window, rows 2-22.
std::vector<std::string> VisibleLines(const LocalScreen& screen) {
  std::vector<std::string> lines = InsideLines(screen);
  // Keeps rows 2 to 22, which are 21 lines, and drops rows 23 and 24, where the pause box lies.
  lines.resize(21);
  return lines;
}

// How often each line was in sight over all the pauses.
std::map<std::string, int> Sightings(const std::vector<LocalScreen>& pauses) {
  std::map<std::string, int> seen;
  for (const LocalScreen& pause : pauses) {
    // A line that stays in sight over two pauses counts twice, and one that scrolled away between
    // pauses is missing. A count of exactly 1 therefore shows that a line was neither lost nor
    // repeated. Blank lines are left out.
    for (const std::string& line : VisibleLines(pause)) {
      if (!line.empty()) ++seen[line];
    }
  }
  return seen;
}

// What an item owes the menu when it returns: its own windows closed, the same screen as before,
// the cursor hidden again. The empty key queue shows that the item asked for as many keys as the
// test scripted; a question skipped would leave some over.
void ExpectBackAtThePullDown(UtilityRig& rig, const std::string& before) {
  EXPECT_EQ(rig.utility.Windows().OpenCount(), UtilityRig::PullDownDepth());
  EXPECT_EQ(rig.Screen(), before);
  EXPECT_FALSE(rig.screen.CursorVisible());
  EXPECT_EQ(rig.keys.Queued(), 0u);
}

// --- the shared steps -----------------------------------------------------------------------

TEST(PlayerMaintenanceSteps, TextsOfTheListsAndThePointsField) {
  // The stored order is year, month, day and the shown order month, day, year. A text of four
  // digits has no day, so two blanks stand in its place.
  const std::pair<std::string, std::string> dates[] = {
      {"890615", "06/15/89"}, {"8906", "06/  /89"}, {"", "  /  /  "}};
  for (const auto& [lastOn, want] : dates) EXPECT_EQ(LastOnText(Make({"A", lastOn})), want);

  // Characters that are not digits are passed over, the minus sign too, so "-12x34" becomes 1234
  // and not a negative number. A text without digits gives 0.
  const std::pair<std::string, std::int32_t> points[] = {
      {"2500", 2500}, {"-12x34", 1234}, {"", 0}, {"abc", 0}, {"99999999", 99999999}};
  for (const auto& [text, want] : points) EXPECT_EQ(DigitsToNumber(text), want) << text;
  EXPECT_EQ(DigitsToNumber(std::string(128, ' ') + "7"), 0);  // past the 128 characters scanned

  // The letter comes from the start of the name. The result holds 30 characters at most: the first
  // path has 12 and takes "pcbndx.J" whole, the second has 24, so 24 + 8 = 32 is cut to 30 and
  // ".J" is lost.
  EXPECT_EQ(IndexFileName("C:\\PCB\\MAIN\\", "JOHN SMITH"), "C:\\PCB\\MAIN\\pcbndx.J");
  EXPECT_EQ(IndexFileName("/srv/pcboard/main/users/", "JOHN"), "/srv/pcboard/main/users/pcbndx");
}

TEST(PlayerMaintenanceSteps, BlankInWorkBlanksOnlyTheFirstMatchAndNothingWhenNoneMatches) {
  UtilityRig rig;
  // The second and third names differ only in case, so a search that ignores case meets both and
  // has to stop at the first. The first record has values in its number fields and must come
  // through unchanged.
  std::vector<PlayerRecord> work = {Make({"ANN LEE", "890101", 1, 3, 2, 900, 'F'}),
                                    Make({"jane doe", "890102", 2}), Make({"JANE DOE", "890103", 3})};
  rig.dir.Write("vorn.tmp", PlayerFileBytes(work));

  EXPECT_FALSE(BlankInWork(rig.utility, "NOBODY"));
  EXPECT_EQ(rig.dir.Read("vorn.tmp"), PlayerFileBytes(work));

  EXPECT_TRUE(BlankInWork(rig.utility, "Jane Doe"));
  // The expected record is built from the old one byte by byte: four single bytes and the twelve
  // from offset 70 become 0, and the sex a blank. The other bytes, the 0xA5 filling among them,
  // have to stay, so a record cleared as a whole would fail here.
  PlayerRecord blanked = work[1];
  for (std::size_t at : {0, 16, 32, 63}) reinterpret_cast<std::uint8_t*>(&blanked)[at] = 0;
  std::memset(reinterpret_cast<std::uint8_t*>(&blanked) + 70, 0, 12);
  blanked.Sex = ' ';
  EXPECT_EQ(rig.dir.Read("vorn.tmp"), PlayerFileBytes({work[0], blanked, work[2]}));

  // The first match now has an empty name, so the same search goes on to the third record.
  EXPECT_TRUE(BlankInWork(rig.utility, "JANE DOE"));  // the second one now
  EXPECT_EQ(Names(rig.dir.Read("vorn.tmp")), (std::vector<std::string>{"ANN LEE", "", ""}));
}

TEST(PlayerMaintenanceSteps, MissingOrEmptyPlayerFileIsReportedAndNothingIsWritten) {
  struct Operation {
    const char* name;
    std::function<void(UtilityContext&)> run;
    // Keys the item asks for before it reports on the player file: the printer notice for the
    // printout, and the confirmation with a date for the deletion by date.
    std::function<void(testing::WaitedKeys&)> keysBefore;
  };
  const Operation operations[] = {
      {"List users", ListUsers, [](auto&) {}},
      {"Print user list", PrintUserList, [](auto& k) { k.Type("x"); }},
      {"Delete Users", DeleteUsers, [](auto& k) { k.Type("y\r1\r1\r89\r"); }},
      {"Delete User by Name", DeleteUserByName, [](auto&) {}},
      {"Verify users file", VerifyUsersFile, [](auto&) {}},
      {"Edit User file", EditUserFile, [](auto&) {}},
  };
  struct File {
    const char* name;
    std::string playerFile;  // the configured name
    // No value means that no file is written, while an empty text writes a file of 0 bytes. The
    // two cases lead to different messages.
    std::optional<std::string> bytes;
    std::string message;
  };
  const File files[] = {
      {"missing", "VORN.USR", std::nullopt, "Vorn user file not found"},
      {"no name configured", "", std::nullopt, "Vorn user file not found"},
      {"empty", "VORN.USR", "", "Vorn user file has no records"},
      {"less than a record", "VORN.USR", std::string(82, 'x'), "Vorn user file has no records"},
  };
  for (const Operation& op : operations) {
    for (const File& f : files) {
      SCOPED_TRACE(std::string(op.name) + ", " + f.name);
      UtilityRig rig;
      if (f.bytes) rig.dir.Write("VORN.USR", *f.bytes);
      rig.utility.UtilPlayerFile = f.playerFile;
      rig.OpenPullDown(UtilityShell::PullDown::User);
      const std::string before = rig.Screen();
      op.keysBefore(rig.keys);
      rig.keys.Type("x");  // the pause after the message

      // Run gives back the run-time error that stopped the item, if there was one. An empty result
      // means the item returned to its caller, so a bad player file is a message and not a stop.
      EXPECT_FALSE(rig.Run(op.run));
      ASSERT_FALSE(rig.Shown().empty());
      EXPECT_NE(UtilityRig::ScreenText(rig.LastShown()).find(f.message), std::string::npos);
      EXPECT_TRUE(ShowsPauseBox(rig.LastShown()));
      ExpectBackAtThePullDown(rig, before);
      // The checks for the player file come before a working copy, a backup or a printout is
      // started, so none of the three may exist.
      for (const char* name : {"vorn.tmp", "vorn.sav", "LPT1"}) EXPECT_FALSE(rig.dir.Exists(name));
      if (f.bytes) {
        EXPECT_EQ(rig.dir.Read("VORN.USR"), *f.bytes);
      }
    }
  }
}

TEST(PlayerMaintenanceSteps, ACopyThatCannotBeWrittenStopsTheProgramWithThePlayerFileWhole) {
  struct Case {
    const char* name;
    std::function<void(UtilityContext&)> run;
    std::string keys;
    // The first file the item creates. Delete Users makes its backup after the date is typed,
    // which is why it has keys here; the other three fail on the working copy before they ask for
    // anything.
    const char* copy;
  };
  const Case cases[] = {
      {"Delete Users", DeleteUsers, "y\r1\r1\r89\r", "vorn.sav"},
      {"Delete User by Name", DeleteUserByName, "", "vorn.tmp"},
      {"Verify users file", VerifyUsersFile, "", "vorn.tmp"},
      {"Edit User file", EditUserFile, "", "vorn.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = PlayerFileBytes({Make({"ANN LEE", "890101", 1})});
    UtilityRig rig;
    Prepare(rig, file);
    // A folder cannot be opened for writing as a file, so creating the copy fails with access
    // denied.
    ASSERT_EQ(::mkdir((rig.dir / c.copy).c_str(), 0755), 0);  // a folder of that name
    rig.keys.Type(c.keys);
    // Here the run has to end in an error: without a copy there would be no way back, so the item
    // must not go on to the player file.
    std::optional<RunTimeError> stop = rig.Run(c.run);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->number, kDosAccessDenied);
    EXPECT_EQ(rig.dir.Read("VORN.USR"), file);
  }
}

// Another node's door saves a turn: it takes the lock, puts a new player file in place and
// lets go.
void SaveATurn(const std::string& bytes) {
  // The lock is taken before the rewrite begins, as the items must respect the same order. The
  // checks fail if an item holds the lock at that moment, so this also tests that a door can save
  // while the sysop is being asked.
  FileLock door;
  ASSERT_EQ(door.TryLock("VORN.USR"), 0);
  FileRewrite save;
  ASSERT_EQ(save.Begin("VORN.USR"), 0);
  save.Write(bytes);
  ASSERT_EQ(save.Commit(), 0);
}

// The four items that change the player file ask the sysop between reading it and writing it:
// they hold no lock meanwhile, so the doors go on saving turns, and the new file is put in place
// under the lock only over the very file the item read.
TEST(PlayerMaintenanceSteps, AChangeHoldsNoLockWhileTheSysopWorksAndIsWrittenOnlyOverWhatItRead) {
  const struct {
    const char* name;
    std::function<void(UtilityContext&)> run;
    std::string keys;    // up to the write, and a key for the box that follows it
    std::string asking;  // shown at a wait after the item read the player file
  } operations[] = {
      {"Delete Users", DeleteUsers, "y\r6\r5\r89\r\rx", "Is this correct (Y or n)"},
      {"Delete User by Name", DeleteUserByName, "ann lee\r\rx", "Enter user FULL name"},
      {"Verify users file", VerifyUsersFile, "xx", "Total users saved"},
      {"Edit User file", EditUserFile, "ann lee\r\r\r\r\r\r\r\rquit\rx",
       "Enter user FULL name"},
  };
  // The one player's last date is 1 January 1989, before the cut-off of 5 June 1989 typed for
  // Delete Users. That item would therefore have a change to write, and a refused write is not
  // mistaken for nothing to do.
  const std::string file = PlayerFileBytes({Make({"ANN LEE", "890101", 1})});
  // The door's version adds a player, so it differs from what the item read. If the item wrote its
  // own result over it, NEW CALLER would be gone.
  const std::string saved = PlayerFileBytes({Make({"ANN LEE", "890101", 1}),
                                             Make({"NEW CALLER", "890102", 2})});
  for (const auto& op : operations) {
    SCOPED_TRACE(op.name);
    {
      // A game is saved while the sysop works.
      UtilityRig rig;
      Prepare(rig, file);
      rig.keys.Type(op.keys);
      int waits = 0, locked = 0;
      bool gameSaved = false;
      // Runs at the waits for a key. It first tries the lock, which fails if the item holds it,
      // and counts the failures; then, once the wanted question is in sight, it saves the game a
      // single time.
      rig.atWait = [&] {
        ++waits;
        FileLock probe;
        if (probe.TryLock("VORN.USR") != 0) ++locked;
        // The probe has to let go before the door saves, since SaveATurn takes the same lock, and
        // before the item goes on to its own write.
        probe.Release();
        if (!gameSaved && rig.Screen().find(op.asking) != std::string::npos) {
          SaveATurn(saved);
          gameSaved = true;
        }
      };
      EXPECT_FALSE(rig.Run(op.run));
      EXPECT_TRUE(gameSaved);
      EXPECT_EQ(rig.keys.Queued(), 0u);
      // The count of waits in the message tells a failure at one question from a lock held all the
      // way through.
      EXPECT_EQ(locked, 0) << "of " << waits << " waits for the sysop";
      // The file on disk is the door's, without a trace of the item's change or of a new
      // numbering.
      EXPECT_EQ(rig.dir.Read("VORN.USR"), saved);
      const LocalScreen& box = rig.LastShown();
      EXPECT_NE(box.RowText(15).find(
                    "The player file changed while you worked (a game was saved);"),
                std::string::npos)
          << UtilityRig::ScreenText(box);
      EXPECT_NE(box.RowText(16).find("nothing was written. Please run the item again."),
                std::string::npos);
      EXPECT_NE(box.RowText(18).find("Press any key to continue"), std::string::npos);
      EXPECT_EQ(rig.utility.Windows().OpenCount(), UtilityRig::PullDownDepth());
      // Delete User by Name makes its backup only when it is about to replace the player file, so
      // a refused write leaves none. Delete Users has already made its own by its last question,
      // so it is not checked here.
      if (std::string(op.name) == "Delete User by Name") {
        EXPECT_FALSE(rig.dir.Exists("vorn.sav"));
      }
    }
    {
      // A program that hangs holding the lock: the item waits for it, then gives up.
      UtilityRig rig;
      Prepare(rig, file);
      rig.keys.Type(op.keys);
      // Declared outside the callback, so the lock stays held after the wait that took it and
      // through the item's attempt to write.
      FileLock hung;
      std::int64_t from = -1;
      rig.atWait = [&] {
        // A negative start time means the lock is not taken yet. Taking it only when the question
        // is in sight lets the item read the player file first, so it is the write that has to
        // wait.
        if (from < 0 && rig.Screen().find(op.asking) != std::string::npos) {
          ASSERT_EQ(hung.TryLock("VORN.USR"), 0);
          from = rig.clock.Tick();
        }
      };
      EXPECT_FALSE(rig.Run(op.run));
      EXPECT_EQ(rig.keys.Queued(), 0u);
      // The item has to keep trying for the whole waiting time before it gives up. The span runs
      // from the moment the lock was taken, on the rig's own clock.
      EXPECT_GE(rig.clock.Tick() - from, kLockWaitMs);
      EXPECT_EQ(rig.dir.Read("VORN.USR"), file);
      EXPECT_TRUE(rig.EverShown("Vorn user file in use on another node"));
      EXPECT_EQ(rig.utility.Windows().OpenCount(), UtilityRig::PullDownDepth());
    }
  }
}

// Run again after a game was saved, the item works on the file as the door left it: the edit
// is written and the door's turn is still there.
TEST(EditUserFile, ASecondRunAfterAGameWasSavedKeepsTheTurnAndTheEdit) {
  const std::string file = PlayerFileBytes({Make({"ANN LEE", "890101", 1})});
  const std::string turn = PlayerFileBytes({Make({"ANN LEE", "890101", 1}),
                                            Make({"NEW CALLER", "261222", 2, 0, 0, 2500})});
  // The first Enter ends the name, four more keep the date, the position and the two counts, 777
  // goes into the points, and the last two Enters before quit keep the sex and confirm.
  const std::string edit = "ann lee\r\r\r\r\r777\r\r\rquit\r";  // 777 points
  UtilityRig rig;
  Prepare(rig, file);
  // The extra key is for the box that says the file changed. The second run writes without that
  // box, so it gets the same keys without the x.
  rig.keys.Type(edit + "x");
  bool gameSaved = false;
  rig.atWait = [&] {
    // The game is saved at the confirmation, which is after the item read the file and after the
    // edit was typed: the latest point at which the sysop can be overtaken.
    if (gameSaved || rig.Screen().find("Is this all correct?") == std::string::npos) return;
    SaveATurn(turn);
    gameSaved = true;
  };
  EXPECT_FALSE(rig.Run(EditUserFile));
  // The first run's edit is lost on purpose and the door's file stands. The second run starts from
  // this file, so the test cannot go on without it.
  ASSERT_EQ(rig.dir.Read("VORN.USR"), turn);

  rig.atWait = nullptr;
  rig.keys.Type(edit);
  EXPECT_FALSE(rig.Run(EditUserFile));
  // The expected file is the door's with one field changed. The positions are 1 and 2 already, so
  // the new numbering by the rebuild changes nothing.
  std::vector<PlayerRecord> records = Records(turn);
  records[0].Points.Set(777);
  EXPECT_EQ(rig.dir.Read("VORN.USR"), PlayerFileBytes(records));
}

// --- List users and Print user list ---------------------------------------------------------

TEST(ListUsers, TwentyPlayersAScreenUnderTheHeadingThenThePauseAndTheRest) {
  // With the free records left out there are 21 players: JOHN SMITH, PLAYER 2 to PLAYER 20 and the
  // one with the long name. That is one more than a screen holds. JOHN SMITH has position 3 but
  // comes first, since the list follows the file and shows the stored position.
  std::vector<PlayerRecord> file = {FreeRecord("990101"),
                                    Make({"JOHN SMITH", "890615", 3, 12, 4, 2500, 'M'})};
  for (int i = 2; i <= 20; ++i) {
    file.push_back(Make({"PLAYER " + std::to_string(i), "8906", i, 0, 0, 0, 'F'}));
    if (i == 10) file.push_back(FreeRecord());
  }
  file.push_back(Make({std::string(30, 'L'), "890101", 21, 1, 1, -5, 'M'}));
  UtilityRig rig;
  // The bytes after the last whole record are too few for a player and must not show up in the
  // list.
  Prepare(rig, PlayerFileBytes(file) + "partial");
  const std::string before = rig.Screen();
  // An earlier item could have left non-stop on. If the list did not clear it, the pause after the
  // first twenty players would be passed over.
  rig.utility.NonStopOffered = rig.utility.NonStop = true;  // cleared at the start
  rig.keys.Type("x").Type("x");

  EXPECT_FALSE(rig.Run(ListUsers));
  ASSERT_EQ(rig.Shown().size(), 2u);
  const std::string heading =
      " User Name                   Last on   Position  Challenged   Lost    Points";
  const LocalScreen& first = rig.Shown()[0];
  EXPECT_EQ(Trimmed(first, 1), heading);
  EXPECT_EQ(first.Cell(1, 1).attribute, kYellowOnBlue);
  EXPECT_EQ(Trimmed(first, 2), "");
  EXPECT_EQ(Trimmed(first, 3),
            " JOHN SMITH                  06/15/89        3       12         4       2500 M");
  EXPECT_EQ(first.Cell(2, 3).attribute, util_colour::kWhiteOnBlue);
  // The date has no day, so blanks stand between the slashes, and 0 points are shown as blanks.
  EXPECT_EQ(Trimmed(first, 4),
            " PLAYER 2                    06/  /89        2        0         0            F");
  // Twenty players from row 3 on end in row 22, so the two free records took up no rows.
  EXPECT_EQ(Trimmed(first, 22).substr(0, 10), " PLAYER 20");
  EXPECT_EQ(first.RowText(24).find("Press any key to continue ..."), 23u);  // not offered

  const LocalScreen& second = rig.Shown()[1];
  EXPECT_EQ(Trimmed(second, 1), heading);
  // 30 letters of name push the line past 78 characters: the sex is cut off.
  EXPECT_EQ(Trimmed(second, 3), " " + std::string(30, 'L') +
                                    "01/01/89       21        1         1         -5");
  // The second screen is cleared before it is filled; otherwise players of the first one would
  // still stand below the last player.
  for (int row = 4; row <= 22; ++row) EXPECT_EQ(Trimmed(second, row), "") << row;
  EXPECT_EQ(second.Cell(40, 10).attribute, kYellowOnBlue);

  EXPECT_FALSE(rig.utility.NonStopOffered);
  EXPECT_FALSE(rig.utility.NonStop);
  ExpectBackAtThePullDown(rig, before);
  EXPECT_FALSE(rig.dir.Exists("vorn.tmp"));
}

TEST(ListUsers, OnlyFreeRecordsShowTheHeadingAlone) {
  UtilityRig rig;
  // A date does not make a record a player: both records have an empty name and neither may take
  // up a row.
  Prepare(rig, PlayerFileBytes({FreeRecord(), FreeRecord("890101")}));
  rig.keys.Type("x");
  EXPECT_FALSE(rig.Run(ListUsers));
  ASSERT_EQ(rig.Shown().size(), 1u);
  EXPECT_EQ(Trimmed(rig.LastShown(), 1).substr(0, 10), " User Name");
  for (int row = 2; row <= 22; ++row) EXPECT_EQ(Trimmed(rig.LastShown(), row), "") << row;
}

// The paper's heading is wider than the screen's and has no points column. Lines end in CR and LF
// as the printer gets them.
std::string PrintedHeading() {
  return "User Name                      Last on        Position    Challenged   Lost\r\n";
}

TEST(PrintUserList, SixtyPlayersAPageWithAFormFeedAndTheHeadingBetween) {
  // The numbers lie around the page length: no player, a short page, exactly one page, and one
  // player more. At 60 the page still breaks after the last player, so the printout ends with a
  // heading that has nothing below it.
  for (int players : {0, 2, 60, 61}) {
    SCOPED_TRACE(players);
    std::vector<PlayerRecord> file = {FreeRecord("890101")};
    for (int i = 1; i <= players; ++i) {
      file.push_back(Make({i == 1 ? "JOHN SMITH" : "P" + std::to_string(i), "890615", i, 12, 4}));
    }
    UtilityRig rig;
    Prepare(rig, PlayerFileBytes(file));
    const std::string before = rig.Screen();
    // Whole division: 2 players give 0 breaks, 60 and 61 give 1.
    const int pageBreaks = players / 60;
    rig.keys.Type("x");  // "Turn on Printer!"
    // There is a wait at each page break, between the one for the printer notice and the one at
    // the end. That makes 2 + pageBreaks screens in all.
    for (int i = 0; i < pageBreaks; ++i) rig.keys.Type("x");
    rig.keys.Type("x");

    EXPECT_FALSE(rig.Run(PrintUserList));
    ASSERT_EQ(rig.Shown().size(), static_cast<std::size_t>(2 + pageBreaks));
    EXPECT_EQ(rig.Shown()[0].RowText(11).find("Turn on Printer!"), 32u);
    EXPECT_TRUE(ShowsPauseBox(rig.Shown()[0]));
    // The printer notice stays on row 11 through a short printout. A page break puts up its own
    // pause, and afterwards that row is empty.
    EXPECT_EQ(Trimmed(rig.LastShown(), 11), pageBreaks > 0 ? "" : Trimmed(rig.Shown()[0], 11));

    std::string want = PrintedHeading();
    for (int i = 1; i <= players; ++i) {
      std::string name = i == 1 ? "JOHN SMITH" : "P" + std::to_string(i);
      // The name takes 30 columns, the date 8, six blanks follow, and the position is
      // right-aligned in 6, so its last digit stands in column 50.
      want += PadRight(name, 30) + "06/15/89" + std::string(6, ' ') + PadLeft(std::to_string(i), 6) +
              "           12         4\r\n";
      if (i % 60 == 0) want += "\f\r\n" + PrintedHeading();
    }
    EXPECT_EQ(rig.Printed(), want);
    if (players > 0) {
      const std::string line =
          "JOHN SMITH                    06/15/89           1           12         4\r\n";
      // The expected text above is put together by the padding helpers; this line is written out
      // in full, so a wrong width there cannot hide a wrong printout.
      EXPECT_EQ(rig.Printed().substr(PrintedHeading().size(), line.size()), line);
    }
    ExpectBackAtThePullDown(rig, before);
  }
}

TEST(PrintUserList, EscStopsThePrintoutAfterThePlayerBeingPrinted) {
  std::vector<PlayerRecord> file;
  for (int i = 1; i <= 61; ++i) file.push_back(Make({"P" + std::to_string(i), "890615", i, 12, 4}));
  UtilityRig rig;
  Prepare(rig, PlayerFileBytes(file));
  const std::string before = rig.Screen();
  rig.keys.Type("x");  // "Turn on Printer!"
  // Two looks at the keyboard for that key, then one after each player printed.
  rig.keys.OnLook([&](int look) {
    // Two looks go to the first key, so look 12 is the one after player 12 - 2 = 10. Esc takes
    // effect there, with the tenth line already on paper.
    if (look == 12) rig.keys.PressNow("\x1b");
  });
  rig.keys.Type("x");
  EXPECT_FALSE(rig.Run(PrintUserList));
  std::string want = PrintedHeading();
  for (int i = 1; i <= 10; ++i) {
    want += PadRight("P" + std::to_string(i), 30) + "06/15/89" + std::string(6, ' ') +
            PadLeft(std::to_string(i), 6) + "           12         4\r\n";
  }
  // A stopped printout still ends with a form feed, so that the paper is left at the top of a
  // page.
  EXPECT_EQ(rig.Printed(), want + "\f\r\n");
  ASSERT_EQ(rig.Shown().size(), 2u);
  EXPECT_EQ(Trimmed(rig.LastShown(), 13).find("Printout stopped after 10 players"), 24u);
  EXPECT_TRUE(ShowsPauseBox(rig.LastShown()));
  ExpectBackAtThePullDown(rig, before);

  // Esc at the pause between pages stops there, the paper at the top of the next page.
  UtilityRig paused;
  Prepare(paused, PlayerFileBytes(file));
  // One key for the printer notice, Esc at the pause after page one, and one for the box that
  // tells how many were printed.
  paused.keys.Type("x").Type("\x1b").Type("x");
  EXPECT_FALSE(paused.Run(PrintUserList));
  const std::string printed = paused.Printed();
  EXPECT_EQ(printed.substr(printed.size() - 3), "\f\r\n");
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 62);  // heading, 60, form feed
  EXPECT_NE(Trimmed(paused.LastShown(), 13).find("Printout stopped after 60 players"),
            std::string::npos);
  EXPECT_EQ(paused.keys.Queued(), 0u);
}

// --- Delete Users ----------------------------------------------------------------------------

struct DateDeletion {
  // For a cut-off of 5 June 1989. OLD TIMER is one day too old, ON THE DAY is exactly on it and
  // stays, and the player without a date counts as older. The free record's date is later than the
  // cut-off, so it stays too: this item goes by the date and not by the name.
  std::vector<PlayerRecord> file = {
      Make({"OLD TIMER", "890604", 1}),  Make({"ON THE DAY", "890605", 2}),
      FreeRecord("890701"),              Make({"NEVER PLAYED", "", 4}),
      Make({"RECENT ONE", "891231", 5}), Make({"OLD TOO", "880605", 6}),
      Make({"NEXT YEAR", "900101", 7}),
  };
};

TEST(DeleteUsers, PlayersNotSeenSinceTheDateArePurgedTheRestRenumbered) {
  DateDeletion d;
  UtilityRig rig;
  Prepare(rig, PlayerFileBytes(d.file));
  const std::string before = rig.Screen();
  rig.keys.Type("y\r");               // "Do you really want to delete by date?"
  rig.keys.Type("6\r").Type("5\r").Type("89\r");
  rig.keys.Type("\r");                // "Is this correct" stays Yes
  rig.keys.Type("x");

  EXPECT_FALSE(rig.Run(DeleteUsers));
  EXPECT_EQ(rig.dir.Read("vorn.sav"), PlayerFileBytes(d.file));
  // Records 0, 3 and 5 are gone. The free record at index 2 is kept and gets a position like the
  // others, so the four that remain are numbered 1 to 4.
  EXPECT_EQ(rig.dir.Read("VORN.USR"), Renumbered({d.file[1], d.file[2], d.file[4], d.file[6]}));

  // The keys are y, Enter, 6, Enter, 5, Enter, 8, 9, Enter, which is nine, then the Enter that
  // confirms and the last x. Index 9 is thus the tenth wait.
  ASSERT_EQ(rig.Shown().size(), 11u);  // a wait for every key
  const LocalScreen& asked = rig.Shown()[9];  // the Enter at "Is this correct"
  std::vector<std::string> lines = InsideLines(asked);
  EXPECT_EQ(lines[4], " Enter month as NN  6_");
  EXPECT_EQ(lines[6], " Enter day as NN    5_");
  EXPECT_EQ(lines[8], " Enter year as NN   89");
  // The backup is done before the date is confirmed, so a No at that question still leaves a
  // vorn.sav behind.
  EXPECT_EQ(lines[9], " Backing up users file ....   Done");
  EXPECT_EQ(lines[14], " This is the date you entered  890605");
  // A month and a day of one digit are filled up with a zero: 6, 5 and 89 become 890605.
  EXPECT_EQ(lines[17].substr(0, 29), " Is this correct (Y or n)   Y");

  lines = InsideLines(rig.LastShown());
  // The free record has a line with an empty name and is counted: 7 records, 3 purged and 4 saved.
  const std::vector<std::string> want = {
      "OLD TIMER     ..... Purged",      "ON THE DAY     ..... Saved",
      "     ..... Saved",                "NEVER PLAYED     ..... Purged",
      "RECENT ONE     ..... Saved",      "OLD TOO     ..... Purged",
      "NEXT YEAR     ..... Saved",       "Total number of users       7",
      "",                                "Total number of deletions   3",
      "",                                "Total number of users saved  4"};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12), want);
  EXPECT_EQ(rig.LastShown().Cell(2, 2).attribute, ColourAttribute(kLightCyan, kBlue));
  EXPECT_EQ(rig.LastShown().Cell(30, 9).attribute, ColourAttribute(kYellow, kBlue));
  ExpectBackAtThePullDown(rig, before);
}

// The dates compare with the two-digit years read in the century window of the web ladder (80
// to 99 the 1900s, 00 to 79 the 2000s), not as texts: a cut-off in 2025 purges the players last
// on in the 1980s and 1990s, and one in 1989 keeps those last on after 2000.
TEST(DeleteUsers, DatesCompareAcrossTheCentury) {
  struct Case {
    const char* lastOn;
    bool purged;
  };
  const struct {
    int month, day, year;
    std::vector<Case> players;
  } cutOffs[] = {
      {1, 1, 25,
       {{"891231", true},   // 1989, though "89" sorts after "25"
        {"990101", true},
        {"800101", true},   // the sysop's first record
        {"241231", true},
        {"250101", false},  // on the very day
        {"250102", false},
        {"790101", false},  // 2079
        {"", true},         // no turn yet: always older
        {"ABCDEF", false}}},  // edited into no date: compared as the text, as before
      {6, 15, 89,
       {{"240101", false},  // 2024, though "24" sorts before "89"
        {"000101", false},
        {"890614", true},
        {"890615", false},
        {"800101", true},
        {"", true}}},
      {1, 1, 80, {{"800101", false}, {"791231", false}, {"", true}}},
  };
  // The last cut-off is the edge of the window: 80 is read as 1980 and 79 as 2079, so a player
  // last on in "791231" is later than the cut-off and stays, although the digits are smaller.
  for (const auto& cutOff : cutOffs) {
    SCOPED_TRACE(std::to_string(cutOff.year) + "-" + std::to_string(cutOff.month) + "-" +
                 std::to_string(cutOff.day));
    std::vector<PlayerRecord> file;
    std::vector<PlayerRecord> kept;
    for (std::size_t i = 0; i < cutOff.players.size(); ++i) {
      const Case& c = cutOff.players[i];
      file.push_back(Make({"LAST ON " + std::string(c.lastOn), c.lastOn, static_cast<int>(i + 1)}));
      // The expected file is gathered in file order, so the rebuilt one must keep the players'
      // order as well as the right players.
      if (!c.purged) kept.push_back(file.back());
    }
    UtilityRig rig;
    Prepare(rig, PlayerFileBytes(file));
    rig.keys.Type("y\r");
    rig.keys.Type(std::to_string(cutOff.month) + "\r" + std::to_string(cutOff.day) + "\r" +
                  std::to_string(cutOff.year) + "\r");
    rig.keys.Type("\rx");
    EXPECT_FALSE(rig.Run(DeleteUsers));
    EXPECT_EQ(rig.keys.Queued(), 0u);
    // Checked ahead of the bytes, so that a failure names the players that were wrongly kept or
    // purged.
    EXPECT_EQ(Names(rig.dir.Read("VORN.USR")), Names(PlayerFileBytes(kept)));
    EXPECT_EQ(rig.dir.Read("VORN.USR"), Renumbered(kept));
  }
}

TEST(DeleteUsers, NoAtEitherQuestionLeavesThePlayerFileAsItWas) {
  struct Case {
    const char* name;
    std::string keys;
    // The backup is made between the two questions: a No at the first leaves no vorn.sav, a No at
    // the second does.
    bool backupWritten;
  };
  const Case cases[] = {
      {"not sure", "\r", false},
      {"the wrong date", "y\r6\r5\r89\rn\r", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DateDeletion d;
    UtilityRig rig;
    Prepare(rig, PlayerFileBytes(d.file));
    const std::string before = rig.Screen();
    rig.keys.Type(c.keys);
    EXPECT_FALSE(rig.Run(DeleteUsers));
    EXPECT_EQ(rig.dir.Read("VORN.USR"), PlayerFileBytes(d.file));
    EXPECT_EQ(rig.dir.Exists("vorn.sav"), c.backupWritten);
    ExpectBackAtThePullDown(rig, before);
  }
}

TEST(DeleteUsers, OnSixtyOnePlayersEveryLineIsSeenOnceAndTheTotalsAtTheEnd) {
  std::vector<PlayerRecord> file;
  for (int i = 1; i <= 61; ++i) {
    // Each third player is before the cut-off: 3, 6 and so on up to 60 make 20 deletions, and 41
    // stay.
    file.push_back(Make({"P" + std::to_string(i), i % 3 == 0 ? "880101" : "900101", i}));
  }
  UtilityRig rig;
  Prepare(rig, PlayerFileBytes(file));
  rig.keys.Type("y\r6\r5\r89\r\r");
  rig.keys.Type("xxxx");  // three full pages, then the totals
  EXPECT_FALSE(rig.Run(DeleteUsers));
  EXPECT_EQ(rig.keys.Queued(), 0u);
  // The earlier screens are waits for the typed answers. Only the last four are pauses over the
  // list, and counting the others would disturb the sightings.
  const std::vector<LocalScreen> pauses(rig.Shown().end() - 4, rig.Shown().end());
  const std::map<std::string, int> seen = Sightings(pauses);
  for (int i = 1; i <= 61; ++i) {
    std::string line = "P" + std::to_string(i) + (i % 3 == 0 ? "     ..... Purged" : "     ..... Saved");
    // The count is looked up only if the line was seen, since at() throws for a missing key; a
    // lost line then reads as 0 and fails with its text.
    EXPECT_EQ(seen.count(line) ? seen.at(line) : 0, 1) << line;
  }
  const std::vector<std::string> totals = {"Total number of users       61", "",
                                           "Total number of deletions   20", "",
                                           "Total number of users saved  41"};
  const std::vector<std::string> last = VisibleLines(pauses.back());
  // Searches for the totals as one unbroken block, so they have to be in sight together at the
  // last pause and not split over two.
  auto at = std::search(last.begin(), last.end(), totals.begin(), totals.end());
  EXPECT_NE(at, last.end()) << UtilityRig::ScreenText(pauses.back());
  EXPECT_EQ(Records(rig.dir.Read("VORN.USR")).size(), 41u);
}

// --- Delete User by Name --------------------------------------------------------------------

TEST(DeleteUserByName, BlanksTheFirstOfTwoEqualNamesAndRebuildsAtNo) {
  // The two Janes differ in case only, and there is a free record between them. One deletion must
  // take the first Jane and leave the second.
  std::vector<PlayerRecord> file = {Make({"ANN LEE", "890101", 1}), Make({"jane doe", "890102", 2}),
                                    FreeRecord(), Make({"JANE DOE", "890103", 4}),
                                    Make({"BOB RAY", "890104", 5})};
  UtilityRig rig;
  Prepare(rig, PlayerFileBytes(file) + "part");
  const std::string before = rig.Screen();
  // The y goes on to a further name. The last Enter accepts the shown N, which ends the questions
  // and starts the rebuild.
  rig.keys.Type("Jane Doe\r").Type("y\r");
  rig.keys.Type("nobody\r").Type("\r");

  EXPECT_FALSE(rig.Run(DeleteUserByName));
  // The rebuild drops records with an empty name, so the blanked Jane and the old free record both
  // go. The file shrinks from five records to three.
  EXPECT_EQ(rig.dir.Read("VORN.USR"), Renumbered({file[0], file[3], file[4]}));
  EXPECT_EQ(rig.dir.Read("vorn.sav"), PlayerFileBytes(file));  // the way back: every whole record
  // The working copy keeps its five places, with empty names at the blanked ones. Places are
  // removed only on the way from here to the new player file.
  EXPECT_EQ(Names(rig.dir.Read("vorn.tmp")),
            (std::vector<std::string>{"ANN LEE", "", "", "JANE DOE", "BOB RAY"}));

  // Nine keys for the name, two for y, seven for nobody and the last Enter make 19. The tenth
  // wait, index 9, is the first one at the question about more.
  ASSERT_EQ(rig.Shown().size(), 19u);  // a wait for every key
  std::vector<std::string> lines = InsideLines(rig.Shown()[9]);  // at "purge more?"
  // The name was typed as "Jane Doe" and is shown and searched for in upper case.
  EXPECT_EQ(lines[3].substr(0, 30), " Enter user FULL name JANE DOE");
  EXPECT_EQ(lines[4], " Searching for JANE DOE");
  EXPECT_EQ(lines[5], " User found and deleted");
  EXPECT_EQ(lines[7].substr(0, 41), " Would you like to purge more? (y or N) N");
  EXPECT_EQ(rig.Shown()[9].Cell(2, 7).attribute, ColourAttribute(kLightRed, kBlack));
  lines = InsideLines(rig.LastShown());
  EXPECT_EQ(lines[5], " User not found!");
  EXPECT_TRUE(rig.LastShown().CursorVisible());
  ExpectBackAtThePullDown(rig, before);
}

// A name an older door stored with control bytes is listed with a "?" for each, as the door
// shows it, and that shown name finds its player.
TEST(DeleteUserByName, ANameWithControlBytesIsListedAndFoundAsShown) {
  // Three bytes of EVE's name are control bytes: 0x1b, 0x07 and 0x9b. The literal is split before
  // "2J" because a hex escape takes in any hex digits after it, and the 2 would become part of the
  // number.
  std::vector<PlayerRecord> file = {Make({"ANN LEE", "890101", 1}),
                                    Make({"EVE \x1b]0;X\a\x9b" "2J", "890102", 2}),
                                    Make({"BOB RAY", "890104", 3})};
  {
    UtilityRig rig;
    Prepare(rig, PlayerFileBytes(file));
    rig.keys.Type("x");
    EXPECT_FALSE(rig.Run(ListUsers));
    // Three question marks stand for the three bytes, and the other characters are shown as
    // stored, so the name keeps its length.
    EXPECT_EQ(Trimmed(rig.Shown()[0], 4).substr(0, 16), " EVE ?]0;X??2J  ");
  }
  UtilityRig rig;
  Prepare(rig, PlayerFileBytes(file));
  // What the sysop can read on the screen is what has to be typed, in either case. The search
  // therefore has to compare the shown form of the stored name.
  rig.keys.Type("eve ?]0;x??2j\r").Type("n\r");
  EXPECT_FALSE(rig.Run(DeleteUserByName));
  EXPECT_EQ(rig.dir.Read("VORN.USR"), Renumbered({file[0], file[2]}));
}

TEST(DeleteUserByName, EscOrAnEmptyNameLeavesThePlayerFileUnchanged) {
  // Two of these blank ANN LEE in the working copy and then leave at the next name, by Esc or by
  // an empty line. The deletion counts only once the question about more is answered with No, so
  // it must not reach the player file.
  const std::string keys[] = {"\r", "\x1b", "ANN LEE\ry\r\x1b", "ANN LEE\ry\r\r", "ann\x1b"};
  for (const std::string& k : keys) {
    SCOPED_TRACE(k);
    // The positions 7 and 9 would become 1 and 2 in a rebuild, so even a rewrite that loses no
    // player would be noticed.
    std::vector<PlayerRecord> file = {Make({"ANN LEE", "890101", 7}), Make({"BOB RAY", "", 9})};
    UtilityRig rig;
    Prepare(rig, PlayerFileBytes(file));
    const std::string before = rig.Screen();
    rig.keys.Type(k);
    EXPECT_FALSE(rig.Run(DeleteUserByName));
    EXPECT_EQ(rig.dir.Read("VORN.USR"), PlayerFileBytes(file));
    EXPECT_FALSE(rig.dir.Exists("vorn.sav"));
    ExpectBackAtThePullDown(rig, before);
  }
}

// --- Verify users file ----------------------------------------------------------------------

std::string IndexOf(const std::vector<std::string>& names) {
  // The bytes of a PCBoard index file, one record for each name in the order given. The bytes
  // ahead of the name are set to values other than 0, so a reader that takes them into the name
  // finds no match.
  std::string bytes;
  for (const std::string& name : names) {
    UserIndexRecord r;
    r.Unused0[0] = 0x12;
    r.Unused0[1] = 0x34;
    r.Name.Set(name);
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  return bytes;
}

TEST(VerifyUsersFile, DeletesThePlayersPcboardDoesNotKnowAndKeepsTheOthers) {
  // The index holds the first 25 characters, and the comparison is with the full name, so this
  // player counts as unknown.
  const std::string longName = "JOHNATHAN JACOB JINGLEHEIMERS";  // 29 letters, 25 in the index
  std::vector<PlayerRecord> file = {
      Make({"john smith", "890101", 1}), Make({"JANE UNKNOWN", "890102", 2}),
      Make({"1ST PLAYER", "890103", 3}), Make({"ZED NOINDEX", "890104", 4}),
      Make({longName, "890105", 5}),     Make({"JOHN SMITH", "890106", 6}),
      Make({"ANNA BELL", "890107", 7})};
  UtilityRig rig;
  ::mkdir((rig.dir / "pcb").c_str(), 0755);
  // The folder and the files are in mixed case on disk, and the configured folder is "PCB\\", so
  // they must be found without regard to case. The tail after the last index record is too short
  // for a name.
  rig.dir.Write("pcb/PCBNDX.J", IndexOf({"Jim Beam", "John Smith", longName}) + "partial");
  rig.dir.Write("pcb/pcbndx.A", IndexOf({"ANNA BELL"}));
  // A name that starts with a digit has no index to look in, even with a file of that ending
  // there. Such a player is deleted, while one whose letter has no index file is kept.
  rig.dir.Write("pcb/pcbndx.1", IndexOf({"1ST PLAYER"}));  // never read
  rig.utility.PcbUsersDir = "PCB\\";
  Prepare(rig, PlayerFileBytes(file));
  const std::string before = rig.Screen();
  rig.keys.Type("x").Type("x");

  EXPECT_FALSE(rig.Run(VerifyUsersFile));
  // Three go: the unknown Jane, the one with the digit and the long name. ZED NOINDEX stays
  // because a missing index proves nothing about the player, and JOHN SMITH stays twice, since
  // equal names are verified one by one.
  EXPECT_EQ(rig.dir.Read("VORN.USR"), Renumbered({file[0], file[3], file[5], file[6]}));

  ASSERT_EQ(rig.Shown().size(), 2u);
  const std::vector<std::string> want = {
      "Backing up user file",
      "JOHN SMITH Verified...",
      "JANE UNKNOWN Not found...    Deleted...",
      "Pcboard user index file not found",
      "1ST PLAYER Not found...    Deleted...",
      "Pcboard user index file not found",
      "ZED NOINDEX Saved...",
      longName + " Not found...    Deleted...",
      "JOHN SMITH Verified...",
      "ANNA BELL Verified...",
      "",
      "Total users deleted           3",
      "Total users saved             4"};
  std::vector<std::string> lines = InsideLines(rig.Shown()[0]);
  // The first thirteen lines end with the totals; the line about the rebuild follows as the
  // fourteenth, after the first pause.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 13), want);
  EXPECT_NE(rig.Shown()[0].RowText(24).find("Press [N]on-stop or any key to continue"),
            std::string::npos);
  lines = InsideLines(rig.Shown()[1]);
  EXPECT_EQ(lines[13], "Rebuilding user file..  Done");
  EXPECT_NE(rig.Shown()[1].RowText(24).find("Press any key to continue ..."), std::string::npos);
  EXPECT_FALSE(rig.utility.NonStopOffered);
  ExpectBackAtThePullDown(rig, before);
}

TEST(VerifyUsersFile, AnIndexThatCannotBeOpenedNeverEmptiesTheLadder) {
  // A folder of more than 22 characters leaves no room for the index's name in 30.
  for (std::string dir : {"missing\\", "a_folder_of_23_letters\\"}) {
    SCOPED_TRACE(dir);
    std::vector<PlayerRecord> file = {Make({"ANN LEE", "890101", 4}), Make({"BOB RAY", "", 9})};
    UtilityRig rig;
    ::mkdir((rig.dir / "a_folder_of_23_letters").c_str(), 0755);
    // The folder with its backslash has 23 characters, and 23 + 8 = 31 is one over the limit, so
    // the letter falls off the name. The file is really there and does not list ANN LEE: if it
    // were opened, she would be deleted.
    rig.dir.Write("a_folder_of_23_letters/pcbndx.A", IndexOf({"SOMEONE ELSE"}));
    rig.utility.PcbUsersDir = dir;
    Prepare(rig, PlayerFileBytes(file));
    rig.keys.Type("xx");
    EXPECT_FALSE(rig.Run(VerifyUsersFile));
    // Nobody is lost, but the rebuild still runs and turns the positions 4 and 9 into 1 and 2.
    EXPECT_EQ(rig.dir.Read("VORN.USR"), Renumbered(file));
    EXPECT_TRUE(Holds(InsideLines(rig.Shown()[0]), "Total users saved             2"));
  }
}

// 61 players: P1 ... P60 in PCBoard's index but P33, and three Q players whose index is missing.
struct SixtyOnePlayers {
  SixtyOnePlayers() {
    std::vector<std::string> known;
    // 58 P players and the three Q players make 61 records.
    for (int i = 1; i <= 58; ++i) {
      std::string name = "P" + std::to_string(i);
      file.push_back(Make({name, "890101", i}));
      if (i != 33) known.push_back(name);
      // Q20 and Q21 stand between the P players, so the search goes back and forth between the two
      // letters. No index is written for Q, and these three must be saved.
      if (i == 20 || i == 21 || i == 45) file.push_back(Make({"Q" + std::to_string(i), "890101"}));
    }
    index = IndexOf(known);
  }
  std::vector<PlayerRecord> file;
  std::string index;
};

TEST(VerifyUsersFile, EveryLineIsSeenOnceAndTheTotalsStayAboveThePauseBox) {
  struct Case {
    const char* name;
    std::string keys;
  };
  // Five pauses: three full pages, the totals, and the end of the rebuild. With N at the first
  // pause the next stop is the last one.
  const Case cases[] = {{"a key at each pause", std::string(5, 'x')},
                        {"non-stop from the first pause", "Nx"}};
  // 57 verified P players and the three Q players are saved; P33 is the single deletion.
  const std::string kSaved = "Total users saved            60";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SixtyOnePlayers players;
    UtilityRig rig;
    rig.dir.Write("pcbndx.P", players.index);
    rig.utility.PcbUsersDir = "";
    Prepare(rig, PlayerFileBytes(players.file));
    rig.keys.Type(c.keys);
    EXPECT_FALSE(rig.Run(VerifyUsersFile));
    EXPECT_EQ(rig.keys.Queued(), 0u);
    const std::vector<LocalScreen>& pauses = rig.Shown();
    const std::map<std::string, int> seen = Sightings(pauses);
    const std::vector<LocalScreen> last(pauses.end() - 1, pauses.end());
    const std::map<std::string, int> atTheEnd = Sightings(last);
    if (c.keys == "Nx") {
      ASSERT_EQ(pauses.size(), 2u);
      // Non-stop: the last lines scrolled up above the box, the totals below them.
      EXPECT_EQ(VisibleLines(pauses[1])[16], "P58 Verified...");
    } else {
      ASSERT_EQ(pauses.size(), 5u);
      for (const PlayerRecord& r : players.file) {
        const std::string name = r.FullName.Get();
        const std::string verified = name + " Verified...";
        const std::string deleted = name + " Not found...    Deleted...";
        const std::string saved = name + " Saved...";
        // A map counts a key as 0 or 1, so the sum says that exactly one of the three verdicts was
        // shown for this player.
        EXPECT_EQ(seen.count(verified) + seen.count(deleted) + seen.count(saved), 1u) << name;
        for (const std::string& line : {verified, deleted, saved}) {
          if (seen.count(line)) {
            EXPECT_EQ(seen.at(line), 1) << line;
          }
        }
      }
      EXPECT_EQ(seen.at("P33 Not found...    Deleted..."), 1);
      EXPECT_EQ(seen.at("Q20 Saved..."), 1);
      EXPECT_EQ(seen.at("Pcboard user index file not found"), 1);  // said once for pcbndx.Q
      // The totals are seen at their own pause and stay on the screen for the last one.
      EXPECT_EQ(Sightings({pauses[3]}).count(kSaved), 1u);
    }
    EXPECT_EQ(atTheEnd.count("Total users deleted           1"), 1u);
    EXPECT_EQ(atTheEnd.count(kSaved), 1u);
    EXPECT_EQ(atTheEnd.count("Rebuilding user file..  Done"), 1u);
    EXPECT_TRUE(ShowsPauseBox(pauses.back()));
    std::vector<PlayerRecord> kept = players.file;
    // Without the Q players P33 would be at index 32; Q20 and Q21 come before it and move it to
    // 34.
    kept.erase(kept.begin() + 34);  // P33, behind Q20 and Q21
    EXPECT_EQ(rig.dir.Read("VORN.USR"), Renumbered(kept));
  }
}

// --- Edit User file -------------------------------------------------------------------------

TEST(EditUserFile, EditsOnePlayerAndRebuildsTheFileRenumbered) {
  // The free record in front will be dropped, and JOHN SMITH starts with negative points and a
  // blank sex, so the edit has to replace both.
  std::vector<PlayerRecord> file = {FreeRecord(), Make({"ANN LEE", "890101", 1}),
                                    Make({"JOHN SMITH", "890615", 2, 12, 4, -2500, ' '})};
  UtilityRig rig;
  Prepare(rig, PlayerFileBytes(file));
  const std::string before = rig.Screen();
  rig.keys.Type("john smith\r");
  rig.keys.Type("890701\r");     // LastOn
  rig.keys.Type("9\r");          // Position: renumbered by the rebuild all the same
  rig.keys.Type("7\r");          // TimesChallenged
  rig.keys.Extended(scan::kDown);  // TimesLost kept
  rig.keys.Type("-12x34\r");     // Points: only the digits count
  rig.keys.Type("q\r").Type("f\r");  // Sex: asked again until M or F
  rig.keys.Type("\r");           // "Is this all correct?"
  rig.keys.Type("quit\r");

  EXPECT_FALSE(rig.Run(EditUserFile));
  // Only what was typed differs from the stored record. The 9 typed as the position is overruled
  // by the rebuild, which makes this record the second, and the count of losses stays 4 because
  // Down left the field alone.
  PlayerRecord edited = file[2];
  edited.LastOn.Set("890701");
  edited.TimesChallenged.Set(7);
  edited.Points.Set(1234);
  edited.Sex = 'F';
  EXPECT_EQ(rig.dir.Read("VORN.USR"), Renumbered({file[1], edited}));

  // The form as the sysop confirms it.
  std::size_t confirm = rig.Shown().size() - 6;
  // The last six waits are the Enter that confirms and the five keys of quit, so size - 6 is the
  // form just before it is accepted.
  const LocalScreen& form = rig.Shown()[confirm];
  std::vector<std::string> lines = InsideLines(form);
  EXPECT_EQ(lines[0], "    Enter QUIT to terminate                      Record:  2");
  // A field shows its free room as underscores: 10 letters and 20 underscores are the 30 places of
  // a name.
  EXPECT_EQ(lines[3], " Enter users Full name JOHN SMITH" + std::string(20, '_'));
  EXPECT_EQ(lines[4], " Date last on (YYMMDD) 890701");
  EXPECT_EQ(lines[5], " Position                9__");
  EXPECT_EQ(lines[6], " Times Challenged        7_____");
  EXPECT_EQ(lines[7], " Times lost              4_____");
  // The field still shows the text as it was typed; the other characters are dropped only when the
  // number is taken from it.
  EXPECT_EQ(lines[8], " Total points            -12x34__");
  EXPECT_EQ(lines[9], " Users Sex               F");
  EXPECT_EQ(lines[12].substr(0, 24), " Is this all correct?   ");
  EXPECT_EQ(form.Cell(54, 2).attribute, ColourAttribute(kLightRed, kBlack));
  EXPECT_EQ(form.Cell(60, 2).attribute, ColourAttribute(kWhite, kBlack));
  ExpectBackAtThePullDown(rig, before);
}

TEST(EditUserFile, NothingIsWrittenUnlessAnEditIsConfirmed) {
  struct Case {
    const char* name;
    std::string keys;
    bool notFoundShown;
  };
  const Case cases[] = {
      {"quit at once", "QUIT\r", false},
      {"a name not there", "nobody\r quit\r", true},
      {"an edit not confirmed", "ann lee\r\r\r\r\r\r\rn\rQuit\r", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A rebuild would drop the free record and turn position 5 into 1, so an unchanged file shows
    // that none took place.
    std::vector<PlayerRecord> file = {Make({"ANN LEE", "890101", 5, 0, 0, 0, 'F'}), FreeRecord()};
    UtilityRig rig;
    Prepare(rig, PlayerFileBytes(file));
    const std::string before = rig.Screen();
    rig.keys.Type(c.keys);
    EXPECT_FALSE(rig.Run(EditUserFile));
    EXPECT_EQ(rig.dir.Read("VORN.USR"), PlayerFileBytes(file));
    // The edit that was answered with n has not reached the working copy either, so a later
    // confirmed edit could not carry it along.
    EXPECT_EQ(rig.dir.Read("vorn.tmp"), PlayerFileBytes(file));
    EXPECT_EQ(rig.EverShown("  User name not found:  NOBODY"), c.notFoundShown);
    ExpectBackAtThePullDown(rig, before);
  }
}

// --- the confirmations ------------------------------------------------------------------------

// Every yes/no question of the user menu, answered every way: Esc and Ctrl-C (and a key past a
// shown Y) back out with the player file byte for byte as it was; a typed "y", or Enter on a
// shown Y, goes ahead.
TEST(PlayerConfirmations, OnlyATypedYOrEnterOnAShownYesChangesThePlayerFile) {
  const std::string esc = "\x1b", ctrlC = "\x03";
  struct Case {
    const char* name;
    std::function<void(UtilityContext&)> run;
    std::string reach;   // the keys up to the question
    // A function and not a text, because some answers are extended keys that are queued by their
    // scan code.
    std::function<void(testing::WaitedKeys&)> answer;
    std::string after;   // what the operation asks for then
    // Whether the player file differs from its old bytes after the run.
    bool changes;
  };
  auto keys = [](std::string text) {
    // The text is captured by value, since the function is called from the table long after this
    // parameter is gone.
    return [text](testing::WaitedKeys& k) { k.Type(text); };
  };
  auto extended = [](int scanCode) {
    return [scanCode](testing::WaitedKeys& k) { k.Extended(scanCode); };
  };
  // The cut-off lies between the two players' dates of 1 January 1989 and 1 January 1990, so going
  // ahead removes ANN LEE and the change shows.
  const std::string date = "y\r6\r5\r89\r";
  // The date 999999 and the sex M differ from what is stored, so a confirmed edit is certain to
  // change the file. The four Enters after the date keep the position, the two counts and the
  // points.
  const std::string edit = "ann lee\r999999\r\r\r\r\rm\r";  // to "Is this all correct?"
  // The same key means different things by the answer shown. At "purge more?" the shown N means
  // that the sysop is done, so moving past it writes the deletions and only Esc or Ctrl-C drops
  // them. At the other questions moving past a shown Y is not a yes, but after a typed y it is.
  const Case cases[] = {
      {"delete by date? Esc", DeleteUsers, "", keys(esc), "", false},
      {"delete by date? Ctrl-C", DeleteUsers, "", keys(ctrlC), "", false},
      {"delete by date? Enter on N", DeleteUsers, "", keys("\r"), "", false},
      {"the month: Esc", DeleteUsers, "y\r", keys("13" + esc), "", false},
      {"the day: Esc", DeleteUsers, "y\r6\r", keys(esc), "", false},
      {"the year: Esc", DeleteUsers, "y\r6\r5\r", keys("89" + esc), "", false},
      {"is this correct? Esc", DeleteUsers, date, keys(esc), "", false},
      {"is this correct? Ctrl-C", DeleteUsers, date, keys(ctrlC), "", false},
      {"is this correct? Ctrl-End", DeleteUsers, date, extended(scan::kCtrlEnd), "", false},
      {"is this correct? Down", DeleteUsers, date, extended(scan::kDown), "", false},
      {"is this correct? F3", DeleteUsers, date, extended(scan::kF3), "", false},
      {"is this correct? n", DeleteUsers, date, keys("n\r"), "", false},
      {"is this correct? Enter on Y", DeleteUsers, date, keys("\r"), "x", true},
      {"is this correct? y, Down", DeleteUsers, date,
       [](testing::WaitedKeys& k) { k.Type("y").Extended(scan::kDown); }, "x", true},
      {"purge more? Esc", DeleteUserByName, "ANN LEE\r", keys(esc), "", false},
      {"purge more? Ctrl-C", DeleteUserByName, "ANN LEE\r", keys(ctrlC), "", false},
      {"purge more? y, then Esc", DeleteUserByName, "ANN LEE\r", keys("y" + esc), "", false},
      {"purge more? Enter on N", DeleteUserByName, "ANN LEE\r", keys("\r"), "", true},
      {"purge more? n", DeleteUserByName, "ANN LEE\r", keys("n\r"), "", true},
      {"purge more? Down past N", DeleteUserByName, "ANN LEE\r", extended(scan::kDown), "",
       true},
      {"all correct? Esc", EditUserFile, edit, keys(esc), "quit\r", false},
      {"all correct? Ctrl-C", EditUserFile, edit, keys(ctrlC), "quit\r", false},
      {"all correct? Down past Y", EditUserFile, edit, extended(scan::kDown), "quit\r", false},
      {"all correct? PgDn past Y", EditUserFile, edit, extended(scan::kPgDn), "quit\r", false},
      {"all correct? n", EditUserFile, edit, keys("n\r"), "quit\r", false},
      {"all correct? Enter on Y", EditUserFile, edit, keys("\r"), "quit\r", true},
      {"all correct? y, PgDn", EditUserFile, edit,
       [](testing::WaitedKeys& k) { k.Type("y").Extended(scan::kPgDn); }, "quit\r", true},
      // Esc in a field of the player goes back to the name, the player as stored.
      {"date last on: Esc", EditUserFile, "ann lee\r", keys("999999" + esc), "quit\r", false},
      {"position: Esc", EditUserFile, "ann lee\r999999\r", keys("0" + esc), "quit\r", false},
      {"times challenged: Esc", EditUserFile, "ann lee\r999999\r\r", keys("9" + esc),
       "quit\r", false},
      {"times lost: Esc", EditUserFile, "ann lee\r999999\r\r\r", keys(esc), "quit\r", false},
      {"points: Esc", EditUserFile, "ann lee\r999999\r\r\r\r", keys("77" + esc), "quit\r",
       false},
      {"sex: Esc", EditUserFile, "ann lee\r999999\r\r\r\r\r", keys("q\r" + esc), "quit\r",
       false},
      // Esc at the name leaves the item unwritten, changes confirmed before it included.
      {"the name: Esc", EditUserFile, edit + "\r", keys(esc), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PlayerRecord> players = {Make({"ANN LEE", "890101", 1, 0, 0, 0, 'F'}),
                                               Make({"BOB RAY", "900101", 2})};
    const std::string file = PlayerFileBytes(players);
    UtilityRig rig;
    Prepare(rig, file);
    const std::string before = rig.Screen();
    // The three parts are queued in the order in which they are used: up to the question, the
    // answer, and what the item still asks for afterwards, such as quit to leave the edit form.
    rig.keys.Type(c.reach);
    c.answer(rig.keys);
    rig.keys.Type(c.after);
    EXPECT_FALSE(rig.Run(c.run));
    EXPECT_EQ(rig.dir.Read("VORN.USR") != file, c.changes);
    ExpectBackAtThePullDown(rig, before);
    // The deletions keep the player file as it was in vorn.sav, whenever they rewrite it.
    if (c.changes && c.run.target<void (*)(UtilityContext&)>() != nullptr &&
        *c.run.target<void (*)(UtilityContext&)>() != EditUserFile) {
      // The target of the std::function is the plain function it holds, which is how the edit is
      // told apart from the two deletions. The backup must be the file from before the run, since
      // it is the sysop's way back.
      EXPECT_EQ(rig.dir.Read("vorn.sav"), file);
    }
  }
}

// --- a terminal that goes away -------------------------------------------------------------

TEST(PlayerMaintenance, ATerminalGoneAtAQuestionChangesNoPlayer) {
  struct Case {
    const char* name;
    std::function<void(UtilityContext&)> run;
    std::string keys;   // up to the question where the terminal goes
    std::string question;
  };
  // The keys of each row end just short of an answer that would change the file: the cut-off in
  // 1999 would purge ANN LEE, and the edit has a new sex to store.
  const Case cases[] = {
      {"Delete Users", DeleteUsers, "y\r6\r5\r99\r", "Is this correct"},
      {"Delete User by Name", DeleteUserByName, "ANN LEE\r", "purge more?"},
      {"Edit User file", EditUserFile, "ANN LEE\r\r\r\r\r\r", "Users Sex"},
      {"Edit User file", EditUserFile, "ANN LEE\r\r\r\r\r\rm\r", "all correct?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + c.question);
    // The blank sex keeps Enter from passing that question, so the terminal can go away while it
    // is being asked. Position 5 and the free record would show a rebuild.
    std::vector<PlayerRecord> file = {Make({"ANN LEE", "890101", 5, 0, 0, 0, ' '}),
                                      FreeRecord()};
    UtilityRig rig;
    Prepare(rig, PlayerFileBytes(file));
    volatile int hangup = 0;
    // The editor looks at this flag to learn that the terminal is gone; the test raises it from
    // inside a wait.
    rig.utility.Editor().SetHangupFlag(&hangup);
    rig.keys.Type(c.keys).Extended(scan::kHome);  // the last key before the terminal goes
    rig.keys.OnWait([&] {
      // Goes through the whole screen at each wait and raises the flag as soon as the question is
      // in sight, so the keys before it work as usual.
      for (int row = 1; row <= 25; ++row) {
        if (rig.screen.RowText(row).find(c.question) != std::string::npos) hangup = 1;
      }
    });
    EXPECT_FALSE(rig.Run(c.run));
    // Shows that the run really ended through the lost terminal; without this, an item that
    // returned early for another reason would pass as well.
    EXPECT_TRUE(rig.utility.KeyboardGone());
    EXPECT_EQ(rig.dir.Read("VORN.USR"), PlayerFileBytes(file));
    // Even with no more keys to come, the item has to close its own windows on the way out.
    EXPECT_EQ(rig.utility.Windows().OpenCount(), UtilityRig::PullDownDepth());
  }
}

}  // namespace
}  // namespace brimwold
