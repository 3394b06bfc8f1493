/*
 * Checks TextWindows by calling it on a LocalScreen and then reading cells, colour and cursor back
 * from that same screen. Several tests paint a pattern, call Start, copy the cells, open a window
 * and compare what follows with the copy; closing windows in reverse order has to bring the copy
 * back. OpenWindow, DrawBox and FillArea take top, left, height and width in that order, while
 * Cell, GotoXY and Text take the column first.
 */
#include "platform/window_kit/text_windows.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/fake_clock.h"

namespace brimwold {
namespace {

using namespace pc_colour;

constexpr std::uint8_t kYellowOnBlue = ColourAttribute(kYellow, kBlue);
// Text is 0x1E, frame 0x17 and shadow 0x08, so the attribute of a cell tells which part of a
// window painted it.
constexpr std::uint8_t kGreyOnBlue = ColourAttribute(kLightGrey, kBlue);
constexpr std::uint8_t kShadow = ColourAttribute(kDarkGrey, kBlack);

using Cells = std::array<ScreenCell, LocalScreen::kColumns * LocalScreen::kRows>;

// Copies the screen row by row into a flat array. Screen positions count from 1 and the array from
// 0, so column 20 of row 13 lands at 12 * 80 + 19 = 979. Tests that index a copy by hand use the
// same formula.
Cells AllCells(const LocalScreen& screen) {
  Cells cells;
  for (int row = 1; row <= LocalScreen::kRows; ++row)
    for (int column = 1; column <= LocalScreen::kColumns; ++column)
      cells[(row - 1) * LocalScreen::kColumns + column - 1] = screen.Cell(column, row);
  return cells;
}

// Every cell different from its neighbours, so a wrong restore shows.
void Pattern(LocalScreen& screen) {
  // The characters run from 33 to 122 and are never blank, so a space found later is a cell the
  // kit has painted. The mask keeps the attributes below 0x80.
  for (int row = 1; row <= LocalScreen::kRows; ++row)
    for (int column = 1; column <= LocalScreen::kColumns; ++column)
      screen.PutCell(column, row, static_cast<std::uint8_t>('!' + (row * 7 + column) % 90),
                     static_cast<std::uint8_t>((row * 13 + column) & 0x7F));
}

// Counts the presents and keeps the screen's cells at each.
struct Recorder final : ScreenView {
  // Stores a full copy because the screen goes on changing after the call.
  void Present(const LocalScreen& screen) override { shown.push_back(AllCells(screen)); }
  std::vector<Cells> shown;
};

class TextWindowsTest : public ::testing::Test {
 protected:
  std::string Text(int column, int row, int count) const {
    return screen.RowText(row).substr(column - 1, count);
  }

  testing::FakeClock clock;
  LocalScreen screen;
  // Declared last because members are initialised in declaration order and the kit is built from
  // the screen and the clock.
  TextWindows kit{screen, clock};
};

TEST_F(TextWindowsTest, StackedWindowsWithShadowsGiveBackWhatTheyCovered) {
  Pattern(screen);
  // A colour and a cursor position unlike those of the windows, so that the last close can be seen
  // to bring them back.
  screen.SetAttribute(0x2A);
  screen.GotoXY(7, 9);
  kit.Start();
  const Cells original = AllCells(screen);

  // Covers rows 3 to 10 and columns 4 to 35, and its shadow reaches row 11 and column 37. The
  // cursor goes to the first inside cell, one column and one row in from the corner.
  kit.OpenWindow(3, 4, 8, 32, kYellowOnBlue, kGreyOnBlue, frame_style::kHanging, kShadow, true,
                 false);
  EXPECT_EQ(screen.Attribute(), kYellowOnBlue);
  EXPECT_EQ(screen.Column(), 5);
  EXPECT_EQ(screen.Row(), 4);
  // Alters the state after the open: light red over the kept blue, and two letters that move the
  // cursor from column 5 to 7. Closing the second window must return to this state, not to the one
  // the first window opened with.
  kit.TextColour(kLightRed);
  kit.Write("ab");
  const Cells first = AllCells(screen);

  // Over the first window's corner and its shadow, with a shadow of its own off the screen.
  kit.OpenWindow(9, 30, 20, 60, kGreyOnBlue, kGreyOnBlue, frame_style::kDouble, kShadow, true,
                 true);
  // The second window spans rows 9 to 28 and columns 30 to 89, so both saving and restoring have
  // to stop at the edges of the 80 by 25 screen.
  EXPECT_EQ(kit.OpenCount(), 2);
  kit.CloseWindow();
  EXPECT_EQ(AllCells(screen), first);
  EXPECT_EQ(screen.Attribute(), ColourAttribute(kLightRed, kBlue));
  EXPECT_EQ(screen.Column(), 7);
  EXPECT_EQ(screen.Row(), 4);

  kit.CloseWindow();
  EXPECT_EQ(AllCells(screen), original);
  EXPECT_EQ(screen.Attribute(), 0x2A);
  EXPECT_EQ(screen.Column(), 7);
  EXPECT_EQ(screen.Row(), 9);
  kit.CloseWindow();  // only the whole screen is left: nothing happens
  EXPECT_EQ(AllCells(screen), original);
  EXPECT_EQ(kit.OpenCount(), 0);
}

TEST_F(TextWindowsTest, FramesOfEachStyle) {
  struct Case {
    int style;
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
  };
  // The hanging style differs from the single one only in its top corners, which are both 194.
  const Case cases[] = {
      {frame_style::kSingle, 218, 191, 192, 217, 196, 179},
      {frame_style::kDouble, 201, 187, 200, 188, 205, 186},
      {frame_style::kHanging, 194, 194, 192, 217, 196, 179},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // No round closes its window. Painting the pattern and calling Start again puts each style on
    // the same ground.
    Pattern(screen);
    kit.Start();
    // Height 5 and width 10 from row 3 and column 5 put the corners at columns 5 and 14 of rows 3
    // and 7.
    kit.OpenWindow(3, 5, 5, 10, kYellowOnBlue, kGreyOnBlue, c.style, 0, false, false);
    EXPECT_EQ(screen.Cell(5, 3), (ScreenCell{c.topLeft, kGreyOnBlue}));
    EXPECT_EQ(screen.Cell(14, 3), (ScreenCell{c.topRight, kGreyOnBlue}));
    EXPECT_EQ(screen.Cell(5, 7), (ScreenCell{c.bottomLeft, kGreyOnBlue}));
    EXPECT_EQ(screen.Cell(14, 7), (ScreenCell{c.bottomRight, kGreyOnBlue}));
    for (int column = 6; column <= 13; ++column) {
      EXPECT_EQ(screen.Cell(column, 3), (ScreenCell{c.horizontal, kGreyOnBlue}));
      EXPECT_EQ(screen.Cell(column, 7), (ScreenCell{c.horizontal, kGreyOnBlue}));
    }
    for (int row = 4; row <= 6; ++row) {
      EXPECT_EQ(screen.Cell(5, row), (ScreenCell{c.vertical, kGreyOnBlue}));
      EXPECT_EQ(screen.Cell(14, row), (ScreenCell{c.vertical, kGreyOnBlue}));
      for (int column = 6; column <= 13; ++column)
        EXPECT_EQ(screen.Cell(column, row), (ScreenCell{' ', kYellowOnBlue}));
    }
    // The frame takes one cell on each side, so 10 by 5 outside leaves 8 by 3 inside.
    EXPECT_EQ(kit.Inside().left, 6);
    EXPECT_EQ(kit.Inside().top, 4);
    EXPECT_EQ(kit.Inside().width, 8);
    EXPECT_EQ(kit.Inside().height, 3);
  }

  // Style 0: no frame, the whole area is the inside.
  Pattern(screen);
  kit.Start();
  kit.OpenWindow(3, 5, 5, 10, kYellowOnBlue, kGreyOnBlue, frame_style::kNone, 0, false, false);
  for (int row = 3; row <= 7; ++row) EXPECT_EQ(Text(5, row, 10), std::string(10, ' '));
  EXPECT_EQ(screen.Cell(5, 3).attribute, kYellowOnBlue);
  // The pattern has no blanks, so a space here would mean that the fill ran one column too far to
  // the left.
  EXPECT_NE(screen.Cell(4, 3).character, ' ');
  EXPECT_EQ(screen.Column(), 5);
  EXPECT_EQ(screen.Row(), 3);
}

TEST_F(TextWindowsTest, ShadowDarkensTheCellsRightOfAndBelowTheWindow) {
  Pattern(screen);
  kit.Start();
  const Cells before = AllCells(screen);
  auto was = [&](int column, int row) { return before[(row - 1) * 80 + column - 1]; };
  kit.OpenWindow(3, 4, 8, 32, kYellowOnBlue, kGreyOnBlue, frame_style::kHanging, kShadow, true,
                 false);
  // Two columns to the right, one row down, the characters beneath kept.
  for (int row = 4; row <= 11; ++row) {
    for (int column : {36, 37}) {
      EXPECT_EQ(screen.Cell(column, row), (ScreenCell{was(column, row).character, kShadow}))
          << column << "," << row;
    }
  }
  // The window begins at column 4, so its shadow begins at 6. Columns 36 and 37 of this row were
  // checked by the loop above.
  for (int column = 6; column <= 35; ++column)
    EXPECT_EQ(screen.Cell(column, 11), (ScreenCell{was(column, 11).character, kShadow})) << column;
  // Cells that border the shadow above, to the left, to the right and below. A shadow shifted by
  // one column or row would change at least one of them.
  for (auto [column, row] : {std::pair{36, 3}, {37, 3}, {4, 11}, {5, 11}, {38, 6}, {20, 12}})
    EXPECT_EQ(screen.Cell(column, row), was(column, row)) << column << "," << row;
}

TEST_F(TextWindowsTest, ExplodingOpenGrowsFromTheCentreAndEndsAsAPlainOpen) {
  Pattern(screen);
  kit.Start();
  const Cells before = AllCells(screen);
  // The plain open supplies the reference picture, and the close after it puts the pattern back so
  // that the exploding open starts from the same screen.
  kit.OpenWindow(13, 20, 6, 40, kYellowOnBlue, kGreyOnBlue, frame_style::kDouble, kShadow, true,
                 false);
  const Cells plain = AllCells(screen);
  kit.CloseWindow();

  Recorder recorder;
  // Attached only now, so that the recorder holds nothing from the plain open and close.
  screen.AttachView(&recorder);
  kit.OpenWindow(13, 20, 6, 40, kYellowOnBlue, kGreyOnBlue, frame_style::kDouble, kShadow, true,
                 true);
  EXPECT_EQ(AllCells(screen), plain);
  // Shown between the steps, each blocking on the clock, well under a fifth of a second.
  ASSERT_EQ(recorder.shown.size(), static_cast<std::size_t>(TextWindows::kExplodeSteps - 1));
  // The finished window is neither presented nor waited for inside the call, so the presents and
  // the delays are both one fewer than the steps.
  EXPECT_EQ(clock.WaitedMs(), (TextWindows::kExplodeSteps - 1) * TextWindows::kExplodeDelayMs);
  EXPECT_LT(clock.WaitedMs(), 200);
  const Cells& firstStep = recorder.shown.front();
  auto at = [&](int column, int row) { return firstStep[(row - 1) * 80 + column - 1]; };
  EXPECT_EQ(at(20, 13), before[12 * 80 + 19]);  // the window's corner is not drawn yet
  EXPECT_EQ(at(36, 15).character, 201);        // but a small box at its centre is
  // The recorder ends with this test body while the fixture's screen lives on, so the screen must
  // not keep the pointer.
  screen.AttachView(nullptr);
}

TEST_F(TextWindowsTest, DrawBoxLeavesTheStackAndTheCursorAlone) {
  kit.Start();
  kit.OpenWindow(1, 1, 3, 80, kYellowOnBlue, kGreyOnBlue, frame_style::kSingle, 0, false, false);
  // The box covers rows 4 to 22, directly below the open window. Cursor, colour and Window() must
  // still be those of that window afterwards.
  kit.DrawBox(4, 1, 19, 80, ColourAttribute(kWhite, kLightGrey), ColourAttribute(kWhite, kLightGrey),
              frame_style::kDouble, 0, false, false);
  EXPECT_EQ(kit.OpenCount(), 1);
  EXPECT_EQ(kit.Window().top, 1);
  EXPECT_EQ(screen.Column(), 2);
  EXPECT_EQ(screen.Row(), 2);
  EXPECT_EQ(screen.Attribute(), kYellowOnBlue);
  EXPECT_EQ(screen.Cell(1, 4), (ScreenCell{201, 0x7F}));
  EXPECT_EQ(screen.Cell(40, 22), (ScreenCell{205, 0x7F}));
  EXPECT_EQ(screen.Cell(40, 10), (ScreenCell{' ', 0x7F}));
}

TEST_F(TextWindowsTest, PositionsOfWritesTitlesAndCentredTexts) {
  struct Case {
    const char* name;
    // Given as top, left, height, width. An area equal to the whole 80 by 25 screen opens no
    // window for the case.
    TextWindows::Area window;  // with a single frame
    // A title stays clear of the corners: at the left it starts at 10 + 1 = 11, and at the right
    // "ab" takes columns 27 and 28 of a frame ending at 29. The centred title has 25 characters in
    // columns 29 to 53, which leaves 28 columns before it and 27 after.
    std::function<void(TextWindows&)> write;
    // Positions on the screen. Calls relative to the window add their row and column to its
    // corner: 10 + 1 = 11 and 25 + 2 = 27. CentreInWindow is not held to the window's height: 3 +
    // 15 = 18 lies below its last row, 10.
    int row, column;
    std::string text;
  };
  // CentreAt takes a first and a last column, not a width. Half the length is taken from the
  // middle column, both rounded down: columns 1 to 80 with 8 letters give 40 - 4 = 36, and 20 to
  // 60 with 3 letters give 40 - 1 = 39. CentreInWindow does the same with columns 23 to 67 and 35
  // characters: 45 - 17 = 28.
  const std::vector<Case> cases = {
      {"CentreAt, even length", {}, [](TextWindows& k) { k.CentreAt(7, 1, 80, "Pellmark", 0x1A); },
       7, 36, "Pellmark"},
      {"CentreAt, odd length", {}, [](TextWindows& k) { k.CentreAt(15, 20, 60, "abc", 0x1F); },
       15, 39, "abc"},
      {"CentreInWindow from the window's corner", {3, 23, 8, 45},
       [](TextWindows& k) { k.CentreInWindow(15, "   Could not find QUESTION.DAT file"); }, 18,
       28, "   Could not find QUESTION.DAT file"},
      {"WriteInWindow from the window's corner", {10, 25, 3, 35},
       [](TextWindows& k) { k.WriteInWindow(1, 2, "Pages remaining ... 2"); }, 11, 27,
       "Pages remaining ... 2"},
      {"FrameTitle 2: top line centred", {1, 1, 3, 80},
       [](TextWindows& k) { k.FrameTitle(2, 0x1F, "[ Brimwold File Utility ]"); }, 1, 29,
       "[ Brimwold File Utility ]"},
      {"FrameTitle 1: top line at the left", {5, 10, 6, 20},
       [](TextWindows& k) { k.FrameTitle(1, 0x1F, "ab"); }, 5, 11, "ab"},
      {"FrameTitle 6: bottom line at the right", {5, 10, 6, 20},
       [](TextWindows& k) { k.FrameTitle(6, 0x1F, "ab"); }, 10, 27, "ab"},
      {"WriteAt past the right edge is cut", {},
       [](TextWindows& k) { k.WriteAt(2, 78, "abcdef", 0x1F); }, 2, 78, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocalScreen fresh;
    TextWindows k(fresh, clock);
    if (c.window.width != 80 || c.window.top != 1 || c.window.height != 25)
      k.OpenWindow(c.window.top, c.window.left, c.window.height, c.window.width, kYellowOnBlue,
                   kGreyOnBlue, frame_style::kSingle, 0, false, false);
    // Read after the open, which moves the cursor itself, so that only the write is judged.
    const int column = fresh.Column();
    const int row = fresh.Row();
    c.write(k);
    EXPECT_EQ(fresh.RowText(c.row).substr(c.column - 1, c.text.size()), c.text);
    EXPECT_EQ(fresh.Column(), column);  // no direct write moves the cursor
    EXPECT_EQ(fresh.Row(), row);
  }
  // The window's text colour, whatever the current colour has become.
  kit.OpenWindow(10, 25, 3, 35, kYellowOnBlue, kGreyOnBlue, frame_style::kDouble, 0, false, false);
  kit.TextColour(kWhite);
  kit.WriteInWindow(1, 2, "x");
  kit.CentreInWindow(1, "y");
  EXPECT_EQ(screen.Cell(27, 11), (ScreenCell{'x', kYellowOnBlue}));
  EXPECT_EQ(screen.Cell(42, 11), (ScreenCell{'y', kYellowOnBlue}));
}

TEST_F(TextWindowsTest, FillAreaFillsTheRectangleOnly) {
  Pattern(screen);
  const Cells before = AllCells(screen);
  // Asks for rows 2 to 4 and columns 78 to 82, of which 81 and 82 do not exist. The loops also
  // look one row above and below and two columns to the left.
  kit.FillArea(2, 78, 3, 5, '#', 0x4E);  // runs off the right edge
  for (int row = 1; row <= 5; ++row) {
    for (int column = 76; column <= 80; ++column) {
      bool inside = row >= 2 && row <= 4 && column >= 78;
      ScreenCell want = inside ? ScreenCell{'#', 0x4E} : before[(row - 1) * 80 + column - 1];
      EXPECT_EQ(screen.Cell(column, row), want) << column << "," << row;
    }
  }
}

TEST_F(TextWindowsTest, TextWrapsAndScrollsInsideTheWindow) {
  Pattern(screen);
  kit.Start();
  const Cells before = AllCells(screen);
  kit.OpenWindow(5, 10, 5, 12, kYellowOnBlue, kGreyOnBlue, frame_style::kDouble, 0, false, false);
  // Taken with the frame drawn, so that text or scrolling that touches the frame is caught too.
  const Cells opened = AllCells(screen);
  kit.TextColour(kLightRed);
  // The inside is columns 11 to 20 of rows 6 to 8. Ten characters fill row 6 and the last two
  // wrap, which leaves the cursor at column 13 of row 7.
  kit.Write("0123456789AB");
  EXPECT_EQ(Text(11, 6, 10), "0123456789");
  EXPECT_EQ(Text(11, 7, 10), "AB        ");
  EXPECT_EQ(screen.Cell(11, 7).attribute, ColourAttribute(kLightRed, kBlue));
  EXPECT_EQ(screen.Column(), 13);
  EXPECT_EQ(screen.Row(), 7);

  // From column 13 the backspaces go to 12, 11 and 11 again and erase nothing, so X replaces A and
  // B stays. L3 lands in row 8, then the scroll drops the row of digits and frees row 8 for L4.
  kit.Write("\b\b\bX\r\nL3\r\nL4");  // BS stops at the inside's left edge; the last LF scrolls
  EXPECT_EQ(Text(11, 6, 10), "XB        ");
  EXPECT_EQ(Text(11, 7, 10), "L3        ");
  EXPECT_EQ(Text(11, 8, 10), "L4        ");
  // Everything outside the inside is as the open left it.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (row >= 6 && row <= 8 && column >= 11 && column <= 20) continue;
      ASSERT_EQ(screen.Cell(column, row), opened[(row - 1) * 80 + column - 1]) << column << "," << row;
    }
  }

  // Counts from 1 inside the window, so this is column 20 of row 8 on the screen.
  kit.GotoInWindow(10, 3);
  kit.Write("Z");  // the last cell of the inside: wraps and scrolls at once
  EXPECT_EQ(Text(11, 7, 10), "L4       Z");
  EXPECT_EQ(Text(11, 8, 10), std::string(10, ' '));
  EXPECT_EQ(screen.Column(), 11);
  EXPECT_EQ(screen.Row(), 8);
  // Had it been obeyed, the cursor would stand on the frame at column 21.
  kit.GotoInWindow(11, 1);  // outside the inside: ignored
  EXPECT_EQ(screen.Column(), 11);

  // ClearWindow fills with the current colours, not those of the open, and puts the cursor back at
  // the first inside cell.
  kit.TextBackground(kRed);
  kit.ClearWindow();
  EXPECT_EQ(screen.Cell(15, 7), (ScreenCell{' ', ColourAttribute(kLightRed, kRed)}));
  EXPECT_EQ(screen.Column(), 11);
  EXPECT_EQ(screen.Row(), 6);
  kit.CloseWindow();
  EXPECT_EQ(AllCells(screen), before);
}

TEST_F(TextWindowsTest, ColourAttributesAndTheCursor) {
  // The low four bits hold the text colour, the next three the background and the top bit the
  // blinking: yellow 14 on blue 1 is 0x1E.
  EXPECT_EQ(ColourAttribute(kYellow, kBlue), 0x1E);
  EXPECT_EQ(ColourAttribute(kBlack, kLightGrey), 0x70);
  EXPECT_EQ(ColourAttribute(kWhite, kLightGrey), 0x7F);
  EXPECT_EQ(ColourAttribute(kWhite, kWhite), 0x7F);  // a light background loses its top bit
  EXPECT_EQ(ColourAttribute(kDarkGrey, kBlack), 0x08);
  EXPECT_EQ(ColourAttribute(kBlink + kLightRed, kBlue), 0x9C);

  screen.SetAttribute(0x1E);
  // TextColour replaces colour and blink but keeps the background, 0x1E to 0x9F. TextBackground
  // keeps the blink, 0x9F to 0xCF. A colour without blink then clears that bit, 0xCF to 0x42.
  kit.TextColour(kBlink + kWhite);
  EXPECT_EQ(screen.Attribute(), 0x9F);
  kit.TextBackground(kRed);
  EXPECT_EQ(screen.Attribute(), 0xCF);
  kit.TextColour(kGreen);
  EXPECT_EQ(screen.Attribute(), 0x42);

  kit.HideCursor();
  EXPECT_FALSE(screen.CursorVisible());
  kit.ShowCursor();
  EXPECT_TRUE(screen.CursorVisible());
}

TEST_F(TextWindowsTest, TheInsideListenerFollowsTheCurrentWindow) {
  std::vector<std::pair<int, int>> told;
  // Setting the listener already calls it once with the present origin, hence five entries for two
  // opens and two closes.
  kit.SetInsideListener([&](int column, int row) { told.emplace_back(column, row); });
  kit.OpenWindow(5, 10, 5, 12, kYellowOnBlue, kGreyOnBlue, frame_style::kDouble, 0, false, false);
  kit.OpenWindow(1, 1, 25, 80, kYellowOnBlue, kGreyOnBlue, frame_style::kNone, 0, false, false);
  kit.CloseWindow();
  kit.CloseWindow();
  EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 1}, {11, 6}, {1, 1}, {11, 6}, {1, 1}}));
}

}  // namespace
}  // namespace brimwold
