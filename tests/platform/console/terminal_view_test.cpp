#include "platform/console/terminal_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;

// A file standing for the terminal; New() gives what was written since the last call.
class TerminalFile {
 public:
  TerminalFile() : path_(dir_ / "terminal"), fd_(::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600)) {}
  ~TerminalFile() { ::close(fd_); }
  int Fd() const { return fd_; }
  std::string New() {
    std::string all = ReadWholeFile(path_);
    std::string fresh = all.substr(seen_);
    seen_ = all.size();
    return fresh;
  }

 private:
  TempDir dir_;
  std::string path_;
  int fd_;
  std::size_t seen_ = 0;
};

// A terminal as far as the view uses one: cursor positioning, clearing, colours and text that
// does not wrap by itself (real terminals defer the wrap at the last column). ASCII glyphs only.
// Nothing may be drawn or placed outside its size.
class ReplayTerminal {
 public:
  ReplayTerminal(int columns = LocalScreen::kColumns, int rows = LocalScreen::kRows)
      : columns(columns), rows(rows) {}
  void Play(const std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\x1b') {
        std::size_t end = out.find_first_of("HJlhm", i);
        Sequence(out.substr(i + 2, end - i - 2), out[end]);
        i = end;
      } else if (out[i] != '\a') {
        ASSERT_LE(column, columns) << "drawn past the edge";
        ASSERT_LE(row, rows) << "drawn below the bottom";
        screen.PutCell(column++, row, static_cast<std::uint8_t>(out[i]), attribute);
      }
    }
  }
  void Sequence(const std::string& p, char final) {
    if (final == 'H') {
      std::size_t semi = p.find(';');
      row = p.empty() ? 1 : std::stoi(p.substr(0, semi));
      column = semi == std::string::npos ? 1 : std::stoi(p.substr(semi + 1));
      EXPECT_TRUE(row <= rows && column <= columns) << "cursor outside: " << column << "," << row;
    } else if (final == 'J') {
      screen.Clear();
    } else if (final == 'm' && p.size() > 1) {
      int fore = std::stoi(p.substr(2, 2));
      int back = std::stoi(p.substr(5, 2));
      const int ansiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
      attribute = static_cast<std::uint8_t>(ansiToPc[fore % 10] | (fore >= 90 ? 8 : 0) |
                                            ansiToPc[back % 10] << 4 | (p.size() > 7 ? 0x80 : 0));
    }
  }
  void ExpectShows(const LocalScreen& model) const {
    for (int r = 1; r <= LocalScreen::kRows; ++r)
      for (int c = 1; c <= LocalScreen::kColumns; ++c)
        ASSERT_EQ(screen.Cell(c, r), model.Cell(c, r)) << c << "," << r;
    EXPECT_EQ(column, model.Column());
    EXPECT_EQ(row, model.Row());
  }
  // Terminal rows first.. show the model's rows from `top` on, in their first `width` columns.
  void ExpectRows(const LocalScreen& model, int first, int last, int top, int width) const {
    for (int r = first; r <= last; ++r)
      EXPECT_EQ(screen.RowText(r).substr(0, width), model.RowText(top + r - first).substr(0, width))
          << "terminal row " << r;
  }
  int columns;
  int rows;
  LocalScreen screen;
  int column = 1;
  int row = 1;
  std::uint8_t attribute = 7;
};

void Scribble(LocalScreen& s) {
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    s.GotoXY(1, row);
    s.SetAttribute(static_cast<std::uint8_t>(row * 37));
    std::string text = "row " + std::to_string(row) + " ";
    while (text.size() < 80) text += static_cast<char>('a' + (text.size() + row) % 26);
    if (row < LocalScreen::kRows) s.Write(text);  // the last would scroll
  }
  s.GotoXY(33, 7);
}

TEST(TerminalView, FirstPresentDrawsTheWholeScreenThenOnlyChanges) {
  TerminalFile file;
  LocalScreen screen;
  TerminalView view(file.Fd(), /*utf8=*/false);
  screen.AttachView(&view);
  Scribble(screen);
  screen.Present();

  ReplayTerminal terminal;
  std::string first = file.New();
  EXPECT_EQ(first.find("\x1b[2J"), first.find("\x1b[0m\x1b[H") + 7);
  terminal.Play(first);
  terminal.ExpectShows(screen);

  screen.Present();
  EXPECT_EQ(file.New(), "");  // nothing changed, nothing sent

  screen.GotoXY(80, 12);
  screen.SetAttribute(0x1E);
  screen.Write("Z");  // wraps: the cursor moves to 1,13
  screen.PutCell(5, 20, 'Q', 0x1E);
  screen.Present();
  std::string second = file.New();
  EXPECT_EQ(second, "\x1b[?25l\x1b[12;80H\x1b[0;93;44mZ\x1b[20;5HQ\x1b[13;1H\x1b[?25h");
  terminal.Play(second);
  terminal.ExpectShows(screen);

  view.Invalidate();
  screen.Present();
  EXPECT_GT(file.New().size(), 2000u);
}

// A terminal smaller than the screen shows what fits, keeps the cursor in sight and says on its
// bottom row what it lacks; a larger one shows the whole screen again.
TEST(TerminalView, DrawsWhatFitsTheTerminalsSize) {
  TerminalFile file;
  LocalScreen screen;
  TerminalView view(file.Fd(), false);
  view.Resize({80, 24});
  screen.AttachView(&view);
  Scribble(screen);
  screen.PutCell(1, 25, 'S', 0x1F);  // the last row, which has no room
  screen.Present();
  ReplayTerminal small(80, 24);
  small.Play(file.New());
  small.ExpectRows(screen, 1, 23, 1, 80);
  EXPECT_EQ(small.screen.RowText(24).find(" This screen needs 80 x 25; this terminal has 80 x 24 "),
            0u);
  EXPECT_EQ(small.screen.Cell(2, 24).attribute, 0x70);
  EXPECT_EQ(small.column, 33);
  EXPECT_EQ(small.row, 7);

  // The cursor on the bottom row: the rows above it are shown, the notice stays.
  screen.GotoXY(5, 25);
  screen.Present();
  small.Play(file.New());
  small.ExpectRows(screen, 1, 23, 3, 80);
  EXPECT_EQ(small.screen.RowText(24).find(" This screen needs 80 x 25;"), 0u);
  EXPECT_EQ(small.column, 5);
  EXPECT_EQ(small.row, 23);

  view.Resize({100, 30});
  screen.Present();
  ReplayTerminal large;  // nothing is drawn outside the 80 x 25 of the screen
  large.Play(file.New());
  large.ExpectShows(screen);

  view.SetSmallNotice("The status lines need 25 rows");
  view.Resize({60, 20});
  screen.GotoXY(70, 3);
  screen.Present();
  ReplayTerminal narrow(60, 20);
  narrow.Play(file.New());
  narrow.ExpectRows(screen, 1, 19, 1, 60);
  EXPECT_EQ(narrow.screen.RowText(20).substr(0, 60),
            " The status lines need 25 rows; this terminal has 60 x 20   ");
  EXPECT_EQ(narrow.column, 60);
  EXPECT_EQ(narrow.row, 3);
  // Only what changed afterwards, within the size.
  screen.PutCell(61, 4, 'X', 7);
  screen.PutCell(2, 4, 'Y', 7);
  screen.Present();
  EXPECT_EQ(file.New(), "\x1b[?25l\x1b[4;2H\x1b[0;37;40mY\x1b[3;60H\x1b[?25h");
}

TEST(TerminalView, NeighbouringChangesNeedNoCursorMoves) {
  TerminalFile file;
  LocalScreen screen;
  TerminalView view(file.Fd(), false);
  screen.AttachView(&view);
  screen.Present();
  file.New();
  screen.GotoXY(10, 3);
  screen.Write("abc");
  screen.Present();
  EXPECT_EQ(file.New(), "\x1b[?25l\x1b[3;10H\x1b[0;37;40mabc\x1b[3;13H\x1b[?25h");
}

TEST(TerminalView, ColoursOfPcAttributes) {
  struct Case {
    std::uint8_t attribute;
    const char* want;
  };
  const Case cases[] = {
      {0x07, "\x1b[0;37;40m"},   {0x0F, "\x1b[0;97;40m"}, {0x70, "\x1b[0;30;47m"},
      {0x1E, "\x1b[0;93;44m"},   {0x4F, "\x1b[0;97;41m"}, {0x8C, "\x1b[0;91;40;5m"},
      {0xF0, "\x1b[0;30;47;5m"}, {0x03, "\x1b[0;36;40m"}, {0x06, "\x1b[0;33;40m"},
      {0x2D, "\x1b[0;95;42m"},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalColour(c.attribute), c.want) << int(c.attribute);
}

TEST(TerminalView, GlyphsAreUtf8AndTheBellIsSentAtPresent) {
  TerminalFile file;
  LocalScreen screen;
  TerminalView view(file.Fd(), /*utf8=*/true);
  screen.AttachView(&view);
  screen.Present();
  file.New();
  screen.Write("\xB0\x01");
  screen.Present();
  EXPECT_NE(file.New().find("\xE2\x96\x91\xE2\x98\xBA"), std::string::npos);
  screen.Write("\a\a");
  EXPECT_EQ(file.New(), "");
  screen.Present();
  std::string out = file.New();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 1);
}

TEST(TerminalView, AMegabyteOfSmallWritesDoesNotFloodTheTerminal) {
  TerminalFile file;
  LocalScreen screen;
  TerminalView view(file.Fd(), true);
  screen.AttachView(&view);
  std::string line = "\x1b[1;33mThe quick brown fox \x1b[0;36mjumps over the lazy dog\xB1\xB2\r\n";
  std::size_t sent = 0;
  int presents = 0;
  while (sent < (1u << 20)) {
    screen.ConsoleWrite(line);
    sent += line.size();
    if (sent % (64 * line.size()) == 0) {  // a wait now and then
      screen.Present();
      ++presents;
    }
  }
  screen.Present();
  std::size_t drawn = file.New().size();
  // Each Present draws at most one screen's worth, however much text went through.
  EXPECT_LT(drawn, static_cast<std::size_t>(presents + 1) * 8000);
  EXPECT_LT(drawn, sent / 4);
}

TEST(TerminalView, LeavesTheCursorBelowTheScreenWhenDone) {
  TerminalFile file;
  {
    LocalScreen screen;
    TerminalView view(file.Fd(), true);
    screen.AttachView(&view);
    screen.Present();
    file.New();
  }
  EXPECT_EQ(file.New(), "\x1b[0m\x1b[25;1H\r\n");
  { TerminalView unused(file.Fd(), true); }
  EXPECT_EQ(file.New(), "");  // never drew, leaves the terminal alone
}

TEST(TerminalView, AHiddenCursorStaysHiddenAndTheEndCanStayAtTheCursor) {
  TerminalFile file;
  {
    LocalScreen screen;
    TerminalView view(file.Fd(), false);
    screen.AttachView(&view);
    screen.Present();
    file.New();
    screen.SetCursorVisible(false);
    screen.GotoXY(1, 4);
    screen.Present();
    EXPECT_EQ(file.New(), "\x1b[?25l\x1b[4;1H");
    screen.SetCursorVisible(true);
    screen.Present();
    EXPECT_EQ(file.New(), "\x1b[?25l\x1b[4;1H\x1b[?25h");
    view.LeaveAtCursor();
  }
  EXPECT_EQ(file.New(), "\x1b[0m\x1b[4;1H");  // the shell's prompt follows the last text
}

TEST(HeadlessView, CopiesEveryTextAsWritten) {
  TerminalFile file;
  LocalScreen screen;
  HeadlessView view(file.Fd());
  screen.AttachView(&view);
  screen.Write(" DOS error [5] on file [X] \r\n");
  screen.ConsoleWrite("\x1b[1;31mred\xB0\a");
  screen.Present();
  EXPECT_EQ(file.New(), " DOS error [5] on file [X] \r\n\x1b[1;31mred\xB0\a");
  EXPECT_EQ(screen.RowText(2).substr(0, 4), "red\xB0");
}

}  // namespace
}  // namespace brimwold
