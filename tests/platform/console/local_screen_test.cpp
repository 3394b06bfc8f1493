/*
 * Exercises an in-memory 80 by 25 text screen through its two ways in: Write, which draws ESC like
 * a letter, and ConsoleWrite, which obeys escape sequences. The tests feed bytes and read back
 * cursor, attribute and cells, often from a table of cases. Columns and rows count from 1, and an
 * attribute byte holds the background in its high half and the foreground in its low half. A
 * recording view attached to the screen shows what is passed on to a display. The last test plays
 * random text into two screens in different portions and compares them cell by cell.
 */
#include "platform/console/local_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace brimwold {
namespace {

// Keeps what the screen forwards, so that a test can tell a bell or a Present from a change of the
// cells.
struct RecordingView : ScreenView {
  void Present(const LocalScreen&) override { ++presents; }
  void Transcript(std::string_view text) override { transcript += text; }
  void Bell() override { ++bells; }
  int presents = 0;
  int bells = 0;
  std::string transcript;
};

// On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the
// empty string.
std::string Trimmed(const LocalScreen& s, int row) {
  std::string t = s.RowText(row);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

TEST(LocalScreenDevice, ControlCharactersMoveTheCursor) {
  struct Case {
    int column, row;
    std::string bytes;
    int wantColumn, wantRow;
  };
  // Tab stops lie at 1, 9, 17 and so on up to 73, so a tab at column 12 goes to 17. From 73 the
  // next stop would be 81, past the edge, and the cursor goes to column 1 of the next row.
  const std::vector<Case> cases = {
      {5, 3, "\b", 4, 3},     {1, 3, "\b", 1, 3},      // BS stops at column 1
      {1, 3, "\t", 9, 3},     {9, 3, "\t", 17, 3},     {12, 3, "\t", 17, 3},
      {72, 3, "\t", 73, 3},   {73, 3, "\t", 1, 4},     // no tab stop left: next line
      {40, 3, "\r", 1, 3},    {40, 3, "\n", 40, 4},
      {79, 3, "ab", 1, 4},    // wrap straight after column 80
      {80, 25, "x", 1, 25},   // wrap on the bottom row scrolls
  };
  for (const Case& c : cases) {
    LocalScreen s;
    s.GotoXY(c.column, c.row);
    s.Write(c.bytes);
    EXPECT_EQ(s.Column(), c.wantColumn) << c.column << "," << c.row << " " << c.bytes;
    EXPECT_EQ(s.Row(), c.wantRow) << c.column << "," << c.row << " " << c.bytes;
  }
}

TEST(LocalScreenDevice, DrawsWithTheAttributeAndDrawsEscAsACharacter) {
  LocalScreen s;
  s.SetAttribute(0x1E);
  s.Write("A\x1b[2J");
  EXPECT_EQ(s.Cell(1, 1), (ScreenCell{'A', 0x1E}));
  EXPECT_EQ(s.Cell(2, 1), (ScreenCell{27, 0x1E}));
  EXPECT_EQ(Trimmed(s, 1), "A\x1b[2J");
  // ESC, the bracket, 2 and J each took a cell after the A: five characters, so the cursor stands
  // in column 6.
  EXPECT_EQ(s.Column(), 6);
}

TEST(LocalScreenDevice, LineFeedScrollsOnlyTheWindow) {
  LocalScreen s;
  // Each row gets its own letter, A in row 1 to Y in row 25, so a row that moved can be recognised
  // afterwards.
  for (int row = 1; row <= 25; ++row) s.PutCell(1, row, static_cast<std::uint8_t>('A' + row - 1), 7);
  s.SetWindowBottom(23);
  s.SetAttribute(0x10);
  s.GotoXY(5, 23);
  s.Write("\n");
  EXPECT_EQ(s.Row(), 23);
  // One scroll of rows 1 to 23 moves B into row 1 and W, the letter of row 23, into row 22.
  EXPECT_EQ(s.Cell(1, 1).character, 'B');
  EXPECT_EQ(s.Cell(1, 22).character, 'W');
  EXPECT_EQ(s.Cell(1, 23), (ScreenCell{' ', 0x10}));  // blanked with the current attribute
  EXPECT_EQ(s.Cell(1, 24).character, 'X');             // the status lines stay
  EXPECT_EQ(s.Cell(1, 25).character, 'Y');
  // Below the window a line feed moves down but never off the screen, and scrolls nothing.
  s.GotoXY(1, 24);
  s.Write("\n\n");
  EXPECT_EQ(s.Row(), 25);
  EXPECT_EQ(s.Cell(1, 1).character, 'B');
}

TEST(LocalScreenDevice, BellIsCountedAndSoundedNotDrawn) {
  LocalScreen s;
  RecordingView view;
  s.AttachView(&view);
  s.Write("a\ab");
  s.ConsoleWrite("\a");
  EXPECT_EQ(s.BellCount(), 2);
  EXPECT_EQ(view.bells, 2);
  EXPECT_EQ(Trimmed(s, 1), "ab");
}

TEST(LocalScreenConsole, CursorSequences) {
  struct Case {
    std::string bytes;
    int wantColumn, wantRow;
  };
  // The sequences name the row first, while the expected values name the column first. A missing
  // or zero parameter counts as 1, and positions stop at the edges: 99;99 ends at column 80, row
  // 25.
  const std::vector<Case> cases = {
      {"\x1b[5;10H", 10, 5}, {"\x1b[12;3f", 3, 12}, {"\x1b[H", 1, 1},      {"\x1b[;7H", 7, 1},
      {"\x1b[7H", 1, 7},     {"\x1b[99;99H", 80, 25}, {"\x1b[0;0H", 1, 1},
      {"\x1b[10;10H\x1b[3A", 10, 7},  {"\x1b[10;10H\x1b[A", 10, 9},  {"\x1b[2;10H\x1b[5A", 10, 1},
      {"\x1b[10;10H\x1b[4B", 10, 14}, {"\x1b[10;10H\x1b[40B", 10, 25},
      {"\x1b[10;10H\x1b[5C", 15, 10}, {"\x1b[10;78H\x1b[9C", 80, 10},
      {"\x1b[10;10H\x1b[3D", 7, 10},  {"\x1b[10;3H\x1b[9D", 1, 10},
      {"\x1b[4;6H\x1b[s\x1b[20;30Hxy\x1b[u", 6, 4},
      {"\x1b[4;6H\x1b[2J", 1, 1},  // 2J homes the cursor
      {"\x1b[4;6H\x1b[K", 6, 4},
      {"\x1b[4;6H\x1b[?25l\x1b[=7h\x1b[1 q\x1b[Z", 6, 4},  // unknown sequences swallowed
  };
  for (const Case& c : cases) {
    LocalScreen s;
    s.ConsoleWrite(c.bytes);
    EXPECT_EQ(s.Column(), c.wantColumn) << c.bytes.substr(1);
    EXPECT_EQ(s.Row(), c.wantRow) << c.bytes.substr(1);
    // Several cases end on row 4, the swallowed unknown sequences among them, so a byte of a
    // sequence drawn by mistake would show up here.
    EXPECT_EQ(Trimmed(s, 4), "") << c.bytes.substr(1);
  }
}

TEST(LocalScreenConsole, ColourSequences) {
  struct Case {
    std::uint8_t start;
    std::string sequence;
    std::uint8_t want;
  };
  // ANSI and PC number the colours differently: red is 31 but PC colour 4, blue is 34 but PC
  // colour 1. Bold adds 0x08 and blink 0x80, so 1;5;31;46 gives 0x80 + 0x30 + 0x08 + 0x04 = 0xBC.
  // Reverse swaps the colours but leaves bold with the foreground: 0x0A becomes 0x28. Unknown
  // codes change nothing.
  const std::vector<Case> cases = {
      {0x0F, "\x1b[0m", 0x07},     {0x0F, "\x1b[m", 0x07},      {0x07, "\x1b[1m", 0x0F},
      {0x07, "\x1b[5m", 0x87},     {0x07, "\x1b[31m", 0x04},    {0x07, "\x1b[1;31m", 0x0C},
      {0x07, "\x1b[33m", 0x06},    {0x07, "\x1b[34m", 0x01},    {0x07, "\x1b[36m", 0x03},
      {0x07, "\x1b[1;37;44m", 0x1F}, {0x07, "\x1b[41m", 0x47},  {0x07, "\x1b[7m", 0x70},
      {0x07, "\x1b[1;32;7m", 0x28},  {0x07, "\x1b[7m\x1b[0;33m", 0x06},
      {0x07, "\x1b[44;8m", 0x11},  {0x70, "\x1b[32m", 0x72},   {0x0F, "\x1b[40m", 0x0F},
      {0x07, "\x1b[1;5;31;46m", 0xBC}, {0x07, "\x1b[38;99m", 0x07},
  };
  for (const Case& c : cases) {
    LocalScreen s;
    s.SetAttribute(c.start);
    s.ConsoleWrite(c.sequence + "x");
    EXPECT_EQ(s.Attribute(), c.want) << c.sequence.substr(1);
    EXPECT_EQ(s.Cell(1, 1), (ScreenCell{'x', c.want})) << c.sequence.substr(1);
  }
}

TEST(LocalScreenConsole, EraseUsesTheCurrentAttribute) {
  LocalScreen s;
  s.ConsoleWrite("0123456789\r\n0123456789");
  // The erase starts at the cursor's own cell, column 5, and fills up to column 80 with blanks in
  // 0x17, the blue background just chosen. Row 2 has to keep 0x07.
  s.ConsoleWrite("\x1b[1;5H\x1b[44m\x1b[K");
  EXPECT_EQ(Trimmed(s, 1), "0123");
  EXPECT_EQ(s.Cell(5, 1), (ScreenCell{' ', 0x17}));
  EXPECT_EQ(s.Cell(80, 1), (ScreenCell{' ', 0x17}));
  EXPECT_EQ(s.Cell(1, 2).attribute, 0x07);
  s.ConsoleWrite("\x1b[2J");
  EXPECT_EQ(Trimmed(s, 2), "");
  EXPECT_EQ(s.Cell(40, 25), (ScreenCell{' ', 0x17}));
}

TEST(LocalScreenConsole, SequenceSplitAcrossWritesIsCarriedOver) {
  const std::string text = "ab\x1b[1;33mcd\x1b[3;7Hef";
  LocalScreen whole;
  whole.ConsoleWrite(text);
  // Tries each cut that leaves both parts non-empty, also in the middle of a sequence. The parser
  // state therefore has to survive between calls to ConsoleWrite.
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    LocalScreen split;
    split.ConsoleWrite(text.substr(0, cut));
    split.ConsoleWrite(text.substr(cut));
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(split.RowText(row), whole.RowText(row)) << cut;
    EXPECT_EQ(split.Cell(4, 1), (ScreenCell{'d', 0x0E})) << cut;
    // The second sequence puts e at column 7 of row 3 and f at column 8, which leaves the cursor
    // at 9.
    EXPECT_EQ(split.Column(), 9) << cut;
    EXPECT_EQ(split.Row(), 3) << cut;
  }
}

TEST(LocalScreenConsole, BrokenSequencesDoNotEatText) {
  LocalScreen s;
  s.ConsoleWrite("\x1b[12\rA\x1bXB\x1b[1;2");
  s.ConsoleWrite("\x1b[0mC");
  // CR broke the first sequence, ESC X was a two-byte sequence, the ESC restarted the last.
  EXPECT_EQ(Trimmed(s, 1), "ABC");
  EXPECT_EQ(s.Attribute(), 0x07);
  // Parameters far beyond the screen or too many of them stay harmless.
  s.ConsoleWrite("\x1b[99999999999;99999999999H\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;31mZ");
  // The attribute is 0x0F and not 0x0C: the 31 behind the long list of ones is ignored.
  EXPECT_EQ(s.Cell(80, 24), (ScreenCell{'Z', 0x0F}));  // written at 80,25, then scrolled up
}

TEST(LocalScreenView, TranscriptGetsEveryTextAsWrittenAndPresentReachesTheView) {
  LocalScreen s;
  RecordingView view;
  s.AttachView(&view);
  s.Write("one\r\n");
  s.ConsoleWrite("\x1b[1;31mtwo");
  // The view gets the raw bytes from both ways in, with the escape sequence still in them.
  EXPECT_EQ(view.transcript, "one\r\n\x1b[1;31mtwo");
  s.Present();
  EXPECT_EQ(view.presents, 1);
  s.AttachView(nullptr);
  s.Write("three");
  s.Present();
  EXPECT_EQ(view.presents, 1);
}

TEST(LocalScreenModel, ClearRowClearToEolAndCellBounds) {
  LocalScreen s;
  s.Write("abcdefgh");
  s.ClearRow(1, 4);
  EXPECT_EQ(Trimmed(s, 1), "abc");
  s.GotoXY(2, 1);
  s.ClearToEol();
  EXPECT_EQ(Trimmed(s, 1), "a");
  // Rows and columns outside the screen are ignored when written, and reading such a cell gives a
  // default ScreenCell.
  s.ClearRow(26);
  s.PutCell(81, 1, 'x', 7);
  s.PutCell(0, 0, 'x', 7);
  EXPECT_EQ(s.Cell(0, 0), ScreenCell{});
  std::uint64_t before = s.Generation();
  s.PutCell(3, 3, 'q', 0x4F);
  EXPECT_GT(s.Generation(), before);
  EXPECT_EQ(s.Cell(3, 3), (ScreenCell{'q', 0x4F}));
  // GotoXY pulls each coordinate to the nearest edge: column 0 becomes 1 and row 30 becomes 25.
  s.GotoXY(0, 30);
  EXPECT_EQ(s.Column(), 1);
  EXPECT_EQ(s.Row(), 25);
}

// Long texts are drawn a run at a time; a character at a time must give the same screen, in the
// scroll window and below it, whatever the texts hold.
TEST(LocalScreenModel, RunsDrawTheSameCellsAsOneCharacterAtATime) {
  // Some pieces are unfinished on purpose: "\x1b[1;" takes its ending from whatever follows. The
  // NUL needs the counted constructor, since a literal would end before it.
  const std::string pieces[] = {"\r\n", "\n", "\r", "\t", "\b", "\a", "\x1b[1;33m", "\x1b[0m",
                                "\x1b[44m", "\x1b[2J", "\x1b[K", "\x1b[24;70H", "\x1b[s", "\x1b[u",
                                "\x1b[3A", "\x1b[1;", "\x1bX", "\xb0\xb1\xdb", std::string(1, '\0')};
  // The fixed seed gives the same texts on each run, so a failing round can be repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    std::string text;
    while (text.size() < 3000) {
      if (random() % 3 == 0) {
        text += pieces[random() % std::size(pieces)];
      } else {
        text += std::string(random() % 200, static_cast<char>('A' + random() % 26));
      }
    }
    // The round number pairs both ways in with both window sizes: rounds 0 and 1 of each four use
    // a window of 23 rows, 2 and 3 one of 25, and the even ones go through ConsoleWrite.
    bool console = round % 2 == 0;
    LocalScreen runs, single;
    for (LocalScreen* s : {&runs, &single}) {
      s->SetWindowBottom(round % 4 < 2 ? 23 : 25);
      s->PutCell(1, 24, 'S', 0x70);
    }
    for (std::size_t at = 0; at < text.size();) {
      // Portions of 1 to 700 bytes, cut short at the end of the text, may split a sequence
      // anywhere.
      std::size_t n = std::min<std::size_t>(text.size() - at, 1 + random() % 700);
      console ? runs.ConsoleWrite(text.substr(at, n)) : runs.Write(text.substr(at, n));
      at += n;
    }
    for (char c : text) console ? single.ConsoleWrite({&c, 1}) : single.Write({&c, 1});
    for (int row = 1; row <= LocalScreen::kRows; ++row) {
      for (int column = 1; column <= LocalScreen::kColumns; ++column)
        ASSERT_EQ(runs.Cell(column, row), single.Cell(column, row)) << round << " " << column << "," << row;
    }
    EXPECT_EQ(runs.Column(), single.Column()) << round;
    EXPECT_EQ(runs.Row(), single.Row()) << round;
    EXPECT_EQ(runs.Attribute(), single.Attribute()) << round;
  }
}

}  // namespace
}  // namespace brimwold
