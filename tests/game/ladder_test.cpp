/*
 * Checks the player ladder, both as a table in memory and as the player file it is loaded from and
 * saved to. Entries are counted from 1, and index 0 means that a caller was not found or found no
 * room. The file tests write raw record bytes into a temporary directory, run LoadPlayers and
 * SavePlayers on them and compare the resulting files byte for byte. The other tests build a
 * Ladder straight from records and look at entries after a lookup, an enrolment, a sort or an
 * exchange.
 */
#include "game/ladder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/game_records.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::PlayerBuilder;
using testing::PlayerFileBytes;
using testing::ScopedCwd;
using testing::TempDir;

PlayerRecord Player(std::string_view fullName, std::int32_t points = 0, int position = 0) {
  return PlayerBuilder(ClearedPlayer()).Named(fullName).Points(points).Position(position);
}

// The count is raised before Entry is called, so the first record lands in entry 1. Records keep
// the order and the Position they are given, even duplicates, and nothing here checks the table's
// limit of 400.
Ladder LadderOf(const std::vector<PlayerRecord>& records) {
  Ladder ladder;
  for (const PlayerRecord& r : records) ladder.Entry(++ladder.PlayerCount) = r;
  return ladder;
}

std::vector<std::string> Names(const Ladder& ladder) {
  std::vector<std::string> names;
  for (int i = 1; i <= ladder.PlayerCount; ++i) names.push_back(ladder.Entry(i).FullName.Get());
  return names;
}

// Member order matters: cwd is built from dir and, being destroyed first, is gone before the
// directory is. The sysop's name is in mixed case so that the tests can see it stored in capitals.
struct LadderFiles : ::testing::Test {
  TempDir dir;
  ScopedCwd cwd{dir.Path()};
  std::vector<std::string> errorLines;
  // Reported errors are collected here, so an empty errorLines shows that a test's file work
  // raised none.
  LayerFiles files{[this](std::string_view line) { errorLines.emplace_back(line); }};
  SysopNames sysop{"Tom", "Barlow"};
};

TEST_F(LadderFiles, MissingFileIsCreatedWithTheSysopAlone) {
  for (bool points : {true, false}) {
    // The second pass must start without a file too, or it would load the 2500 points of the first
    // pass instead of creating a record with 0.
    DosFile::Delete("VORN.USR");
    Ladder ladder;
    EXPECT_EQ(LoadPlayers(ladder, files, "VORN.USR", sysop, points).Status,
              PlayerFileStatus::Created);
    // The first call reports the creation and this one reads the file back, so the fields checked
    // below are those that reached the disk.
    ASSERT_EQ(LoadPlayers(ladder, files, "VORN.USR", sysop, points).Status,
              PlayerFileStatus::Loaded);
    ASSERT_EQ(ladder.PlayerCount, 1);
    const PlayerRecord& s = ladder.Entry(1);
    EXPECT_EQ(s.LastName.Get(), "BARLOW");
    EXPECT_EQ(s.FirstName.Get(), "TOM");
    EXPECT_EQ(s.FullName.Get(), "TOM BARLOW");
    EXPECT_EQ(s.LastOn.Get(), "800101");
    EXPECT_EQ(s.Position.Get(), 1);
    EXPECT_EQ(s.Points.Get(), points ? 2500 : 0);
    EXPECT_EQ(s.Sex, ' ');
    // The file is nothing but records: one player gives exactly one record's size, with no header
    // or trailer.
    EXPECT_EQ(dir.Read("VORN.USR").size(), sizeof(PlayerRecord));
  }
  // The sysop's visit finds that record, and the first caller is enrolled behind it.
  Ladder ladder;
  // The lower-case name has to find the file created as VORN.USR, as file names on DOS ignore
  // case.
  LoadPlayers(ladder, files, "vorn.usr", sysop, true);
  EXPECT_EQ(FindCaller(ladder, "sysop", sysop).CallerIndex, 1);
  CallerMatch caller = FindCaller(ladder, "Jane Doe", sysop);
  EXPECT_TRUE(caller.NewPlayer);
  EXPECT_EQ(EnrolCaller(ladder, caller.CallerName, "Jane"), 2);
  EXPECT_TRUE(errorLines.empty());
}

TEST_F(LadderFiles, RoundTripKeepsEveryByteAndDropsEmptyRecords) {
  std::vector<PlayerRecord> records = {Player("ANN LEE", 10, 1), Player("", 0, 2),
                                       Player("BO DIAZ", 5, 3), Player("CY YOUNG", 1, 4)};
  // Bytes behind the text lengths carry leftovers of longer names; they must survive.
  for (PlayerRecord& r : records) {
    // Byte 0 holds the length and the text starts at byte 1. For the full name ANN LEE the length
    // is 7, so the filler starts at byte 8 and covers the remaining 23 of 30. The lower-case q
    // would also show up a save that upper-cased past the text.
    std::memset(r.LastName.bytes + 1 + r.LastName.Length(), 'q', 15 - r.LastName.Length());
    std::memset(r.FullName.bytes + 1 + r.FullName.Length(), 0x7F, 30 - r.FullName.Length());
  }
  // The nameless record carries a sex and a position, so it is the empty name that gets it
  // dropped, not a wholly blank record.
  records[1].Sex = 'F';
  std::string before = PlayerFileBytes(records);
  dir.Write("VORN.USR", before);

  Ladder ladder;
  ASSERT_EQ(LoadPlayers(ladder, files, "VORN.USR", sysop, true).Status, PlayerFileStatus::Loaded);
  EXPECT_EQ(Names(ladder), (std::vector<std::string>{"ANN LEE", "BO DIAZ", "CY YOUNG"}));
  EXPECT_EQ(ladder.Entry(2).Position.Get(), 3);  // not renumbered before the save

  ASSERT_FALSE(SavePlayers(ladder, files, "VORN.USR").Failed());
  EXPECT_EQ(dir.Read("vorn.bup"), before);
  // The empty record is gone and the players behind it moved up one position.
  records[2].Position.Set(2);
  records[3].Position.Set(3);
  EXPECT_EQ(dir.Read("VORN.USR"), PlayerFileBytes({records[0], records[2], records[3]}));
}

// The backup is the old file under a second name; where none can be made (a backup on another
// file system) it is a copy.
TEST_F(LadderFiles, TheBackupIsTheFileAsItWasAlsoOnAnotherFileSystem) {
  // The extra bytes are no whole record, so a backup rebuilt from loaded records would lack them.
  // The ladder saved below also holds a different player, which rules out a backup made from
  // memory.
  const std::string old = PlayerFileBytes({Player("ANN LEE", 10, 1)}) + "tail";
  dir.Write("VORN.USR", old);
  Ladder ladder = LadderOf({Player("BO DIAZ", 5, 1)});
  ASSERT_FALSE(SavePlayers(ladder, files, "VORN.USR").Failed());
  EXPECT_EQ(dir.Read("vorn.bup"), old);

  struct stat here {}, shm {};
  // Equal device numbers mean that /dev/shm is on the same file system, where the copying case
  // cannot be reached. The checks above have already run by then.
  if (::stat(dir.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  TempDir other("/dev/shm");
  // Read before the second save, because the backup must hold what the first save wrote, not the
  // original file.
  const std::string now = dir.Read("VORN.USR");
  ASSERT_FALSE(SavePlayers(ladder, files, "VORN.USR", other / "vorn.bup").Failed());
  EXPECT_EQ(other.Read("vorn.bup"), now);
  EXPECT_TRUE(errorLines.empty());
}

TEST_F(LadderFiles, SaveUpperCasesNamesAndNumbersPositions) {
  dir.Write("VORN.USR", PlayerFileBytes({Player("OLD ONE", 0, 1)}));
  // Both records claim position 9; the save numbers them 1 and 2 by their place in the table, and
  // the enrolled caller gets 3.
  Ladder ladder = LadderOf({Player("ANN LEE", 0, 9), Player("BO DIAZ", 0, 9)});
  EnrolCaller(ladder, "CY YOUNG", "Cy");
  ASSERT_FALSE(SavePlayers(ladder, files, "vorn.usr").Failed());

  Ladder saved;
  ASSERT_EQ(LoadPlayers(saved, files, "VORN.USR", sysop, false).Status, PlayerFileStatus::Loaded);
  ASSERT_EQ(saved.PlayerCount, 3);
  EXPECT_EQ(saved.Entry(3).FirstName.Get(), "CY");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(saved.Entry(i).Position.Get(), i);
  EXPECT_EQ(dir.Read("vorn.bup"), PlayerFileBytes({Player("OLD ONE", 0, 1)}));
}

TEST_F(LadderFiles, FourHundredRecordsLoadAndOneMoreIsRefused) {
  std::vector<PlayerRecord> records;
  for (int i = 1; i <= 400; ++i) records.push_back(Player("PLAYER " + std::to_string(i), 0, i));
  dir.Write("VORN.USR", PlayerFileBytes(records));
  Ladder ladder;
  ASSERT_EQ(LoadPlayers(ladder, files, "VORN.USR", sysop, true).Status, PlayerFileStatus::Loaded);
  EXPECT_EQ(ladder.PlayerCount, 400);
  EXPECT_EQ(EnrolCaller(ladder, "NEW CALLER", "New"), 0);  // no room in the table
  EXPECT_EQ(ladder.PlayerCount, 400);

  records.push_back(Player("PLAYER 401", 0, 401));
  std::string full = PlayerFileBytes(records);
  dir.Write("VORN.USR", full);
  // The ladder still holds the 400 players of the earlier load. A refused load must empty it, not
  // leave those or the first 400 of the new file, and must not touch the file.
  EXPECT_EQ(LoadPlayers(ladder, files, "VORN.USR", sysop, true).Status,
            PlayerFileStatus::TooManyRecords);
  EXPECT_EQ(ladder.PlayerCount, 0);
  EXPECT_EQ(dir.Read("VORN.USR"), full);
  EXPECT_EQ(kLadderFullLines[0], "Notify the SYSOP that the user file has reached its max");
}

TEST_F(LadderFiles, AnUnreadableFileIsAFailureAndNeverRecreated) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads anything";
  std::string players = PlayerFileBytes({Player("ANN LEE", 10, 1)});
  dir.Write("VORN.USR", players);
  // Write-only: the file exists but cannot be opened for reading, which must not be taken for a
  // missing file and answered with a new one.
  chmod((dir / "VORN.USR").c_str(), 0200);
  Ladder ladder;
  PlayerFileLoad load = LoadPlayers(ladder, files, "VORN.USR", sysop, true);
  EXPECT_EQ(load.Status, PlayerFileStatus::Failed);
  // DOS error 5 is access denied.
  EXPECT_EQ(load.Failure.DosError, 5);
  EXPECT_EQ(load.Failure.FileName, "VORN.USR");
  EXPECT_EQ(errorLines.size(), 5u);  // the layer's five attempts
  chmod((dir / "VORN.USR").c_str(), 0600);
  EXPECT_EQ(dir.Read("VORN.USR"), players);
}

TEST_F(LadderFiles, AFailingSaveLeavesThePreviousPlayerFile) {
  std::string old = PlayerFileBytes({Player("ANN LEE", 10, 1)});
  dir.Write("VORN.USR", old);
  std::vector<PlayerRecord> many;
  for (int i = 1; i <= 50; ++i) many.push_back(Player("PLAYER " + std::to_string(i)));
  Ladder ladder = LadderOf(many);

  FileFailure f;
  {
    // A record takes 83 bytes, so the old file fits under the limit while 50 records need 4150 and
    // the write breaks off.
    testing::FileSizeLimit full(1000);  // room for the backup, not for 50 records
    ASSERT_TRUE(full.Active());
    f = SavePlayers(ladder, files, "VORN.USR");
  }

  EXPECT_TRUE(f.Failed());
  EXPECT_EQ(f.FileName, "VORN.USR");
  // The old file must survive whole, so the new contents cannot have been written over it in
  // place.
  EXPECT_EQ(dir.Read("VORN.USR"), old);
  EXPECT_EQ(dir.Read("vorn.bup"), old);
}

TEST(FindCaller, NormalisesTheNameAndTakesTheLaterOfTwoMatches) {
  SysopNames sysop{"Tom", "Barlow"};
  // JANE DOE stands in entries 2 and 4 to show which one wins, and the last name fills all 30
  // characters a full name can hold.
  Ladder ladder = LadderOf({Player("TOM BARLOW"), Player("JANE DOE"), Player("BOB"),
                            Player("JANE DOE"), Player(std::string(30, 'X'))});
  // Index 0 stands for no match, which is also when NewPlayer is set. The 35 letters x are cut to
  // 30 and upper-cased before the comparison, so they match entry 5; an empty name and SysOp both
  // become the sysop's own name.
  struct Case {
    std::string name;
    std::string normalised;
    int index;
  } cases[] = {
      {"jane doe", "JANE DOE", 4},
      {"Bob", "BOB", 3},
      {"SysOp", "TOM BARLOW", 1},
      {"", "TOM BARLOW", 1},
      {std::string(35, 'x'), std::string(30, 'X'), 5},
      {"bob smith", "BOB SMITH", 0},
  };
  for (const Case& c : cases) {
    CallerMatch m = FindCaller(ladder, c.name, sysop);
    EXPECT_EQ(m.CallerName, c.normalised) << c.name;
    EXPECT_EQ(m.CallerIndex, c.index) << c.name;
    EXPECT_EQ(m.NewPlayer, c.index == 0) << c.name;
  }
}

// A trailing space does not count as a separator: "JANE DOE " gives "DOE " with the space kept,
// not an empty name. A name without a space is its own last name.
TEST(DeriveLastName, TakesTheLastWord) {
  std::pair<std::string, std::string> cases[] = {
      {"JANE DOE", "DOE"},     {"MARY ANN SMITH", "SMITH"}, {"CHER", "CHER"},
      {"JANE DOE ", "DOE "},   {"A", "A"},                  {"", ""},
      {"X Y", "Y"},
  };
  for (const auto& [name, last] : cases) EXPECT_EQ(DeriveLastName(name), last) << name;
}

TEST(EnrolCaller, AppendsTheCallerAtTheBottom) {
  Ladder ladder = LadderOf({Player("ANN LEE", 100, 1)});
  // The name is exactly 30 characters, so the full name fits uncut, while its last word of 21 must
  // be shortened.
  int entry = EnrolCaller(ladder, "MARY ANN VANDERBILTWORTHINGTON", "Mary");
  ASSERT_EQ(entry, 2);
  EXPECT_EQ(ladder.PlayerCount, 2);
  const PlayerRecord& r = ladder.Entry(2);
  EXPECT_EQ(r.LastName.Get(), "VANDERBILTWORTH");  // cut to 15
  EXPECT_EQ(r.FirstName.Get(), "Mary");            // as the BBS gives it until the save
  EXPECT_EQ(r.FullName.Get(), "MARY ANN VANDERBILTWORTHINGTON");
  EXPECT_EQ(r.Position.Get(), 2);
  EXPECT_TRUE(r.LastOn.Empty());
  EXPECT_EQ(r.Points.Get(), 0);
  EXPECT_EQ(r.TimesChallenged.Get() + r.TimesLost.Get() + r.LostOnQuestion.Get(), 0);
  EXPECT_EQ(r.Sex, ' ');
}

TEST(Sorting, EqualKeysKeepTheirOrder) {
  Ladder byPoints = LadderOf({Player("A", 100, 1), Player("B", 300, 2), Player("C", 100, 3),
                              Player("D", 300, 4), Player("E", 0, 5), Player("F", 100, 6)});
  // Highest points come first. B and D tie at 300 and A, C and F at 100, and each group keeps the
  // order it had, which an unstable sort would not promise.
  SortByPoints(byPoints);
  EXPECT_EQ(Names(byPoints), (std::vector<std::string>{"B", "D", "A", "C", "F", "E"}));
  // Whole entries move, Position included.
  EXPECT_EQ(byPoints.Entry(1).Position.Get(), 2);

  Ladder byPosition = LadderOf({Player("A", 0, 4), Player("B", 0, 1), Player("C", 0, 3),
                                Player("D", 0, 1), Player("E", 0, 2)});
  // Lowest position comes first; B and D share position 1 and stay in that order.
  SortByPosition(byPosition);
  EXPECT_EQ(Names(byPosition), (std::vector<std::string>{"B", "D", "E", "C", "A"}));

  Ladder single = LadderOf({Player("A", 5, 1)});
  SortByPoints(single);
  EXPECT_EQ(Names(single), (std::vector<std::string>{"A"}));
}

TEST(ExchangePositions, CallerMovesUpAndOpponentDownWithOneMoreLoss) {
  std::vector<PlayerRecord> records;
  for (int i = 1; i <= 8; ++i) records.push_back(Player("P" + std::to_string(i), i * 10, i));
  records[3].TimesLost.Set(2);
  records[3].TimesChallenged.Set(5);
  records[3].Sex = 'F';
  records[3].LastOn.Set("891231");
  records[6].TimesLost.Set(1);
  records[6].LostOnQuestion.Set(3);
  Ladder ladder = LadderOf(records);

  // The caller in entry 7 beats the opponent in entry 4 on question 12. The two records trade
  // entries and each takes the Position of its new place. Only the loser's loss fields change:
  // TimesLost goes from 2 to 3 and LostOnQuestion becomes 12.
  ExchangePositions(ladder, 7, 4, 12);

  const PlayerRecord& up = ladder.Entry(4);
  EXPECT_EQ(up.FullName.Get(), "P7");
  EXPECT_EQ(up.Position.Get(), 4);
  // Points travel with the player, 7 times 10 here; the exchange itself awards none.
  EXPECT_EQ(up.Points.Get(), 70);
  EXPECT_EQ(up.TimesLost.Get(), 1);
  EXPECT_EQ(up.LostOnQuestion.Get(), 3);

  const PlayerRecord& down = ladder.Entry(7);
  EXPECT_EQ(down.FullName.Get(), "P4");
  EXPECT_EQ(down.Position.Get(), 7);
  EXPECT_EQ(down.TimesLost.Get(), 3);
  EXPECT_EQ(down.LostOnQuestion.Get(), 12);
  EXPECT_EQ(down.TimesChallenged.Get(), 5);
  EXPECT_EQ(down.Points.Get(), 40);
  EXPECT_EQ(down.Sex, 'F');
  EXPECT_EQ(down.LastOn.Get(), "891231");
  // Players between the two stay where they are: this is a swap, not a shift of everyone below the
  // caller's new place.
  EXPECT_EQ(ladder.Entry(5).FullName.Get(), "P5");
}

}  // namespace
}  // namespace brimwold
