/*
 * Compares the pyramid, the ladder title, the points lines and the written bulletins with expected
 * text spelled out column by column. Formatting is checked on ladders built in memory; the fixture
 * tests then write real files in a temporary folder and read them back as bytes. Colour is the
 * state carried between calls: what was sent before a bulletin decides which escapes appear in it,
 * so those tests set a colour first.
 */
#include "game/standings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/game_records.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempDir;

PlayerRecord Player(std::string_view lastName, std::string_view fullName, std::int32_t points = 0) {
  return testing::PlayerBuilder(ClearedPlayer())
      .LastName(lastName)
      .FullName(fullName)
      .Points(points);
}

Ladder LadderOf(const std::vector<PlayerRecord>& records) {
  Ladder ladder;
  // Entries count from 1: the count is raised before it is used as the index, so the first record
  // lands in Entry(1) and the last in Entry(PlayerCount).
  for (const PlayerRecord& r : records) ladder.Entry(++ladder.PlayerCount) = r;
  return ladder;
}

// The layer's Colour with the built-in table: an escape is handed out only when it differs
// from the last one.
struct LayerColours {
  // Equal to no escape, so the first call returns its sequence whatever the slot.
  std::string last = "none";
  std::string operator()(int slot) {
    static const char* const kSlots[] = {"0", "1;31", "1;32", "1;33", "1;34",
                                         "1;35", "1;36", "1;37", "0"};
    std::string escape = std::string("\x1b[") + kSlots[slot] + "m";
    // Slots 0 and 8 share one sequence, so a change from 8 to 0 also returns nothing.
    if (escape == last) return "";
    last = escape;
    return escape;
  }
};

std::string Esc(const char* slotText) { return std::string("\x1b[") + slotText + "m"; }

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

const std::string kUnused = "__________";

TEST(Pyramid, FivePlayersFillTheFirstThreeRows) {
  Ladder ladder = LadderOf({Player("LEE", "ANN LEE"), Player("DIAZ", "BO DIAZ"),
                            Player("YOUNG", "CY YOUNG"), Player("VANDERBILTWORTH", "DI V"),
                            Player("", "NO LAST NAME")});
  // A row of n names is 10n + n - 1 columns wide, and the expected indents fit (79 - width) / 2
  // rounded down: 34 for width 10, 29 for 21, 23 for 32.
  EXPECT_EQ(PyramidRow(ladder, 1), Blanks(34) + "LEE       ");
  EXPECT_EQ(PyramidRow(ladder, 2), Blanks(29) + "DIAZ       YOUNG     ");
  // Position 4 is cut to ten letters, position 5 has an empty last name and position 6 is beyond
  // the count; the last two look alike.
  EXPECT_EQ(PyramidRow(ladder, 3), Blanks(23) + "VANDERBILT " + kUnused + " " + kUnused);
  std::string fourUnused = kUnused + " " + kUnused + " " + kUnused + " " + kUnused;
  EXPECT_EQ(PyramidRow(ladder, 4), Blanks(18) + fourUnused);
  EXPECT_EQ(PyramidRow(ladder, 7).size(), 1u + 76u);  // seven names and six blanks, centred
  EXPECT_EQ(PyramidRow(ladder, 7), " " + fourUnused + " " + kUnused + " " + kUnused + " " +
                                       kUnused);
  // Whatever stays in the table behind PlayerCount is not shown.
  ladder.Entry(6).LastName.Set("GHOST");
  EXPECT_EQ(PyramidName(ladder, 6), kUnused);

  std::vector<int> colours;
  for (int row = 1; row <= kPyramidRows; ++row) colours.push_back(PyramidRowColour(row));
  EXPECT_EQ(colours, (std::vector<int>{1, 7, 6, 2, 3, 5, 8}));
}

TEST(Pyramid, TheTitleIsLarkmereOnlyForAWomanOnTopWithTheZellOption) {
  Ladder ladder = LadderOf({Player("LEE", "ANN LEE")});
  ladder.Entry(1).Sex = 'F';
  EXPECT_EQ(LadderTitle(ladder, true), "Larkmere");
  EXPECT_EQ(LadderTitle(ladder, false), "Brimwold");
  ladder.Entry(1).Sex = 'M';
  EXPECT_EQ(LadderTitle(ladder, true), "Brimwold");
  EXPECT_EQ(LadderTitle(Ladder(), true), "Brimwold");
}

TEST(PointsBulletin, NameInThirtyColumnsPointsRightAlignedInEight) {
  struct Case {
    std::string fullName;
    std::int32_t points;
    std::string line;
  } cases[] = {
      {"ANN LEE", 250, "ANN LEE" + Blanks(23) + "     250"},
      {"ANN LEE", 0, "ANN LEE" + Blanks(23) + "       0"},
      {"BO DIAZ", 123456789, "BO DIAZ" + Blanks(23) + "123456789"},
      {std::string(30, 'W'), 12345678, std::string(30, 'W') + "12345678"},
      {"", 5, Blanks(30) + "       5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointsBulletinLine(Player("", c.fullName, c.points)), c.line) << c.fullName;
  }
}

struct BulletinFiles : ::testing::Test {
  TempDir dir;
  // Declared after dir because it needs the path, and destroyed before it; the writers' relative
  // file names resolve here.
  ScopedCwd cwd{dir.Path()};
  std::vector<std::string> errorLines;
  LayerFiles files{[this](std::string_view line) { errorLines.emplace_back(line); }};
  LayerColours colours;
  // Captures the fixture, not a copy of colours, so a direct colours(n) in a test changes what the
  // writer gets next.
  ColourFn colour = [this](int slot) { return colours(slot); };
};

TEST_F(BulletinFiles, PointsBulletinListsThePlayerFileInFileOrder) {
  std::vector<PlayerRecord> saved = {Player("LEE", "ANN LEE", 9000), Player("DIAZ", "BO DIAZ", 10)};
  std::string bytes;
  for (const PlayerRecord& r : saved) {
    bytes.append(reinterpret_cast<const char*>(RecordBytes(r).data()), sizeof r);
  }
  dir.Write("VORN.USR", bytes);
  dir.Write("vornpts", "old bulletin");  // found and replaced whatever its case
  colours(3);  // the "Hold on" line was the last text sent, in colour 3

  ASSERT_FALSE(WritePointsBulletin(files, "VORN.USR", colour).Failed());
  EXPECT_EQ(dir.Read("vornpts"), "Brimwold - Point Standings\r\n"
                                 "ANN LEE" + Blanks(23) + "    9000\r\n"
                                 "BO DIAZ" + Blanks(23) + "      10\r\n");
  // The old file was overwritten under its lower-case name; the ANSI one is new and gets the
  // writer's own spelling.
  EXPECT_FALSE(dir.Exists("Vornpts"));
  EXPECT_EQ(dir.Read("Vornptsg"), "Brimwold - Point Standings\r\n" +
                                      Esc("1;32") + "ANN LEE" + Blanks(23) + Esc("1;37") +
                                      "    9000\r\n" + Esc("1;32") + "BO DIAZ" + Blanks(23) +
                                      Esc("1;37") + "      10\r\n");

  FileFailure f = WritePointsBulletin(files, "MISSING.USR", colour);
  EXPECT_EQ(f.DosError, 2);
  EXPECT_EQ(f.FileName, "MISSING.USR");
}

TEST_F(BulletinFiles, LadderBulletinOfTwoPlayersInPlainAndAnsi) {
  std::filesystem::create_directories(dir / "pcb");
  // Maps drive C: to the temporary folder; the upper-case PCB of the path must still find the
  // folder pcb.
  ScopedEnv drive("DOSDRIVE_C", dir.Path().c_str());
  Ladder ladder = LadderOf({Player("LEE", "ANN LEE"), Player("DIAZ", "BO DIAZ")});
  ladder.Entry(1).Sex = 'F';
  colours(8);  // the standings were shown last, ending in colour 8
  ASSERT_FALSE(WriteLadderBulletin(ladder, "C:\\PCB\\BLT1", "Night Owl BBS", true, colour).Failed());

  std::vector<std::string> rows;
  for (int row = 1; row <= kPyramidRows; ++row) rows.push_back(PyramidRow(ladder, row));
  EXPECT_EQ(rows[1], Blanks(29) + "DIAZ       " + kUnused);
  // Headings are centred like the rows: 22 letters give (79 - 22) / 2 = 28 blanks, 8 letters give
  // 35.
  std::string plain = Blanks(28) + "Night Owl BBS presents\r\n" + Blanks(35) + "Larkmere\r\n \r\n";
  for (const std::string& row : rows) plain += row + "\r\n \r\n";
  plain += " \r\n" + Blanks(23) + "Have you tried your luck lately!\r\n";
  EXPECT_EQ(dir.Read("pcb/BLT1"), plain);

  const char* rowSlots[] = {"1;31", "1;37", "1;36", "1;32", "1;33", "1;35", "0"};
  std::string ansi = Esc("1;36") + Blanks(28) + "Night Owl BBS presents\r\n" + Esc("1;37") +
                     Blanks(35) + "Larkmere\r\n \r\n";
  for (int row = 0; row < kPyramidRows; ++row) ansi += Esc(rowSlots[row]) + rows[row] + "\r\n \r\n";
  ansi += " \r\n" + Esc("1;32") + Blanks(23) + "Have your tried your luck lately!\r\n";
  EXPECT_EQ(dir.Read("pcb/BLT1G"), ansi);

  EXPECT_TRUE(WriteLadderBulletin(ladder, "C:\\NODIR\\BLT1", "X", true, colour).Failed());
}

}  // namespace
}  // namespace brimwold
