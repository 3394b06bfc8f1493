// The caller's screens and keys on today's terminals. A visit's byte stream rendered by an
// independent VT100 emulator (tmux), screen by screen; and whole visits through real telnet
// clients in a tmux window of 80 x 25 in a UTF-8 locale, with the door straight on a TCP port as
// the README sets it up: the socat line and the systemd units. Skipped where tmux, or the tool
// a test runs, is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/main_flow.h"
#include "tests/support/door_rig.h"
#include "tests/support/game_board.h"
#include "tests/support/installed_units.h"
#include "tests/support/program_run.h"
#include "tests/support/tcp_connection.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_window.h"

namespace brimwold {
namespace {

using testing::BinFolder;
using testing::ChildProgram;
using testing::HaveTool;
using testing::InstalledUnits;
using testing::ReadmeLine;
using testing::Replaced;
using testing::UnitValue;
using testing::Words;
using testing::HaveTmux;
using testing::ProgramPath;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::TmuxWindow;

// The game's folder: the configuration (three minutes to answer, the Zell option), one
// question, the title art and, for a door on a port, the caller of every connection.
testing::GameBoard TheGame() {
  testing::GameBoard game(testing::RemoteCallerBoard());
  game.Setting(11) = "3";
  game.Setting(12) = "Y";
  game.files["bwd.dat"] = "\xdb\xb0\xb1\xb2 the ladder \xb2\xb1\xb0\xdb\r\n";
  game.files["door32.sys"] = "2\n0\n115200\nTest Board\n1\nJohn Smith\nJohn\n10\n60\n1\n1\n";
  return game;
}

void WriteGameFiles(const TempDir& dir) { TheGame().WriteGameFiles(dir, "VORN.CNF"); }

// What a whole visit puts on the caller's screen, screen by screen: a text and the row it stands
// on (and the column where it matters), as the game lays the screens out from their top.
struct ScreenRow {
  const char* text;
  int row;
  int column;  // 0: anywhere in the row
};
const ScreenRow kScreens[] = {
    {"Are you a Male or Female ?", 9, 1},
    {"Press any key to continue", 0, 0},  // below the art, which scrolls the screen
    {"Do you need HELP JOHN (y or N)", 8, 0},
    {"Do you wish to play (Y or n)", 12, 0},
    {"Enter the number that you wish to challenge", 0, 1},
    {"You have challenged ANNA QUILL", 1, 0},
    {"G O O D  L U C K !!", 1, 1},
    {"Congratulations JOHN", 6, 0},
    {"Would you like to enter a question?", 6, 0},
    {"Enter your question", 6, 1},
    {"Do you want to review the Point Standings ? (Y/n)", 8, 1},
    {"Brimwold - Point Standings", 1, 1},
    {"Thank you for playing", 1, 0},
};

// The caller's answers from the sex question to the closing screen, as the screens above ask.
const char* const kAnswers[] = {"m\r", "x", "\r", "y\r", "1\r", "\r", "paris\r", "\r", "\r", "y\r",
                                "Caf\xc3\xa9 au lait?\r", "coffee\r", "y\r", "\r", "y\r", "\r"};

std::size_t RowOf(const std::string& screen, const std::string& text, std::size_t* column) {
  std::istringstream rows(screen);
  std::string row;
  for (std::size_t n = 1; std::getline(rows, row); ++n) {
    std::size_t at = row.find(text);
    if (at != std::string::npos) {
      *column = at + 1;
      return n;
    }
  }
  return 0;
}

void ExpectOnRow(const std::string& screen, const ScreenRow& want) {
  std::size_t column = 0;
  std::size_t row = RowOf(screen, want.text, &column);
  ASSERT_NE(row, 0u) << want.text << " is not on the screen:\n" << screen;
  if (want.row > 0) {
    EXPECT_EQ(row, static_cast<std::size_t>(want.row)) << want.text << "\n" << screen;
  }
  if (want.column > 0) {
    EXPECT_EQ(column, static_cast<std::size_t>(want.column)) << want.text << "\n" << screen;
  }
}

std::string Shades(int n) {
  std::string shades;
  for (int i = 0; i < n; ++i) shades += "░";
  return shades;
}

// The whole visit, in process, for a caller whose line is UTF-8: what the caller was sent.
std::string VisitBytes() {
  testing::GameBoard game = TheGame();
  game.pcboard.sys.Graphics = 'Y';
  testing::DoorRig rig(game.pcboard);
  game.WriteGameFiles(rig.dir, "VORN.CNF");
  rig.environment = {"TSLUTF8=ON"};
  std::string typed;
  for (const char* answer : kAnswers) typed += answer;
  rig.line->Type(typed);
  EXPECT_EQ(rig.Run([](DoorLayer& door) { RunVisit(door); }), 0);
  EXPECT_NE(rig.File("NEW_QUES.DAT").find("CAF\x82 AU LAIT?,COFFEE,JOHN SMITH"), std::string::npos);
  return rig.Sent();
}

// What a terminal of 80 x 25 shows after `bytes`.
std::string Rendered(const TempDir& dir, const std::string& bytes) {
  const std::string file = dir / "stream";
  std::ofstream(file, std::ios::binary) << bytes;
  // The window's title, set behind the stream, says the terminal has taken all of it: a screen
  // that merely stays as it is for a while may be a busy machine's half-drawn one.
  TmuxWindow terminal(dir.Path(), "cat '" + file + "' && printf '\\033]2;rendered\\033\\\\'; exec sleep 60");
  for (int waited = 0; terminal.Title() != "rendered" && waited < 20000; waited += 20) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(terminal.Title(), "rendered") << "the terminal never took the whole stream";
  return terminal.Screen();
}

TEST(CallerScreens, EveryScreenOfAVisitStartsAtTheTopOfAVt100) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const std::string bytes = VisitBytes();
  // Each screen as the terminal shows it just before the next clear: the whole stream up to
  // there, so that a screen drawn from where the last one left the cursor would show.
  TempDir dir;
  std::vector<std::string> screens;
  const std::string clear = "\x1b[2J";
  for (std::size_t at = bytes.find(clear, 1);; at = bytes.find(clear, at + 1)) {
    screens.push_back(Rendered(dir, bytes.substr(0, at)));
    if (at == std::string::npos) break;
  }
  std::size_t next = 0;
  for (const ScreenRow& want : kScreens) {
    std::size_t column = 0;
    while (next < screens.size() && RowOf(screens[next], want.text, &column) == 0) ++next;
    ASSERT_LT(next, screens.size()) << want.text << " is on no screen after the last one found";
    ExpectOnRow(screens[next], want);
    if (std::string(want.text) == "Enter your question") {
      EXPECT_EQ(RowOf(screens[next], "Café au lait?", &column), 7u) << "the field\n"
                                                                      << screens[next];
      EXPECT_EQ(column, 1u);
    }
  }
}

// What `read` gives once it gives `want`, or after five seconds: the keys sent to a window reach
// its screen a moment later.
template <class Read>
std::string Awaited(Read read, const std::string& want) {
  std::string got = read();
  for (int waited = 0; got != want && waited < 5000; waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    got = read();
  }
  return got;
}

// A whole visit typed into a real telnet client in `window`: every screen from the top, the
// answer's echo once, a key without Enter taken at once, cursor keys never typed, a refused key
// leaving the screen as the door holds the answer, UTF-8 art and an accented letter kept.
void PlayThroughTheClient(TmuxWindow& window, const TempDir& game) {
  auto screen = [&](const ScreenRow& want) {
    ASSERT_TRUE(window.Shows(want.text, 10000)) << want.text << "\n" << window.Screen();
    ExpectOnRow(window.Screen(), want);
  };
  // Screens of kScreens in turn, each answered with its keys.
  auto answer = [&](std::initializer_list<std::pair<int, const char*>> screens) {
    for (const auto& [n, keys] : screens) {
      screen(kScreens[n]);
      window.Keys(keys);
    }
  };
  screen(kScreens[0]);
  window.Keys("m Enter");
  screen(kScreens[1]);
  EXPECT_NE(window.Screen().find("Are you a Male or Female ?    (M/F)  m\n"), std::string::npos)
      << "echoed once:\n" << window.Screen();
  EXPECT_NE(window.Screen().find("█░▒▓ the ladder ▓▒░█"), std::string::npos)
      << "the art in UTF-8:\n" << window.Screen();
  window.Keys("x");  // no Enter: the client sends each key as it is typed
  answer({{2, "Enter"}, {3, "y Enter"}, {4, "1 Enter"}, {5, "Enter"}});
  screen(kScreens[6]);
  // "abcd", Left, Up, Home, Delete: "ab"; then a 6th character and a control key refused.
  window.Keys("a b c d Left Up Home Delete");
  auto row = [&](int n) { return [&window, n] { return window.Row(n); }; };
  auto cursor = [&] { return window.Cursor(); };
  EXPECT_EQ(Awaited(row(9), "ab"), "ab") << window.Screen();
  window.Keys("BSpace BSpace p a r i s x C-a");
  EXPECT_EQ(Awaited(row(9), "paris"), "paris") << window.Screen();
  EXPECT_EQ(Awaited(cursor, "6,9"), "6,9");
  window.Keys("Enter");
  answer({{7, "Enter"}});
  ASSERT_TRUE(window.Shows("Press (Enter) to continue:")) << window.Screen();
  window.Keys("Enter");
  answer({{8, "y Enter"}});
  screen(kScreens[9]);
  EXPECT_EQ(Awaited(row(7), Shades(60)), Shades(60)) << "the field on row 7\n" << window.Screen();
  EXPECT_EQ(Awaited(cursor, "1,7"), "1,7");
  // 60 characters fill the field; a 61st and a control key are refused with the bell alone.
  const std::string question = "Café au lait? " + std::string(46, 'z');
  window.Keys("-l '" + question + "!'");
  window.Keys("C-a");
  EXPECT_EQ(Awaited(row(7), question), question) << window.Screen();
  EXPECT_EQ(Awaited(cursor, "61,7"), "61,7");
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("What is the answer")) << window.Screen();
  window.Keys("c o f f e e Enter");
  ASSERT_TRUE(window.Shows("Is this correct ?")) << window.Screen();
  EXPECT_NE(window.Screen().find("CAFé AU LAIT?"), std::string::npos) << window.Screen();
  window.Keys("y Enter");
  ASSERT_TRUE(window.Shows("Press (Enter) to continue:")) << window.Screen();
  window.Keys("Enter");
  answer({{10, "y Enter"}, {11, "Enter"}});
  screen(kScreens[12]);
  EXPECT_NE(game.Read("NEW_QUES.DAT").find("CAF\x82 AU LAIT? " + std::string(46, 'Z') +
                                           ",COFFEE,JOHN SMITH"),
            std::string::npos)
      << game.Read("NEW_QUES.DAT");
  std::string players = game.Read("VORN.USR");
  ASSERT_EQ(players.size(), 2 * 83u);
  EXPECT_EQ(players.substr(33, 10), "JOHN SMITH") << "the caller took the top";
}

// The README's line that begins with `start`, in a block of commands.
TEST(DoorOnAPort, TheReadmesSocatLineGivesAWholeVisitThroughTelnet) {
  for (const char* tool : {"tmux", "socat", "telnet"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  TempDir game;
  WriteGameFiles(game);
  std::string line = ReadmeLine("TSLCOM1=stdio socat ");
  ASSERT_NE(line.find("EXEC:\"vorndoor VORN.CNF door32.sys\",nofork"), std::string::npos) << line;
  const int port = testing::FreeTcpPort();
  const std::string listening =
      Replaced(line, "TCP-LISTEN:2323", "TCP-LISTEN:" + std::to_string(port));
  ASSERT_NE(listening, line);
  const char* path = std::getenv("PATH");
  ChildProgram socat({"/bin/sh", "-c", "exec env " + listening}, game.Path(),
                     {"PATH=" + BinFolder() + ":" + (path ? path : "/usr/bin:/bin")}, -1, -1);
  ASSERT_TRUE(testing::WaitForTcpListener(port, 5000));
  TmuxWindow window(game.Path(), "LANG=C.UTF-8 telnet 127.0.0.1 " + std::to_string(port) +
                                     "; exec sleep 60");
  PlayThroughTheClient(window, game);
}

// systemd's own verifier passes them, and they run the installed door on the socket of each
// connection.
TEST(DoorOnAPort, TheInstalledSystemdUnitsAreValid) {
  if (!HaveTool("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
  TempDir prefix;
  InstalledUnits units(prefix);
  const std::string socket = units.Unit("brimwold.socket");
  const std::string service = units.Unit("brimwold@.service");
  EXPECT_EQ(std::system(("systemd-analyze verify '" + units.folder + "/brimwold.socket' '" +
                         units.folder + "/brimwold@.service' > '" + (prefix / "verify.log") +
                         "' 2>&1")
                            .c_str()),
            0)
      << prefix.Read("verify.log");
  EXPECT_EQ(UnitValue(socket, "ListenStream"), "2323");
  EXPECT_EQ(UnitValue(socket, "Accept"), "yes");
  EXPECT_EQ(UnitValue(service, "StandardInput"), "socket");
  EXPECT_EQ(UnitValue(service, "StandardOutput"), "socket");
  EXPECT_EQ(UnitValue(service, "WorkingDirectory"), "/var/lib/brimwold");
  std::vector<std::string> exec = Words(UnitValue(service, "ExecStart"));
  ASSERT_FALSE(exec.empty());
  EXPECT_EQ(exec[0], prefix / "bin/vorndoor") << "the installed door";
}

// The units run as systemd runs them: systemd-socket-activate does what Accept=yes and
// StandardInput=socket do (the game's folder is a test's instead of /var/lib/brimwold, and the
// user stays the test's), and a whole visit is played through PuTTY's plink.
TEST(DoorOnAPort, TheSystemdUnitsGiveAWholeVisitThroughPlink) {
  for (const char* tool : {"tmux", "plink", "systemd-socket-activate"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  TempDir prefix;
  InstalledUnits units(prefix);
  const std::string service = units.Unit("brimwold@.service");
  std::vector<std::string> exec = Words(UnitValue(service, "ExecStart"));
  ASSERT_FALSE(exec.empty());
  TempDir game;
  WriteGameFiles(game);
  const int port = testing::FreeTcpPort();
  std::string command = "exec systemd-socket-activate --accept --inetd --listen=127.0.0.1:" +
                        std::to_string(port);
  for (const std::string& variable : Words(UnitValue(service, "Environment"))) {
    command += " -E '" + variable + "'";
  }
  for (const std::string& word : exec) command += " '" + word + "'";
  ChildProgram listener({"/bin/sh", "-c", command}, game.Path(), {}, -1, -1);
  ASSERT_TRUE(testing::WaitForTcpListener(port, 5000));
  TmuxWindow window(game.Path(), "LANG=C.UTF-8 plink -telnet -P " + std::to_string(port) +
                                     " 127.0.0.1; exec sleep 60");
  PlayThroughTheClient(window, game);
}

}  // namespace
}  // namespace brimwold
