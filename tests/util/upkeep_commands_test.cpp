// vornutil's upkeep commands on copies of the demo board: each changes the files as its menu
// item does, byte for byte; a dry run writes nothing; a player file in use is left alone with
// 75; a wrong command line or a missing file is 1 with the reason on standard error; the
// listings and the ladder parse as scripts and browsers read them. A few runs of the real
// program check what cron sees of it, and the README's crontab line and the installed systemd
// units do the nightly upkeep as given.
#include "util/upkeep_commands.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/ladder.h"
#include "game/records/player_record.h"
#include "game/records/question_record.h"
#include "platform/dos/file_lock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/game_records.h"
#include "tests/support/installed_units.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_ladder_reader.h"
#include "tests/util/utility_rig.h"
#include "util/player_maintenance.h"
#include "util/question_maintenance.h"

namespace brimwold {
namespace {

using testing::FakeClock;
using testing::HavePython;
using testing::ProgramPath;
using testing::ReadWholeFile;
using testing::ScopedCwd;
using testing::TempDir;
using testing::UtilityRig;
using Files = std::map<std::string, std::string>;

// The demo board copied into `dir`, with the settings its first vornutil run takes.
void CopyDemoBoard(const TempDir& dir) {
  // The recursive copy brings the pcboard folder along, which verify-users needs. The target
  // folder already exists, so the contents of demo/board land directly in it, not in a subfolder.
  std::filesystem::copy(testing::SourcePath("demo/board"), dir.Path(),
                        std::filesystem::copy_options::recursive);
  // Two lines in DOS form: the player file's name, then the folder of PCBoard's users index with
  // its closing backslash. Commands run without --user-file or --pcboard-dir depend on these; one
  // case below removes the file to show that the options are enough without it.
  dir.Write("VORNUTIL.cfg", "VORN.USR\r\npcboard\\\r\n");
}

// Every file under the folder by its path there, but the rig's printer and the lock file a
// command makes when it takes the lock (it stays, and means nothing by itself).
Files FolderFiles(const TempDir& dir) {
  // The whole folder is held in memory as name and bytes, so two snapshots compare with == and
  // stay usable after their folder is gone.
  Files files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
    if (!entry.is_regular_file()) continue;
    // Names are relative to the folder, since two copies of the board lie under different
    // temporary paths and must still compare equal.
    std::string name = std::filesystem::relative(entry.path(), dir.Path()).string();
    // Leaving out .lck files means a comparison of snapshots says nothing about locks; a test that
    // cares whether a lock file was made has to look for it by name.
    if (name != "LPT1" && !name.ends_with(".lck")) files[name] = ReadWholeFile(entry.path().string());
  }
  return files;
}

// The names of the files that differ, for a failure's message.
std::string Differences(const Files& a, const Files& b) {
  std::string names;
  Files both = a;
  // insert leaves names that are already there alone, so `both` is the union of the names. Its
  // bytes are not used; the loop looks them up again in a and b.
  both.insert(b.begin(), b.end());
  for (const auto& [name, bytes] : both) {
    // The two count tests come first so that at() runs only for a name both sides have; it would
    // throw on a file that exists on one side only.
    if (!a.count(name) || !b.count(name) || a.at(name) != b.at(name)) names += " " + name;
  }
  return names.empty() ? " none" : names;
}

// What a run leaves to compare, in-process or as a real program. The status starts at -1, which is
// no exit status, so a run that never set it cannot pass for 0, 1 or 75.
struct CommandRun {
  int status = -1;
  std::string out, err;
};

// The command run in-process in `dir`.
CommandRun RunIn(const TempDir& dir, const std::vector<std::string>& arguments,
                 FakeClock& clock) {
  // The commands name their files relative to the current folder, so the run has to happen with
  // the board as the current folder; the earlier folder comes back when the function returns.
  ScopedCwd cwd(dir.Path());
  std::ostringstream out, err;
  CommandRun run;
  // The command gets its two streams and its clock from here, so its text is caught in strings and
  // its waiting is measured on the clock the caller passed.
  run.status = RunUpkeepCommand(arguments, UpkeepRun{out, err, clock});
  run.out = out.str();
  run.err = err.str();
  return run;
}
// For tests that don't look at the time: each call makes a fresh fake clock, so one run's waiting
// never carries into the next.
CommandRun RunIn(const TempDir& dir, const std::vector<std::string>& arguments) {
  FakeClock clock;
  return RunIn(dir, arguments, clock);
}

// Returns the board's player file with one record added behind the last; nothing is written until
// the caller writes the result. On the demo board the added player is the 13th.
std::string PlayerFileWith(const TempDir& dir, const PlayerRecord& more) {
  return dir.Read("VORN.USR") + testing::PlayerFileBytes({more});
}

// --- the same files as the menu item ---------------------------------------------------------

TEST(UpkeepCommands, EachChangesTheFilesAsItsMenuItemDoesAndSaysWhatItDid) {
  // For cases that run on the demo board as copied.
  const auto nothing = [](const TempDir&) {};
  // Each case is done twice, on two copies of the board: once through the menu with typed keys,
  // once as a command. `prepare` runs on both, so the two start from the same bytes.
  const struct {
    const char* name;
    std::function<void(const TempDir&)> prepare;  // on both copies
    UtilityShell::PullDown menu;
    Operation item;
    // The keys must answer the item's prompts exactly. For purge the date goes in as 1, 12 and 24,
    // the same day as --before 2024-01-12 in the command.
    std::string keys;  // the sysop's, to the item's end
    std::vector<std::string> command;
    std::string summary;
  } cases[] = {
      {"merge", nothing, UtilityShell::PullDown::Question, MergeNewQuestionFile, "xx",
       {"merge"}, "merged 3 questions; question.dat holds 69\n"},
      {"recount of a wrong header",
       [](const TempDir& dir) {
         // The count in the header record is text with a length byte in front. Length 1 and the
         // character '5' make it read 5 while the 66 question records stay as they are, so a
         // recount has something to put right.
         std::string file = dir.Read("QUESTION.DAT");
         file[0] = 1;  // the count's text: "5"
         file[1] = '5';
         dir.Write("QUESTION.DAT", file);
       },
       UtilityShell::PullDown::Question, VerifyQuestionFile, "x", {"recount"},
       "question.dat holds 66 questions; its header said 5\n"},
      {"to-text", nothing, UtilityShell::PullDown::Question, ConvertQuestionFileToTextFile, "x",
       {"to-text"}, "wrote question.txt: the count line and 66 questions\n"},
      {"from-text of a wrong count",
       [](const TempDir& dir) {
         std::string pack = ReadWholeFile(testing::SourcePath("demo/questions/starter.txt"));
         std::size_t end = 0;
         // Each step moves `end` just behind the next CRLF. After 11 steps it stands behind the
         // count line and ten questions, so the count line still says 330 while only ten questions
         // follow.
         for (int line = 0; line < 11; ++line) end = pack.find("\r\n", end) + 2;
         dir.Write("question.txt", pack.substr(0, end));  // "330,0" and 10 questions
       },
       UtilityShell::PullDown::Question, ConvertQuestionTextFileToQuestionFile, "\r\r",
       {"from-text"}, "loaded 10 questions from question.txt; question.dat holds 10\n"},
      {"verify-users, the index folder of VORNUTIL.cfg", nothing, UtilityShell::PullDown::User,
       VerifyUsersFile, "xx", {"verify-users"},
       "deleted 1 of 12 players (not in PCBoard's users index); VORN.USR holds 11 players\n"},
      {"verify-users, the files named on the command line",
       [](const TempDir& dir) {
         // With the settings file gone and the index folder renamed, the command can find its
         // files only through --user-file and --pcboard-dir; falling back on either usual name
         // would fail.
         std::filesystem::remove(dir / "VORNUTIL.cfg");
         std::filesystem::rename(dir / "pcboard", dir / "indexes");
       },
       UtilityShell::PullDown::User, VerifyUsersFile, "xx",
       {"verify-users", "--user-file", "VORN.USR", "--pcboard-dir", "indexes"},
       "deleted 1 of 12 players (not in PCBoard's users index); VORN.USR holds 11 players\n"},
      {"purge", nothing, UtilityShell::PullDown::User, DeleteUsers, "y\r1\r12\r24\r\rx",
       {"purge", "--before", "2024-01-12"},
       "purged 8 of 12 players last on before 2024-01-12; VORN.USR holds 4 players; vorn.sav "
       "holds the file as it was\n"},
      {"delete", nothing, UtilityShell::PullDown::User, DeleteUserByName, "barnaby cole\r\r",
       {"delete", "barnaby cole"},
       "deleted BARNABY COLE; VORN.USR holds 11 players; vorn.sav holds the file as it was\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the block so that the menu's result outlives the rig, which ends before the
    // command's run begins.
    Files menuFiles;
    {
      UtilityRig rig;
      CopyDemoBoard(rig.dir);
      c.prepare(rig.dir);
      // The menu side is given its settings directly. `indexes` exists only after the case that
      // renames the folder, so this picks the same index folder the command of that case names.
      rig.utility.UtilPlayerFile = "VORN.USR";
      rig.utility.PcbUsersDir = rig.dir.Exists("indexes") ? "indexes\\" : "pcboard\\";
      rig.OpenPullDown(c.menu);
      rig.keys.Type(c.keys);
      EXPECT_FALSE(rig.Run(c.item));
      // No key may be left over: an item that ended before reading them all would have taken
      // another path than the case describes.
      EXPECT_EQ(rig.keys.Queued(), 0u);
      menuFiles = FolderFiles(rig.dir);
    }
    TempDir dir;
    CopyDemoBoard(dir);
    c.prepare(dir);
    // Taken after prepare, so that the changes prepare made don't count as the command's work in
    // the check that something changed.
    const Files before = FolderFiles(dir);
    CommandRun run = RunIn(dir, c.command);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.summary);
    EXPECT_EQ(run.err, "");
    const Files commandFiles = FolderFiles(dir);
    // Without this, a menu item and a command that both did nothing would compare equal and the
    // case would pass.
    EXPECT_NE(commandFiles, before) << "nothing changed";
    // Compared inside EXPECT_TRUE so that a failure prints the names of the differing files and
    // not the bytes of whole record files.
    EXPECT_TRUE(commandFiles == menuFiles)
        << "files that differ from the menu item's:" << Differences(commandFiles, menuFiles);
  }
}

// --- what writes nothing ---------------------------------------------------------------------

TEST(UpkeepCommands, ADryRunNamesThePlayersThatWouldGoAndWritesNothing) {
  // The cases also fix how the words are read: --before=DATE in one word, an option between two
  // names, a name in mixed case. The purge limit is exclusive: with 2024-01-10 the player last on
  // 2024-01-09 goes. A player with no turn yet counts as before any date.
  const struct {
    std::vector<std::string> command;
    std::string out;
  } cases[] = {
      {{"verify-users", "--dry-run"},
       "would delete MABEL TREGARTHEN\n"
       "dry run: 1 of 12 players would go (not in PCBoard's users index); nothing written\n"},
      {{"purge", "--dry-run", "--before=2024-01-10"},
       "would delete EDWIN HOLLOWAY (last on 2024-01-09)\n"
       "would delete WINIFRED LARCH (last on 2024-01-08)\n"
       "would delete CASPAR DUNMORE (last on 2024-01-05)\n"
       "would delete ISOLDE PEVERELL (last on 2024-01-03)\n"
       "would delete JASPER KNOWLES (last on 2023-12-30)\n"
       "would delete MABEL TREGARTHEN (no turn yet)\n"
       "dry run: 6 of 12 players last on before 2024-01-10 would go; nothing written\n"},
      {{"delete", "Barnaby Cole", "--dry-run", "GIDEON MARLOWE"},
       "would delete BARNABY COLE\nwould delete GIDEON MARLOWE\n"
       "dry run: 2 players would go; nothing written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.front());
    TempDir dir;
    CopyDemoBoard(dir);
    const Files before = FolderFiles(dir);
    CommandRun run = RunIn(dir, c.command);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    // Names and bytes are both compared, so a dry run that left a vorn.sav or any other new file
    // behind would fail here too.
    EXPECT_TRUE(FolderFiles(dir) == before) << "changed:" << Differences(FolderFiles(dir), before);
    // FolderFiles passes over .lck files, so the comparison above could not notice one; it needs
    // this check of its own.
    EXPECT_FALSE(dir.Exists("VORN.USR.lck")) << "no lock needed to write nothing";
  }
}

// A player file whose lock another program keeps (a door that hangs) is left as it is: the
// command waits for the lock as long as a save could take, then says so with 75 for cron.
TEST(UpkeepCommands, APlayerFileInUseIsLeftAloneWith75AfterTheWait) {
  // `waitMs` is the time the command should spend and `held` the words that report it. Without
  // --wait it is kLockWaitMs, told as 30 s; --wait 2 gives 2000 ms. With --wait=0 there is no wait
  // to report, and the message says only that the lock is held.
  const struct {
    std::vector<std::string> command;
    int waitMs;
    std::string held;
  } cases[] = {
      {{"verify-users"}, kLockWaitMs, "for the whole wait of 30 s"},
      {{"purge", "--before", "2024-01-12"}, kLockWaitMs, "for the whole wait of 30 s"},
      {{"delete", "barnaby cole", "--wait", "2"}, 2000, "for the whole wait of 2 s"},
      {{"standings", "--html", "ladder.html"}, kLockWaitMs, "for the whole wait of 30 s"},
      {{"delete", "barnaby cole", "--wait=0"}, 0, "another program holds its lock"},
  };
  for (const auto& c : cases) {
    // Two cases are delete commands, so the last word is added to tell them apart: "delete 2" and
    // "delete --wait=0".
    SCOPED_TRACE(c.command.front() + " " + c.command.back());
    TempDir dir;
    CopyDemoBoard(dir);
    FileLock hung;
    // TryLock gives 0 when it got the lock. The test holds it through the whole run, so the
    // command can end only by giving up; without the lock the case would prove nothing, hence
    // ASSERT.
    ASSERT_EQ(hung.TryLock((dir / "VORN.USR")), 0);
    const Files before = FolderFiles(dir);
    FakeClock clock;
    CommandRun run = RunIn(dir, c.command, clock);
    EXPECT_EQ(run.status, 75);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Vorn user file in use: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.held), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was changed, try again later"), std::string::npos);
    // The tick is read as the time waited since the clock was made. For --wait 2 it must lie from
    // 2000 to 2999: the full wait was spent, and giving up took less than another second. For
    // --wait=0 the upper limit does the work, since any real waiting would pass 1000.
    EXPECT_GE(clock.Tick(), c.waitMs);
    EXPECT_LT(clock.Tick(), c.waitMs + 1000);
    EXPECT_TRUE(FolderFiles(dir) == before) << "changed:" << Differences(FolderFiles(dir), before);
  }
}

// merge waits while a door or vornques adds a line to new_ques.dat; a lock kept all the wait
// is a file in use, 75.
TEST(UpkeepCommands, AMergeWaitsForTheNewQuestionFilesLock) {
  TempDir dir;
  CopyDemoBoard(dir);
  FileLock door;
  // The lock is on new_ques.dat and not on the player file: merge is kept out by whoever adds
  // questions there.
  ASSERT_EQ(door.TryLock(dir / "NEW_QUES.DAT"), 0);
  const Files before = FolderFiles(dir);
  {
    FakeClock clock;
    // First half: the lock stays held for all of the 5 seconds, so merge must give up and leave
    // both question files alone.
    CommandRun run = RunIn(dir, {"merge", "--wait", "5"}, clock);
    EXPECT_EQ(run.status, 75);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("NEW_QUES.DAT in use on another node: nothing was merged"),
              std::string::npos)
        << run.err;
    EXPECT_GE(clock.Tick(), 5000);
    EXPECT_TRUE(FolderFiles(dir) == before) << "changed:" << Differences(FolderFiles(dir), before);
  }
  FakeClock clock;
  // The test and the command share one thread, so while merge waits only this callback can let go
  // of the lock. From tick 300 on the lock is released, well inside the usual wait, and merge has
  // to notice it and go on.
  clock.onWait = [&](std::int64_t tick) {
    if (tick >= 300) door.Release();  // the caller's question is written
  };
  CommandRun run = RunIn(dir, {"merge"}, clock);
  EXPECT_EQ(run.status, 0) << run.err;
  // The same result as a merge that never had to wait: the three new questions join the 66 already
  // there.
  EXPECT_EQ(run.out, "merged 3 questions; question.dat holds 69\n");
}

TEST(UpkeepCommands, AWrongCommandLineOrAMissingFileIs1WithTheReasonAndNothingWritten) {
  const auto nothing = [](const TempDir&) {};
  // Each case is a command, what is done to the board first, and a part of the message. Some pairs
  // belong together: 2024-02-30 has the right form but is no day, 12/01/24 has the wrong form. In
  // the delete of two names the second player exists, yet the unknown first one must stop the
  // whole command.
  const struct {
    std::vector<std::string> command;
    std::function<void(const TempDir&)> prepare;
    std::string message;
  } cases[] = {
      {{"frobnicate"}, nothing, "vornutil: unknown command frobnicate"},
      {{"merge", "--dry-run"}, nothing, "vornutil merge: --dry-run is not an option of merge"},
      {{"merge", "--color"}, nothing, "vornutil merge: unknown option --color"},
      {{"recount", "extra"}, nothing, "unexpected argument extra"},
      {{"purge"}, nothing, "needs --before YYYY-MM-DD"},
      {{"purge", "--before", "2024-02-30"}, nothing, "--before 2024-02-30 is not a date"},
      {{"purge", "--before", "12/01/24"}, nothing, "--before 12/01/24 is not a date"},
      {{"delete"}, nothing, "needs the full NAME of a player"},
      {{"delete", "--wait", "soon", "x"}, nothing, "--wait soon is not a number of seconds"},
      {{"list", "--csv", "--json"}, nothing, "--csv or --json, not both"},
      {{"to-text", "--file"}, nothing, "--file needs a value"},
      {{"standings"}, nothing, "needs --html FILE or --json FILE, or both"},
      {{"to-text", "--file", "QUESTION.DAT"}, nothing, "--file names question.dat itself"},
      {{"delete", "nobody here", "barnaby cole"}, nothing,
       "no player named \"NOBODY HERE\" in VORN.USR: nothing was written"},
      {{"list", "--user-file", "NONE.USR"}, nothing, "Vorn user file not found: NONE.USR"},
      {{"purge", "--before", "2024-01-12"},
       [](const TempDir& dir) { std::filesystem::remove(dir / "VORN.USR"); },
       "Vorn user file not found: VORN.USR"},
      {{"verify-users"}, [](const TempDir& dir) { dir.Write("VORN.USR", "short"); },
       "Vorn user file has no records: VORN.USR"},
      {{"merge"}, [](const TempDir& dir) { std::filesystem::remove(dir / "NEW_QUES.DAT"); },
       "Could not find NEW_QUES.DAT file"},
      {{"recount"}, [](const TempDir& dir) { std::filesystem::remove(dir / "QUESTION.DAT"); },
       "Could not find QUESTION.DAT file"},
      {{"questions"}, [](const TempDir& dir) { std::filesystem::remove(dir / "QUESTION.DAT"); },
       "Could not find QUESTION.DAT file"},
      {{"from-text"}, nothing, "Could not find QUESTION.TXT file"},
      {{"from-text", "--file", "pack.txt"}, nothing, "Could not find pack.txt"},
      // Read as the menu item reads it, a file of LF line ends would be one line, and the
      // question file would be replaced by one of no questions.
      {{"from-text", "--file", "pack.txt"},
       [](const TempDir& dir) { dir.Write("pack.txt", "2,0\r\nONE?,1\nTWO?,2\r\n"); },
       "pack.txt line 2 ends in an LF alone"},
      {{"standings", "--json", "ladder.json", "--config", "DOOR.CNF"}, nothing,
       "Could not find the door's configuration file DOOR.CNF"},
      {{"standings", "--html", "web/ladder.html"}, nothing,
       "Web ladder not written (dir not found): web/ladder.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    CopyDemoBoard(dir);
    c.prepare(dir);
    // Taken after prepare, so a file that prepare removed must still be absent at the end: a
    // command that created an empty QUESTION.DAT before complaining would show up as a difference.
    const Files before = FolderFiles(dir);
    CommandRun run = RunIn(dir, c.command);
    EXPECT_EQ(run.status, 1);
    // Failures speak on standard error alone, so a script that reads the listing from standard
    // output gets no message mixed into it.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
    EXPECT_TRUE(FolderFiles(dir) == before) << "changed:" << Differences(FolderFiles(dir), before);
  }
}

// --- the listings and the ladder as others read them -----------------------------------------

std::vector<std::string> Lines(const std::string& text) {
  // Splits at LF. A closing LF adds no empty line at the end, so the size is the number of lines
  // written: "a\nb\n" gives two.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A listing as python3's csv or json module reads it: one line a row, tabs between the fields.
std::string Parsed(const TempDir& dir, const std::string& form, const std::string& listing) {
  // The listing, the parsed rows and the parser's errors all go into the board's folder, so a test
  // that uses this cannot compare folder snapshots afterwards. Callers test for python3 first.
  dir.Write("listing", listing);
  const std::string command = "python3 '" + testing::SourcePath("tests/support/listing_check.py") +
                              "' " + form + " '" + (dir / "listing") + "' > '" + (dir / "rows") +
                              "' 2> '" + (dir / "why") + "'";
  int raw = std::system(command.c_str());
  // WEXITSTATUS means something only for a process that ended by itself, so WIFEXITED is asked
  // first. EXPECT is used because gtest's ASSERT macros need a function that returns void.
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << form << ": " << dir.Read("why");
  return dir.Read("rows");
}

// A caller's name with what CSV must quote and a letter of the PC character set (0x82, é).
const PlayerRecord kHostile = testing::PlayerBuilder(ClearedPlayer())
                                  .Named("O'BRIEN, \"JR\" CAF\x82 <B>")
                                  .LastOn("991231")
                                  .Position(13)
                                  .TimesChallenged(1)
                                  .Points(-500)
                                  .Sex('M');

TEST(UpkeepCommands, ThePlayersAsCsvAndJsonAreThePlayerFileInOrder) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  CopyDemoBoard(dir);
  dir.Write("VORN.USR", PlayerFileWith(dir, kHostile));
  std::string rows = "position\tname\tlast_on\tlast_turn\ttimes_challenged\ttimes_lost\tpoints\tsex\n";
  // The expected rows come from the player file's own records in file order, so a command that
  // sorted or skipped players would not match.
  for (const PlayerRecord& p : PlayerRecordsOf(dir.Read("VORN.USR"))) {
    const std::string lastOn = p.LastOn.Get();
    // The date is kept as YYMMDD and compared as text. "240113" sorts before "80" and becomes
    // 2024-01-13; "991231" sorts after it and becomes 1999-12-31. So years 00 to 79 are read as
    // 20xx and 80 to 99 as 19xx. No date gives an empty field.
    const std::string century = lastOn.empty() ? "" : lastOn < "80" ? "20" : "19";
    const std::string lastTurn = lastOn.empty() ? ""
                                                : century + lastOn.substr(0, 2) + "-" +
                                                      lastOn.substr(2, 2) + "-" + lastOn.substr(4);
    // The file holds the letter as the single byte 0x82, while the parsed rows are UTF-8. Only the
    // added player has that byte, so this one name is spelled out in its UTF-8 form.
    const std::string name = p.FullName.Get().find('\x82') == std::string::npos
                                 ? p.FullName.Get()
                                 : "O'BRIEN, \"JR\" CAFé <B>";
    rows += std::to_string(p.Position.Get()) + "\t" + name + "\t" + lastOn + "\t" + lastTurn +
            "\t" + std::to_string(p.TimesChallenged.Get()) + "\t" +
            std::to_string(p.TimesLost.Get()) + "\t" + std::to_string(p.Points.Get()) + "\t" +
            (p.Sex == ' ' ? "" : std::string(1, p.Sex)) + "\n";
  }
  // The heading and 13 players. If the records had not been read, the listings would be compared
  // with next to nothing.
  ASSERT_EQ(Lines(rows).size(), 14u);
  for (const char* form : {"csv", "json"}) {
    SCOPED_TRACE(form);
    // The initializer needs a std::string for the joined word, giving "--csv" and then "--json";
    // both forms must parse to the same rows.
    CommandRun run = RunIn(dir, {"list", std::string("--") + form});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Parsed(dir, form, run.out), rows);
  }
  // As text: List users' columns under a heading, and the count.
  CommandRun text = RunIn(dir, {"list"});
  std::vector<std::string> lines = Lines(text.out);
  // The heading, 13 players and the line with the count. It is an ASSERT because the checks below
  // index up to lines[14].
  ASSERT_EQ(lines.size(), 15u) << text.out;
  EXPECT_EQ(lines[0].substr(0, 40), "User Name                   Last on   Po");
  EXPECT_EQ(lines[1], "HARRIET OAKSHOTT            01/13/24        1        9         2      14500 F");
  EXPECT_EQ(lines[13].substr(0, 26), "O'BRIEN, \"JR\" CAF? <B>    ");  // no UTF-8 locale
  EXPECT_EQ(lines[14], "13 players");
}

TEST(UpkeepCommands, TheQuestionsAsCsvAndJsonAreTheQuestionFileInOrder) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  CopyDemoBoard(dir);
  const std::string file = dir.Read("QUESTION.DAT");
  std::string rows = "number\tquestion\tanswer\n";
  int number = 0;
  // The first record is the header with the count, so the questions start one record in. The
  // condition lets only whole records through; a shorter rest at the end of the file would be
  // passed over.
  for (std::size_t at = sizeof(QuestionRecord); at + sizeof(QuestionRecord) <= file.size();
       at += sizeof(QuestionRecord)) {
    auto record = RecordFromBytes<QuestionRecord>(std::span(
        reinterpret_cast<const std::uint8_t*>(file.data()) + at, sizeof(QuestionRecord)));
    rows += std::to_string(++number) + "\t" + record.QuestionText.Get() + "\t" +
            record.AnswerText.Get() + "\n";
  }
  // Makes sure the expected rows hold the whole demo file before they are used to judge the
  // command.
  ASSERT_EQ(number, 66);
  for (const char* form : {"csv", "json"}) {
    SCOPED_TRACE(form);
    CommandRun run = RunIn(dir, {"questions", std::string("--") + form});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Parsed(dir, form, run.out), rows);
  }
  // As text: the lines Print Question file prints, and the count.
  std::vector<std::string> lines = Lines(RunIn(dir, {"questions"}).out);
  // Two lines for each of the 66 questions and one for the count: 2 * 66 + 1 = 133, so the count
  // is lines[132].
  ASSERT_EQ(lines.size(), 133u);
  EXPECT_EQ(lines[0], "Question     1  WHAT IS THE CAPITAL OF AUSTRALIA?");
  EXPECT_EQ(lines[1], "Answer          CANBERRA");
  EXPECT_EQ(lines[132], "66 questions");
}

// The page and the data of the standings command: the demo board's ladder in order, its BBS
// and title holder, the time it was made, a hostile name as text.
TEST(UpkeepCommands, TheStandingsPageAndDataAreTheLadderOfThePlayerFile) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  CopyDemoBoard(dir);
  dir.Write("VORN.USR", PlayerFileWith(dir, kHostile));
  // The test has to make the folder: standings does not create one, and answers a path in an
  // absent folder with "dir not found" and status 1.
  std::filesystem::create_directory(dir / "web");
  CommandRun run =
      RunIn(dir, {"standings", "--html", "web/ladder.html", "--json", "web/ladder.json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "wrote web/ladder.html, web/ladder.json: 13 players, HARRIET OAKSHOTT holds "
            "Larkmere\n");
  testing::WebLadderRead page = testing::ReadWebLadder("page", dir / "web/ladder.html");
  ASSERT_EQ(page.status, 0) << page.error;
  std::vector<std::string> facts = Lines(page.facts);
  // Five facts about the board come first, then one row a player, so the player at index i is in
  // facts[5 + i] and the 13th is in facts[17].
  ASSERT_EQ(facts.size(), 5u + 13u) << page.facts;
  EXPECT_EQ(facts[0], "bbs\tHeronsgate BBS");
  EXPECT_EQ(facts[1], "title\tLarkmere");
  EXPECT_EQ(facts[2], "holder\tHARRIET OAKSHOTT");
  // A fixed time can be expected because the page takes it from the fake clock RunIn makes, not
  // from the machine.
  EXPECT_EQ(facts[3], "made\t2026-12-22 10:00");
  EXPECT_EQ(facts[4], "points\tyes");
  const std::vector<PlayerRecord> players = PlayerRecordsOf(dir.Read("VORN.USR"));
  for (std::size_t i = 0; i < players.size(); ++i) {
    // Cuts the row at its tabs. The result is built inside a lambda so that `fields` can be const.
    const std::vector<std::string> fields = [&] {
      std::vector<std::string> split;
      std::istringstream in(facts[5 + i]);
      for (std::string field; std::getline(in, field, '\t');) split.push_back(field);
      return split;
    }();
    ASSERT_GE(fields.size(), 3u);
    // The rank on the page is the place in the file: the first record is 1, the second 2, so the
    // ladder must keep the file's order.
    EXPECT_EQ(fields[1], std::to_string(i + 1));
    // The 13th name holds byte 0x82 in the record but a UTF-8 letter on the page, so the two would
    // never be equal; its row is checked by itself below.
    if (i < 12) {
      EXPECT_EQ(fields[2], players[i].FullName.Get());
    }
  }
  // rfind with position 0 can match only at the start, so this asks whether the row begins with
  // these fields. The quotes and the <B> must come back as plain text, which they would not if the
  // page took them as markup.
  EXPECT_EQ(facts[17].rfind("row\t13\tO'BRIEN, \"JR\" CAFé <B>\t-500\t", 0), 0u) << facts[17];
  testing::WebLadderRead data = testing::ReadWebLadder("json", dir / "web/ladder.json");
  ASSERT_EQ(data.status, 0) << data.error;
  // Page and data are reduced to the same kind of facts, so equality covers the board's facts and
  // every row at once.
  EXPECT_EQ(data.facts, page.facts);
}

// --- the real program, as cron runs it ---------------------------------------------------------

// vornutil run with `arguments` (words for the shell) in `dir`, no terminal anywhere.
CommandRun RunProgram(const TempDir& dir, const std::string& arguments) {
  // The shell changes folder for its own process only; the test's current folder stays.
  // `arguments` goes to the shell unquoted, so a name of two words needs its own quotes, as in
  // delete 'barnaby cole'.
  const std::string command = "cd '" + dir.Path() + "' && '" + ProgramPath("vornutil") + "' " +
                              arguments + " < /dev/null > out.txt 2> err.txt";
  int raw = std::system(command.c_str());
  CommandRun run;
  // A program ended by a signal has no exit status; -1 keeps it apart from the statuses the tests
  // expect.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = dir.Read("out.txt");
  run.err = dir.Read("err.txt");
  // The two catch files are taken away again so that the board's folder holds only what the
  // program itself left there.
  std::filesystem::remove(dir / "out.txt");
  std::filesystem::remove(dir / "err.txt");
  return run;
}

TEST(VornutilCommands, TheProgramsExitStatusAndItsTwoStreams) {
  // All the runs below share this one board, so their order matters: the player file has to stay
  // untouched until the last delete.
  TempDir dir;
  CopyDemoBoard(dir);

  CommandRun run = RunProgram(dir, "merge");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "merged 3 questions; question.dat holds 69\n");
  EXPECT_EQ(run.err, "");
  // After a merge new_ques.dat is still there, but empty.
  EXPECT_EQ(dir.Read("NEW_QUES.DAT"), "");

  // Kept to show two things later: that the refused delete changed nothing, and that vorn.sav
  // holds the file as it was before the delete that works.
  const std::string players = dir.Read("VORN.USR");
  run = RunProgram(dir, "purge --before 2024-13-01");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // The whole text is compared here, not a part of it: program and command, the reason, then the
  // pointer to --help. Month 13 has the right form but is no date.
  EXPECT_EQ(run.err,
            "vornutil purge: --before 2024-13-01 is not a date YYYY-MM-DD (vornutil --help "
            "lists the commands and their options)\n");

  run = RunProgram(dir, "list --user-file NONE.USR");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vornutil list: Vorn user file not found: NONE.USR\n");

  {
    // The block ends the lock's life before the next run; the same delete then goes through. The
    // program runs on the real clock, so --wait 1 keeps this test to about a second.
    FileLock door;  // a door on another node that hangs in its save
    ASSERT_EQ(door.TryLock(dir / "VORN.USR"), 0);
    run = RunProgram(dir, "delete 'barnaby cole' --wait 1");
    EXPECT_EQ(run.status, 75);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("vornutil delete: Vorn user file in use: another program held its "
                           "lock "),
              std::string::npos)
        << run.err;
    EXPECT_EQ(dir.Read("VORN.USR"), players);
  }
  run = RunProgram(dir, "delete 'barnaby cole'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "deleted BARNABY COLE; VORN.USR holds 11 players; vorn.sav holds the file as it was\n");
  EXPECT_EQ(dir.Read("vorn.sav"), players);

  run = RunProgram(dir, "--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("  purge --before YYYY-MM-DD [--dry-run]\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("75 the player file (merge: new_ques.dat) in use"), std::string::npos);
}

// --- the nightly upkeep of the README and of the systemd units ----------------------------------

std::string Quoted(const std::string& text) {
  std::string out = "'";
  // A quote cannot stand inside single quotes in the shell, so each one closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What the nightly upkeep leaves: the callers' questions merged, the ladder on the web.
void ExpectTheNightlyUpkeepDone(const TempDir& board, const TempDir& web) {
  EXPECT_EQ(board.Read("NEW_QUES.DAT"), "");
  // The header record, the 66 questions of the demo board and the 3 merged ones: 1 + 66 + 3 = 70
  // records.
  EXPECT_EQ(board.Read("QUESTION.DAT").size(), 70 * sizeof(QuestionRecord));
  // Without python3 the page and data can't be parsed, so only their presence is checked; the
  // merge has been checked by then in either case.
  if (!HavePython()) {
    EXPECT_TRUE(web.Exists("ladder.html") && web.Exists("ladder.json"));
    return;
  }
  testing::WebLadderRead page = testing::ReadWebLadder("page", web / "ladder.html");
  EXPECT_EQ(page.status, 0) << page.error;
  EXPECT_NE(page.facts.find("holder\tHARRIET OAKSHOTT\n"), std::string::npos) << page.facts;
  EXPECT_EQ(testing::ReadWebLadder("json", web / "ladder.json").facts, page.facts);
}

// The command part of the README's crontab line (behind its five time fields), run by /bin/sh
// with cron's PATH, on a copy of the demo board in place of /var/lib/brimwold and a folder of
// the test's in place of the web site's.
TEST(UpkeepFromCron, TheReadmesCrontabLineMergesAndWritesTheStandings) {
  const std::string line = testing::ReadmeLine("30 4 * * * ");
  ASSERT_FALSE(line.empty()) << "no crontab line in the README";
  // Cuts off the five time fields, which cron reads itself and /bin/sh would take for a command.
  // They stand for 04:30 every day, the hour the systemd timer is checked for as well.
  std::string command = line.substr(std::string("30 4 * * * ").size());
  for (int night = 0; night < 2; ++night) {
    SCOPED_TRACE(night == 0 ? "the demo board" : "a board where nobody contributed yet");
    TempDir board, web, run;
    CopyDemoBoard(board);
    std::string script = testing::Replaced(command, "/var/lib/brimwold", board.Path());
    script = testing::Replaced(script, "/var/www/html/brimwold", web.Path());
    script = testing::Replaced(script, "/usr/local/bin/vornutil", ProgramPath("vornutil"));
    // Stops before anything runs if a path under /var/ is left in the line, since the command
    // would then work on the machine's own folders and not on the test's.
    ASSERT_EQ(script.find("/var/"), std::string::npos) << script;
    // On the second night there is no file to merge, so merge ends with an error while standings
    // still has its work to do.
    if (night == 1) std::filesystem::remove(board / "NEW_QUES.DAT");
    run.Write("crontab.sh", script + "\n");
    // env -i drops the test's environment and leaves only PATH, and the start in / means the line
    // has to find the board by the paths it names itself.
    const int raw = std::system(("cd / && env -i PATH=/usr/bin:/bin /bin/sh " +
                                 Quoted(run / "crontab.sh") + " > " + Quoted(run / "out") +
                                 " 2> " + Quoted(run / "err"))
                                    .c_str());
    // Holds for both nights: the failed merge of the second one must neither keep standings from
    // running nor become the status of the whole line.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << run.Read("err");
    if (night == 0) {
      EXPECT_EQ(run.Read("out"),
                "merged 3 questions; question.dat holds 69\n"
                "wrote " + (web / "ladder.html") + ", " + (web / "ladder.json") +
                    ": 12 players, HARRIET OAKSHOTT holds Larkmere\n");
      EXPECT_EQ(run.Read("err"), "");
      ExpectTheNightlyUpkeepDone(board, web);
    } else {
      // Merge's message is all there is on standard error, so standings had nothing to complain
      // about, and both web files are there in spite of the failure before it.
      EXPECT_EQ(run.Read("err"), "vornutil merge: Could not find NEW_QUES.DAT file\n");
      EXPECT_TRUE(web.Exists("ladder.html") && web.Exists("ladder.json"));
    }
  }
}

// systemd's verifier passes the installed timer and service, and the service's ExecStart lines,
// run in order in its WorkingDirectory (a copy of the demo board here) as systemd runs a
// oneshot service, do the nightly upkeep with the installed vornutil.
TEST(UpkeepFromCron, TheInstalledTimerAndServiceAreValidAndDoTheNightlyUpkeep) {
  TempDir prefix;
  // The units are read from an installation under `prefix`, so the vornutil they name has to be
  // the one in that folder's bin.
  testing::InstalledUnits units(prefix);
  const std::string timer = units.Unit("brimwold-upkeep.timer");
  const std::string service = units.Unit("brimwold-upkeep.service");
  EXPECT_EQ(testing::UnitValue(timer, "OnCalendar"), "*-*-* 04:30:00");
  EXPECT_EQ(testing::UnitValue(timer, "WantedBy"), "timers.target");
  EXPECT_EQ(testing::UnitValue(service, "Type"), "oneshot");
  EXPECT_EQ(testing::UnitValue(service, "WorkingDirectory"), "/var/lib/brimwold");
  // The verifier is run only where it is installed; the checks of the single values above and the
  // run below don't depend on it.
  if (testing::HaveTool("systemd-analyze")) {
    EXPECT_EQ(std::system(("systemd-analyze verify " + Quoted(units.folder + "/brimwold-upkeep.timer") +
                           " " + Quoted(units.folder + "/brimwold-upkeep.service") + " > " +
                           Quoted(prefix / "verify.log") + " 2>&1")
                              .c_str()),
              0)
        << prefix.Read("verify.log");
  }

  TempDir board, web;
  CopyDemoBoard(board);
  const std::vector<std::string> lines = testing::UnitValues(service, "ExecStart");
  // One command to merge and one for the standings; the loop runs them in the order the service
  // lists them.
  ASSERT_EQ(lines.size(), 2u);
  for (std::string line : lines) {
    SCOPED_TRACE(line);
    const bool mayFail = line.starts_with("-");  // systemd's "-": its failure ends nothing
    // The mark belongs to systemd and is not part of the path. It is only taken off here: on the
    // demo board there are questions to merge, so a line that may fail still has to succeed below.
    if (mayFail) line.erase(0, 1);
    std::vector<std::string> words = testing::Words(line);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], prefix / "bin/vornutil") << "the installed vornutil";
    // The cd plays the part of WorkingDirectory, which is why /var/lib/brimwold is not replaced in
    // the words. env -i gives the program no variables at all, so it can't lean on the ones the
    // test was started with.
    std::string command = "cd " + Quoted(board.Path()) + " && env -i";
    for (const std::string& word : words) {
      // Each word is quoted by itself, because systemd passes the words to the program without a
      // shell: nothing in them may be expanded or split again.
      command += " " + Quoted(testing::Replaced(word, "/var/www/html/brimwold", web.Path()));
    }
    const int raw = std::system((command + " > /dev/null 2> " + Quoted(web / "err")).c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << web.Read("err");
    // The error file lies in the web folder only for the length of one command, so the next
    // command starts with the folder as the service would leave it.
    std::filesystem::remove(web / "err");
  }
  // Looked at only after both commands, since the merged questions come from the one and the web
  // files from the other.
  ExpectTheNightlyUpkeepDone(board, web);
}

}  // namespace
}  // namespace brimwold
