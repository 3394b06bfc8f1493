// What display files and texts put on the caller's line and the sysop's screen, byte for byte
// and cell for cell, against the reference in tests/door/output_reference/ (made with the door's
// first output path, which handled one byte at a time). A difference writes what was produced
// into output_reference/ of the build folder for comparison.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "door/door_layer.h"
#include "tests/support/door_rig.h"
#include "tests/support/program_run.h"

namespace brimwold {
namespace {

using testing::DoorRig;
using testing::ReadWholeFile;
using testing::RemoteCallerBoard;
using testing::TestBoard;
using testing::WriteWholeFile;

struct TranscriptView : ScreenView {
  void Present(const LocalScreen&) override {}
  void Transcript(std::string_view text) override { transcript += text; }
  std::string transcript;
};

// Every cell of the screen: per row its 80 characters, a blank, 160 hex digits of attributes;
// then the cursor and the window bottom.
std::string CellDump(const LocalScreen& screen) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    out += screen.RowText(row);
    out += ' ';
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      std::uint8_t a = screen.Cell(column, row).attribute;
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
    out += '\n';
  }
  out += "cursor " + std::to_string(screen.Column()) + "," + std::to_string(screen.Row()) +
         " window " + std::to_string(screen.WindowBottom()) + "\n";
  return out;
}

// Printable text of a given length that changes from line to line.
std::string Filler(int line, int length) {
  std::string text = "L" + std::to_string(line) + ":";
  for (int i = 0; static_cast<int>(text.size()) < length; ++i)
    text += static_cast<char>('a' + (line * 7 + i) % 26);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// Lines of every length around the 128-character pieces and the 256-byte blocks, with each
// kind of line end (an LF alone joins two lines).
std::string PlainFile(int lines) {
  const int lengths[] = {0, 1, 5, 79, 80, 81, 127, 128, 129, 200, 255, 256, 257, 300, 702, 40};
  const char* ends[] = {"\r\n", "\r\n", "\r", "\n\r", "\r\n", "\n"};
  std::string text;
  for (int i = 0; i < lines; ++i) text += Filler(i, lengths[i % 16]) + ends[i % 6];
  return text;
}

// Colours, tabs, cursor moves, screen and line erases, CP437 glyphs, bells and backspaces;
// escapes that straddle the 128-character pieces.
std::string AnsiFile() {
  std::string text = "\x1b[2J\x1b[1;1H\x1b[1;33mTitle\x1b[0m\r\n";
  const char* colours[] = {"\x1b[0;31m", "\x1b[1;32m", "\x1b[0;34;47m", "\x1b[5;35m",
                           "\x1b[7m",    "\x1b[1;36;41m", "\x1b[0m", "\x1b[8m", "\x1b[m"};
  for (int i = 0; i < 60; ++i) {
    std::string line = colours[i % 9];
    line += "\t" + Filler(i, i % 13) + "\tx\t" + Filler(i + 1, i % 7);
    if (i % 5 == 0) line += "\x1b[s\x1b[10;5H@\x1b[u";
    if (i % 7 == 3) line += "\x1b[K";
    if (i % 11 == 4) line = "\a" + line + "\b\bzz";
    if (i % 4 == 1) {
      for (int c = 176; c < 224; ++c) line += static_cast<char>(c);
    }
    if (i % 9 == 8) {
      line = std::string(125 - i % 4, '=') + "\x1b[1;31mred" + std::string(130, '-') + "\x1b[0m";
    }
    text += line + "\r\n";
  }
  text += "\x1b[2Jcleared in the middle\r\n";
  for (int i = 0; i < 40; ++i) text += "\x1b[" + std::to_string(30 + i % 8) + "m" + Filler(i, 90) + "\r\n";
  text += "\x1b[12;70Hnear the edge of the screen\r\n";
  text += "unfinished escape at the end \x1b[1;";
  return text;
}

// Texts that go to the bottom rows of the screen and to the status lines' rows.
std::string BottomRowsFile() {
  std::string text;
  text += "\x1b[22;75H" + std::string(20, '#') + "\r\n";
  text += "\x1b[25;1Hon the status line's row\r\n";
  text += "\x1b[24;40Hrow 24" + std::string(60, '+') + "\r\n";
  for (int i = 0; i < 5; ++i) text += "\x1b[23;" + std::to_string(60 + i) + "H" + Filler(i, 150) + "\r\n";
  return text;
}

std::string DollarFile() {
  std::string text;
  const char* codes[] = {"$C$",    "$B$",    "$N$",     "$R$",  "$@$",    "$FIRST$", "$SCRATCH$",
                         "$MAIL$", "$SYSOP$", "$NAME$", "$CONF$", "$TIME$", "$NODE$"};
  std::string all;
  for (const char* code : codes) {
    text += std::string("code ") + code + " is [" + code + "]\r\n";
    all += code;
  }
  text += all + "\r\n";
  std::string many;
  for (int i = 0; i < 12; ++i) many += "$NAME$ ";
  text += many + "\r\n";
  text += std::string(125, '.') + "$NAME$ split by the piece\r\n";
  std::string wide;
  for (int i = 0; i < 9; ++i) wide += "$SYSOP$$NODE$";
  text += wide + "\r\n";
  // 124 characters that grow beyond 255 and are cut there.
  std::string grown;
  for (int i = 0; i < 10; ++i) grown += "$@$$SYSOP$";
  for (int i = 0; i < 4; ++i) grown += "$NAME$";
  text += grown + "\r\n";
  text += "$$NAME$$ $NAME $name$ $ $$ $SYSOP$SYSOP$\r\n";
  text += ";semicolon first $FIRST$\r\n";
  text += "no codes here at all\r\n";
  return text;
}

struct Step {
  std::string file;  // shown with DisplayFileMode
  int mode = 1;
  std::function<void(DoorLayer&)> action;  // instead of a file
};

Step Show(std::string file, int mode = 1) { return Step{std::move(file), mode, nullptr}; }
Step Do(std::function<void(DoorLayer&)> action) { return Step{"", 1, std::move(action)}; }

struct Case {
  std::string name;
  std::function<void(TestBoard&)> board;
  std::vector<std::pair<std::string, std::string>> files;
  std::string typed;  // the caller's answers at the pauses
  std::vector<Step> steps;
};

std::string ReferenceDir() { return testing::SourcePath("tests/door/output_reference"); }

// Where a failing run leaves what it produced: beside the build's bin/ folder, else in the
// folder the test was started in.
std::string ActualDir() {
  const char* bin = std::getenv("BRIMWOLD_BIN");
  std::filesystem::path dir = bin ? std::filesystem::path(bin) / ".." : std::filesystem::current_path();
  return std::filesystem::absolute(dir / "output_reference").lexically_normal().string();
}

void ExpectAsReference(const std::string& actualDir, const std::string& name,
                       const std::string& actual) {
  std::string reference = ReadWholeFile(ReferenceDir() + "/" + name);
  if (reference == actual) return;
  std::filesystem::create_directories(actualDir);
  std::string written = actualDir + "/" + name;
  WriteWholeFile(written, actual);
  std::size_t at = 0;
  while (at < reference.size() && at < actual.size() && reference[at] == actual[at]) ++at;
  ADD_FAILURE() << name << " differs from the reference at byte " << at << " (reference "
                << reference.size() << " bytes, now " << actual.size() << "); written to "
                << written;
}

void RunCase(const Case& c) {
  const std::string actualDir = ActualDir();
  TestBoard board = RemoteCallerBoard();
  board.dat[2] = "THE SYSOP";
  board.dat[91] = "7";
  board.dat[96] = "ZIP";
  c.board(board);
  DoorRig rig(board);
  for (const auto& [name, bytes] : c.files) rig.dir.Write(name, bytes);
  TranscriptView view;
  rig.screen.AttachView(&view);
  std::string cells;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.ClearSent();
    view.transcript.clear();
    rig.line->Type(c.typed);
    for (const Step& step : c.steps) {
      if (step.action) {
        step.action(door);
      } else {
        door.LineCount = 1;
        door.DisplayFileMode(step.file, step.mode);
      }
      cells += CellDump(rig.screen);
    }
  });
  rig.screen.AttachView(nullptr);
  ExpectAsReference(actualDir, c.name + ".sent", rig.Sent());
  ExpectAsReference(actualDir, c.name + ".local", view.transcript);
  ExpectAsReference(actualDir, c.name + ".cells", cells);
}

TEST(CallerOutputReference, PlainFilesWithPausesPiecesAndEnds) {
  Case c;
  c.name = "plain";
  c.board = [](TestBoard&) {};
  c.files = {{"PLAIN1", PlainFile(150)},
             {"PLAIN2", "before the end\r\nlast line without an end\x1a" "after the end\r\n"},
             {"PLAIN3", ";first\r\n;;second\r\n third\r\n" + PlainFile(8)},
             {"PLAIN4", "no line end at all"}};
  // Enter, Y, an unknown answer and the flag dialog repeat the pause; NS runs on to the end.
  c.typed = "\ry\rq\rf\r\r\rns\r";
  c.steps = {Show("PLAIN1"), Show("PLAIN2"), Show("PLAIN3", 2), Show("PLAIN4")};
  RunCase(c);
}

// A caller with ANSI graphics who is never paused.
void GraphicsCaller(TestBoard& b) {
  b.sys.Graphics = 'Y';
  b.users[1].PageLength = 0;
}

TEST(CallerOutputReference, AnsiFilesOnTheScreenAndItsBottomRows) {
  Case c;
  c.name = "ansi";
  c.board = GraphicsCaller;
  c.files = {{"ANSI1G", AnsiFile()}, {"ROWS", BottomRowsFile()}};
  c.steps = {Show("ANSI1"), Show("ROWS"), Do([](DoorLayer& door) {
                door.Pcb.CallerAlarm.Set(false);
                door.DisplayText("\aa bell the sysop does not hear");
                door.NewLine();
                door.LocalGotoXY(70, 22);
                door.DisplayText(std::string(30, 'w'));
                door.LocalGotoXY(75, 23);
                door.ColourText(3, std::string(200, 'y'));
                door.DisplayLine("x");
                door.LocalGotoXY(80, 21);
                door.DisplayText("ab");
                door.NewLine();
              })};
  RunCase(c);
}

TEST(CallerOutputReference, DollarCodesInBothModes) {
  Case c;
  c.name = "dollar";
  c.board = GraphicsCaller;
  c.files = {{"CODES", DollarFile()}};
  c.steps = {Show("CODES"), Show("CODES", 2)};
  RunCase(c);
}

}  // namespace
}  // namespace brimwold
