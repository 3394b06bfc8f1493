/*
 * Runs the player file tool on small files in a temporary folder and compares the bytes before and
 * after. Most tests call RunPlayerFix in-process, with string streams for the keyboard and screen
 * and a fake clock for the lock wait; the last one starts the vornfix program itself. A good run
 * clears each whole record's standings, keeps the names and leaves the earlier bytes in VORN.bak
 * in the working folder. TempDir is declared before ScopedCwd, so the working folder is left
 * before the directory object is destroyed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "fix/player_fix.h"
#include "game/records/player_record.h"
#include "platform/dos/file_lock.h"
#include "platform/dos/file_rewrite.h"
#include "tests/support/fake_clock.h"
#include "tests/support/game_records.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ScopedCwd;
using testing::TempDir;

// Offsets in the 83-byte record.
constexpr std::size_t kLastOnAt = 63;   // length byte, then six characters
// The fields follow each other without gaps: 63 + 1 + 6 = 70, 70 + 12 = 82, and the one byte at 82
// completes the 83. The offsets are written out, so a changed record layout has to be followed
// here by hand.
constexpr std::size_t kNumbersAt = 70;  // Position .. Points, 12 bytes
constexpr std::size_t kSexAt = 82;

// Position, the counts and the points are all set to something other than zero (the seeds used
// here are 1 to 4), so that clearing them shows. The seed also varies the remaining bytes through
// PatternedPlayer.
PlayerRecord Player(const char* last, const char* first, char sex, int seed) {
  return testing::PlayerBuilder(testing::PatternedPlayer(seed))
      .LastName(last)
      .FirstName(first)
      .FullName(std::string(first) + " " + last)
      .LastOn("890602")
      .Position(seed)
      .TimesChallenged(3)
      .TimesLost(1)
      .LostOnQuestion(42)
      .Points(125000)
      .Sex(sex);
}

std::string ThreePlayers() {
  PlayerRecord empty = Player("", "", ' ', 3);
  // Player joins the names with a blank, which would leave " " here and not an empty name.
  empty.FullName.Set("");
  return testing::PlayerFileBytes(
      {Player("SMITH", "ANN", 'F', 1), Player("JONES", "BOB", 'M', 2), empty});
}

struct FixRun {
  // Empty when the tool ended normally, which includes runs that merely showed a message, such as
  // for a missing file.
  std::optional<RunTimeError> fault;
  std::string shown;
};

// Pass a clock to steer or measure the lock wait; without one the run gets a fresh fake clock of
// its own.
FixRun RunFix(const std::string& typed, testing::FakeClock* clock = nullptr) {
  std::istringstream in(typed);
  std::ostringstream out;
  FixRun run;
  testing::FakeClock ownClock;
  run.fault = RunPlayerFix(in, out, clock ? *clock : ownClock);
  run.shown = out.str();
  return run;
}

// The escape sequences clear the screen and move the cursor home. Tests compare the whole output
// with this text, so any extra line makes them fail.
const std::string kPromptShown = "\x1b[2J\x1b[HEnter user file name (Default = VORN.USR)\n";

// Expects `before` to be whole records, as a shorter last piece would be indexed past its end; a
// caller with trailing bytes cuts them off first. The ASSERT leaves this helper but not the test
// that called it.
void ExpectCleared(const std::string& before, const std::string& after) {
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t at = 0; at < before.size(); at += sizeof(PlayerRecord)) {
    std::string old = before.substr(at, sizeof(PlayerRecord));
    std::string now = after.substr(at, sizeof(PlayerRecord));
    EXPECT_EQ(now.substr(0, kLastOnAt), old.substr(0, kLastOnAt)) << "names of record at " << at;
    EXPECT_EQ(now[kLastOnAt], '\0');
    // Clearing the date sets just its length byte to 0. The six characters behind it, "890602",
    // stay in the file.
    EXPECT_EQ(now.substr(kLastOnAt + 1, 6), old.substr(kLastOnAt + 1, 6));
    EXPECT_EQ(now.substr(kNumbersAt, 12), std::string(12, '\0'));
    EXPECT_EQ(now[kSexAt], old[kSexAt]);
  }
}

TEST(PlayerFix, ClearsStandingsKeepsPlayersAndBacksUp) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  std::filesystem::create_directory(dir / "Data");
  const std::string before = ThreePlayers();
  dir.Write("Data/Players.Dat", before);

  // The typed name uses a backslash and other letter case than the file on disk, yet must find it.
  // The backup goes to the working folder under its fixed name, not beside the player file.
  FixRun run = RunFix("data\\players.dat\n");
  EXPECT_FALSE(run.fault);
  EXPECT_EQ(run.shown, kPromptShown);  // nothing shown on success
  EXPECT_EQ(dir.Read("VORN.bak"), before);
  ExpectCleared(before, dir.Read("Data/Players.Dat"));
}

TEST(PlayerFix, EnterWorksOnVornUsrAndASecondRunBacksUpTheClearedFile) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  const std::string before = ThreePlayers();
  dir.Write("VORN.USR", before);

  EXPECT_FALSE(RunFix("\n").fault);
  std::string cleared = dir.Read("VORN.USR");
  ExpectCleared(before, cleared);
  EXPECT_EQ(dir.Read("VORN.bak"), before);

  EXPECT_FALSE(RunFix("").fault);  // no line at all counts as Enter
  EXPECT_EQ(dir.Read("VORN.USR"), cleared);
  // The second run replaces the backup, so the original standings are then gone from both files.
  EXPECT_EQ(dir.Read("VORN.bak"), cleared);
}

TEST(PlayerFix, MissingFileIsReportedAndNothingWritten) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  FixRun run = RunFix("nosuch.usr\r\n");
  EXPECT_FALSE(run.fault);
  EXPECT_EQ(run.shown, kPromptShown + "User file not found or access denied\n");
  EXPECT_FALSE(dir.Exists("VORN.bak"));
  EXPECT_FALSE(dir.Exists("nosuch.usr"));
}

// A door saving a turn holds the lock for a moment: the tool waits for it and clears the file
// the door left. Only a lock held all the wait (a program that hangs) is "in use".
TEST(PlayerFix, WaitsForADoorsSaveAndRefusesOnlyALockHeldAllTheWait) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  const std::string before = ThreePlayers();
  dir.Write("VORN.USR", before);
  testing::FakeClock clock;
  FileLock hung;
  // Held through the whole first run, so the tool has to use up its wait. The shared fake clock
  // then shows that at least kLockWaitMs went by.
  ASSERT_EQ(hung.TryLock("VORN.USR"), 0);
  FixRun run = RunFix("\n", &clock);
  EXPECT_FALSE(run.fault);
  EXPECT_EQ(run.shown, kPromptShown + std::string(kFixInUse) + "\n");
  EXPECT_GE(clock.Tick(), kLockWaitMs);
  EXPECT_EQ(dir.Read("VORN.USR"), before);
  EXPECT_FALSE(dir.Exists("VORN.bak"));
  hung.Release();

  // The door saves a new file and lets go 40 ms into the wait.
  FileLock door;
  ASSERT_EQ(door.TryLock("VORN.USR"), 0);
  const std::string saved = before + testing::RecordText(Player("NEW", "CALLER", 'M', 4));
  const std::int64_t start = clock.Tick();
  clock.onWait = [&](std::int64_t tick) {
    // Checking Held makes the save happen once, as later waits find the lock already released.
    // Before 40 ms have passed the door just keeps its lock.
    if (!door.Held() || tick - start < 40) return;
    FileRewrite save;  // a new file in the old one's place, as the door saves
    ASSERT_EQ(save.Begin("VORN.USR"), 0);
    save.Write(saved);
    ASSERT_EQ(save.Commit(), 0);
    door.Release();
  };
  run = RunFix("\n", &clock);
  clock.onWait = nullptr;
  EXPECT_FALSE(run.fault);
  EXPECT_EQ(run.shown, kPromptShown);
  // The backup must hold four records, not three: the tool has to read the file that replaced the
  // old one during the wait, or the new caller would be lost.
  EXPECT_EQ(dir.Read("VORN.bak"), saved);
  ExpectCleared(saved, dir.Read("VORN.USR"));
  EXPECT_LT(clock.Tick() - start, 1000);
}

TEST(PlayerFix, BytesBehindTheLastWholeRecordAreKept) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  const std::string records = ThreePlayers();
  // Three records are 249 bytes, and the 7 bytes of "partial" are too few for a fourth. They must
  // come through unchanged in both the backup and the player file.
  const std::string before = records + "partial";
  dir.Write("vorn.usr", before);
  FixRun run = RunFix("\n");
  EXPECT_FALSE(run.fault);
  EXPECT_EQ(run.shown, kPromptShown);
  EXPECT_EQ(dir.Read("VORN.bak"), before);
  std::string after = dir.Read("vorn.usr");
  ASSERT_EQ(after.size(), before.size());
  ExpectCleared(records, after.substr(0, records.size()));
  EXPECT_EQ(after.substr(records.size()), "partial");
}

TEST(PlayerFix, FileWithoutWholeRecordsStopsWithReadErrorAndStaysAsItWas) {
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"zero bytes", ""},
      {"less than a record", "partial"},
  };
  for (const Case& c : cases) {
    // Each case gets its own folder; a VORN.bak left by the first would satisfy the second one's
    // Exists check.
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    dir.Write("vorn.usr", c.content);
    FixRun run = RunFix("\n");
    ASSERT_TRUE(run.fault) << c.what;
    EXPECT_EQ(run.fault->number, 100) << c.what;
    EXPECT_EQ(FormatRunTimeError(*run.fault), "Runtime error 100 at 0000:0000.");
    EXPECT_EQ(run.shown, kPromptShown) << c.what;
    EXPECT_EQ(dir.Read("vorn.usr"), c.content) << c.what;
    EXPECT_TRUE(dir.Exists("VORN.bak")) << c.what;
    // The backup exists but is empty, even when the player file held seven bytes.
    EXPECT_EQ(dir.Read("VORN.bak"), "") << c.what;
  }
}

TEST(PlayerFix, BackupNamedAsThePlayerFileIsRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  const std::string before = ThreePlayers();
  dir.Write("VORN.bak", before);
  // Letter case is ignored, so this names the backup file itself. Opening it for writing would
  // wipe the records about to be read.
  FixRun run = RunFix("vorn.BAK\n");
  ASSERT_TRUE(run.fault);
  EXPECT_EQ(run.fault->number, 5);
  EXPECT_EQ(dir.Read("VORN.bak"), before);
}

TEST(PlayerFix, FailedRewriteLeavesThePlayerFileWhole) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  std::filesystem::create_directory(dir / "locked");
  const std::string before = ThreePlayers();
  dir.Write("locked/vorn.usr", before);
  // The folder loses its write permission, so no replacement file can be created in it, while the
  // backup still succeeds in the writable working folder.
  chmod((dir / "locked").c_str(), 0555);

  FixRun run = RunFix("locked/vorn.usr\n");
  // Restored before the ASSERT, which may leave the test, because files in a read-only folder
  // cannot be deleted during cleanup.
  chmod((dir / "locked").c_str(), 0755);
  ASSERT_TRUE(run.fault);
  EXPECT_EQ(run.fault->number, 5);
  EXPECT_EQ(dir.Read("locked/vorn.usr"), before);
  EXPECT_EQ(dir.Read("VORN.bak"), before);
}

using ProgramRun = testing::PipedRun;

// The folder is handed to the program's run, so the test needs no ScopedCwd.
ProgramRun RunVornfix(const TempDir& dir, const std::string& typed) {
  return testing::RunPiped(dir.Path(), "vornfix", typed);
}

TEST(VornfixProgram, ClearsThePlayerFileAndReportsRunTimeErrors) {
  TempDir dir;
  const std::string before = ThreePlayers();
  dir.Write("vorn.usr", before);
  ProgramRun done = RunVornfix(dir, "\n");
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.out, kPromptShown);
  EXPECT_EQ(done.err, "");
  ExpectCleared(before, dir.Read("vorn.usr"));
  EXPECT_EQ(dir.Read("VORN.bak"), before);

  dir.Write("empty.usr", "");
  ProgramRun empty = RunVornfix(dir, "empty.usr\n");
  // A run-time error's number becomes the exit status and its text goes to the error output. The
  // missing file below counts as a normal end: status 0, with the message on standard output.
  EXPECT_EQ(empty.status, 100);
  EXPECT_EQ(empty.out, kPromptShown);
  EXPECT_EQ(empty.err, "Runtime error 100 at 0000:0000.\n");

  ProgramRun missing = RunVornfix(dir, "gone.usr\n");
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(missing.out, kPromptShown + "User file not found or access denied\n");
}

}  // namespace
}  // namespace brimwold
