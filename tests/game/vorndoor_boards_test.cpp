// The real door on the drop files and lines of today's boards: DOOR32.SYS with a pseudo-terminal
// or a TCP socket, DOOR.SYS, PCBOARD.SYS alone, the full PCBoard set, UTF-8 callers, and the
// drop files it refuses.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <functional>
#include <map>

#include "door/records/pcboard_records.h"
#include "tests/support/door_rig.h"
#include "tests/support/game_board.h"
#include "tests/support/program_run.h"
#include "tests/support/tcp_connection.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::Caller;
using testing::CallerEnd;
using testing::ChildProgram;
using testing::ProgramPath;
using testing::Pty;
using testing::TcpConnection;
using testing::TempDir;

std::string Bytes(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Takes a snapshot for comparison before and after a run. Names keep their exact spelling, so a
// file rewritten under another case shows up; subfolders are not entered.
std::map<std::string, std::string> FolderFiles(const TempDir& dir, const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir / folder)) {
    std::string name = entry.path().filename().string();
    files[name] = dir.Read(folder + "/" + name);
  }
  return files;
}

// The door's folder (configuration, questions, title art) and the board's folder "PCB" with the
// full PCBoard set of a caller JOHN SMITH logged on now, without graphics.
struct Board : testing::GameBoard {
  Board() {
    // 0xFF tests two rules: telnet must double it, and a UTF-8 caller must get a no-break space.
    // Everything set in files has to be there before Write.
    files["bwd.dat"] = "~ the title \xdb\xb0\xb1\xb2 \xff ~\r\n";
    Write(dir);
  }
  // Only these drop files in the board's folder.
  void OnlyDropFiles(const std::map<std::string, std::string>& files) {
    std::filesystem::remove_all(dir / "PCB");
    std::filesystem::create_directory(dir / "PCB");
    for (const auto& [name, text] : files) dir.Write("PCB/" + name, text);
  }

  TempDir dir;
};

// A whole challenge won against the sysop: the caller takes position 1.
void PlayAChallenge(Caller& c, const std::string& enter) {
  EXPECT_TRUE(c.Answer("(y/n) ", "y" + enter));
  EXPECT_TRUE(c.Answer("Press any key to continue", "x"));
  EXPECT_TRUE(c.Answer("(y or N) ", enter));
  EXPECT_TRUE(c.Answer("Do you wish to play", "y" + enter));
  EXPECT_TRUE(c.Answer("Enter the number that you wish to challenge", "1" + enter));
  EXPECT_TRUE(c.Answer("Press (Enter) to continue:", enter));
  EXPECT_TRUE(c.Answer("guess?", "paris" + enter));
  EXPECT_TRUE(c.Answer("Press (Enter) to continue:", enter));
  EXPECT_TRUE(c.Answer("Press (Enter) to continue:", enter));
}

void ExpectTheCallerWon(const Board& board) {
  std::string players = board.dir.Read("VORN.USR");
  ASSERT_EQ(players.size(), 2 * 83u);
  EXPECT_EQ(players.substr(33, 10), "JOHN SMITH");
  EXPECT_EQ(players[70], 1);
  // The literal is split because "\x013" would be read as a single escape.
  EXPECT_EQ(board.dir.Read("nextques.dat").substr(0, 2), std::string("\x01" "3"));
}

// DOOR.SYS of the caller on the first port, in `count` lines.
std::string DoorSys(std::size_t count) {
  // Indexes count from 0, so lines[9] is the tenth line. count must be at least 26, because
  // everything up to lines[25] is written without a check; with 31 lines the name at index 35 is
  // left out.
  std::vector<std::string> lines(count, "0");
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[9] = "John Smith";
  lines[10] = "Springfield, IL";
  lines[18] = "120";
  lines[19] = "NG";
  lines[20] = "23";
  lines[25] = "2";
  if (count > 35) lines[35] = "Johnny";
  return Lines(lines);
}

// Type 0 and handle 0 name no socket: the line comes from TSLCOM1. A socket handed over has 2 and
// its descriptor there instead.
const std::string kDoor32Local = Lines({"0", "0", "0", "Test BBS", "2", "John Smith", "Johnny",
                                        "10", "120", "0", "1"});

// A visit of the caller the drop files of `folder` name, on a pseudo-terminal: a won challenge,
// no question, no review. `sent` is what reached the caller's line.
void PlayAWonTurn(const Board& board, const std::string& folder, std::string* sent = nullptr) {
  Pty line;
  line.CloseSlave();
  ChildProgram door({ProgramPath("vorndoor"), "DOOR.CNF", folder}, board.dir.Path(),
                    {"TSLCOM1=" + line.SlaveName()}, -1, -1);
  Caller caller(line);
  PlayAChallenge(caller, "\r");
  EXPECT_TRUE(caller.Answer("Would you like to enter a question?", "n\r"));
  EXPECT_TRUE(caller.Answer("Point Standings", "n\r"));
  // A failure here returns from this function alone and leaves sent unset; tests wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop too.
  ASSERT_EQ(door.Wait(15000), 0) << line.Output() << board.dir.Read("$door.err");
  if (sent) *sent = line.Output();
}

struct BoardCase {
  // Also the suffix of the test's name, so it must be unique and made of letters and digits.
  const char* what;
  std::map<std::string, std::string> dropFiles;  // empty: the full PCBoard set
  const char* parameter;
};
const char kPcboardSysOfTheBoard[] = "";  // stands for the board's own PCBOARD.SYS
void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.what; }

class DoorOnABoard : public ::testing::TestWithParam<BoardCase> {};

TEST_P(DoorOnABoard, AWholeChallengeWithThePlayersFileWrittenAndTheBoardsFilesAsTheyWere) {
  const BoardCase& param = GetParam();
  Board board;
  std::map<std::string, std::string> dropFiles = param.dropFiles;
  // The contents are known only once the Board is built, and must be read before OnlyDropFiles
  // removes the folder.
  if (dropFiles.count("PCBOARD.SYS")) dropFiles["PCBOARD.SYS"] = board.dir.Read("PCB/PCBOARD.SYS");
  if (!dropFiles.empty()) board.OnlyDropFiles(dropFiles);
  std::map<std::string, std::string> before = FolderFiles(board.dir, "PCB");
  ASSERT_NO_FATAL_FAILURE(PlayAWonTurn(board, param.parameter));
  ExpectTheCallerWon(board);
  std::map<std::string, std::string> after = FolderFiles(board.dir, "PCB");
  if (param.dropFiles.empty() || param.dropFiles.count("PCBOARD.SYS")) {
    // PCBOARD.SYS comes back but for the minutes left, the caller's record without flag 4.
    PcboardSys expected = board.pcboard.sys;
    // The minutes left vary with the run, so the two bytes at offset 109 are taken over from the
    // result and every other byte is compared.
    std::memcpy(expected.MinutesLeft.bytes, after["PCBOARD.SYS"].data() + 109, 2);
    EXPECT_EQ(after["PCBOARD.SYS"], Bytes(&expected, sizeof expected));
    // Checked on its own, it is set back so that the final comparison of the folder covers the
    // remaining files.
    after["PCBOARD.SYS"] = before["PCBOARD.SYS"];
  }
  if (param.dropFiles.empty()) {
    // Records are 400 bytes, so users[1] lies at offset 400. Clearing the flag turns 0x05 into
    // 0x01, for example. Later just this record is set back: a changed byte in another user's
    // record still fails.
    UserRecord caller = board.pcboard.users[1];
    caller.UserFlags &= ~0x04;
    EXPECT_EQ(after["USERS"].substr(400, 400), Bytes(&caller, sizeof caller));
    after["USERS"].replace(400, 400, before["USERS"].substr(400, 400));
  }
  EXPECT_EQ(after, before) << "nothing else written in the board's folder";
}

INSTANTIATE_TEST_SUITE_P(
    Boards, DoorOnABoard,
    ::testing::Values(
        BoardCase{"Door32Local", {{"DOOR32.SYS", kDoor32Local}}, "PCB/DOOR32.SYS"},
        BoardCase{"DoorSys52", {{"door.sys", DoorSys(52)}}, "PCB"},
        BoardCase{"DoorSys31", {{"DOOR.SYS", DoorSys(31)}}, "PCB/DOOR.SYS"},
        BoardCase{"PcboardSysAlone", {{"PCBOARD.SYS", kPcboardSysOfTheBoard}}, "PCB"},
        BoardCase{"FullPcboardSet", {}, "PCB"}),
    [](const ::testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.what); });

// What is left of a caller's output once the door's own escapes (the CSI sequences of colours
// and screen clears) and its line ends are taken out.
std::string WithoutTheDoorsControls(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A sequence is dropped if it is ESC [, then digits or semicolons, then a letter:
    // "\x1b[1;32mLEE\r\n" gives "LEE". Any other ESC stays in the text, so HoldsAControlByte finds
    // it.
    if (text.compare(i, 2, "\x1b[") == 0) {
      std::size_t end = text.find_first_not_of("0123456789;", i + 2);
      // npos means the text ends inside a sequence; its ESC is then kept. The cast is needed
      // because isalpha is undefined for negative values.
      if (end != std::string::npos && std::isalpha(static_cast<unsigned char>(text[end]))) {
        i = end;
        continue;
      }
    }
    if (text[i] != '\r' && text[i] != '\n') out.push_back(text[i]);
  }
  return out;
}

bool HoldsAControlByte(const std::string& text) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    // 128 to 159 are the eight-bit controls: a lone 0x9B starts a sequence just as ESC [ does on
    // terminals that honour it. The block characters and 0xFF of the title lie above this range.
    if (b < 32 || b == 127 || (b >= 128 && b < 160)) return true;
  }
  return false;
}

TEST(DoorOnABoardsNames, NothingOfANameWithEscapesReachesAnotherCallerOrAFile) {
  Board board;
  const std::string door32 =
      Lines({"0", "0", "0", "Test BBS", "5", "\x1b]0;owned\x07\x1b[2JMal\x7f\x9b\x85ory Eve\x1b[5m",
             "", "10", "120", "0", "1"});
  board.dir.Write("PCB2/DOOR32.SYS", door32);
  // The named caller takes the top from the sysop.
  ASSERT_NO_FATAL_FAILURE(PlayAWonTurn(board, "PCB2"));
  // JOHN SMITH sees the name in the standings, the offer and the challenge.
  std::string sent;
  // Both turns share the game files in the board's folder, so this caller meets the name stored by
  // the first; sent holds the second caller's output alone.
  ASSERT_NO_FATAL_FAILURE(PlayAWonTurn(board, "PCB", &sent));
  // The control bytes alone are removed and the rest is put in upper case, so "[2J" stays as plain
  // text. WithoutTheDoorsControls would strip a real "\x1b[2J", so finding these letters proves
  // that the ESC was gone.
  const std::string name = "]0;OWNED[2JMALORY EVE[5M";
  std::string seen = WithoutTheDoorsControls(sent);
  EXPECT_NE(seen.find("You have challenged " + name), std::string::npos) << seen;
  // The last word serves as the last name: six characters and four blanks fill the ten columns.
  EXPECT_NE(seen.find("EVE[5M    "), std::string::npos) << "the pyramid";
  EXPECT_FALSE(HoldsAControlByte(seen)) << ::testing::PrintToString(seen);
  std::string players = board.dir.Read("VORN.USR");
  ASSERT_EQ(players.size(), 3 * 83u);
  for (std::size_t record = 0; record < 3; ++record) {
    // Three fields with the length in front: for the field at 32 the text starts at 33, its length
    // in byte 32.
    for (std::size_t field : {0u, 16u, 32u}) {
      std::string text = players.substr(record * 83 + field + 1,
                                        static_cast<unsigned char>(players[record * 83 + field]));
      EXPECT_FALSE(HoldsAControlByte(text)) << ::testing::PrintToString(text);
    }
  }
  EXPECT_NE(players.find(name), std::string::npos);
  for (const char* file : {"vorn.log", "BLT1", "BLT1G", "Vornpts", "Vornptsg"}) {
    std::string text = WithoutTheDoorsControls(board.dir.Read(file));
    // An empty text would pass the next check without proving anything.
    EXPECT_FALSE(text.empty()) << file;
    EXPECT_FALSE(HoldsAControlByte(text)) << file << ::testing::PrintToString(text);
  }
}

TEST(DoorOnATelnetSocket, TheClientsNegotiationIsNoAnswerAndClosingTheSocketIsAHangUp) {
  Board board;
  TcpConnection tcp;
  // The second line is the descriptor number of the door's socket; it holds in the child because
  // the same number is handed on below.
  std::string door32 = Lines({"2", std::to_string(tcp.Door()), "38400", "Test BBS", "2",
                              "John Smith", "Johnny", "10", "120", "0", "1"});
  board.OnlyDropFiles({{"door32.sys", door32}});
  ChildProgram door({ProgramPath("vorndoor"), "DOOR.CNF", "PCB"}, board.dir.Path(), {}, -1, -1,
                    -1, false, {tcp.Door()});
  // The child has its own copy. The test's must go, or the connection would stay open after the
  // door has exited.
  tcp.CloseDoor();
  // A telnet client opens with its offers and requests and its window size.
  tcp.Write("\xff\xfb\x1f\xff\xfb\x18\xff\xfb\x27\xff\xfd\x01\xff\xfd\x03"
            "\xff\xfa\x1f" + std::string("\x00\x50\x00\x19", 4) + "\xff\xf0");
  Caller caller(tcp);
  PlayAChallenge(caller, std::string("\r\0", 2));
  // Sends nothing, so the hang-up falls at this prompt, after the win, and ExpectTheCallerWon
  // shows that the result is kept.
  ASSERT_TRUE(caller.Answer("Would you like to enter a question?", ""));
  tcp.CloseCaller();
  EXPECT_EQ(door.Wait(15000), 0) << board.dir.Read("$door.err");
  ExpectTheCallerWon(board);
  std::string output = tcp.Output();
  // The screen clear follows the echoed y directly, so neither the negotiation nor the zero after
  // Enter was taken as typing.
  EXPECT_NE(output.find("(y/n) y\x1b[2J"), std::string::npos)
      << "the answer echoed alone: " << ::testing::PrintToString(output.substr(0, 600));
  EXPECT_NE(output.find("\xdb\xb0\xb1\xb2 \xff\xff ~"), std::string::npos) << "255 doubled";
  std::string rest = output;
  // Doubled bytes are data. With the pairs erased, a 0xFF still left would start a telnet command.
  for (std::size_t at; (at = rest.find("\xff\xff")) != std::string::npos;) rest.erase(at, 2);
  EXPECT_EQ(rest.find('\xff'), std::string::npos) << "the door asked nothing of the client";
  EXPECT_EQ(FolderFiles(board.dir, "PCB"), (std::map<std::string, std::string>{{"door32.sys", door32}}));
}

// A connection of the door's own (TSLCOM1) asks the terminal whether it is UTF-8; a client that
// never answers gets the PC set, and its first screen within about a second.
TEST(DoorOnItsOwnTelnetSocket, AClientThatDoesNotAnswerTheQuestionGetsThePcSetWithinASecond) {
  Board board;
  board.OnlyDropFiles({{"door32.sys", Lines({"2", "0", "38400", "Test BBS", "2", "John Smith",
                                             "Johnny", "10", "120", "0", "1"})}});
  TcpConnection tcp;
  ChildProgram door({ProgramPath("vorndoor"), "DOOR.CNF", "PCB"}, board.dir.Path(),
                    {"TSLCOM1=fd:" + std::to_string(tcp.Door())}, -1, -1, -1, false, {tcp.Door()});
  tcp.CloseDoor();
  ASSERT_TRUE(tcp.ReadUntil("\x1b[6n", 10000)) << ::testing::PrintToString(tcp.Output());
  auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(tcp.ReadUntil("(y/n) ", 5000));
  auto waited = std::chrono::steady_clock::now() - asked;
  EXPECT_LT(waited, std::chrono::milliseconds(1500));
  EXPECT_GE(waited, std::chrono::milliseconds(900)) << "the answer was awaited";
  std::string output = tcp.Output();
  // The two bytes C3 A9 take one column on a UTF-8 terminal and two on a PC-set one, so a cursor
  // report after them tells the two apart. The six blanks wipe what was shown.
  EXPECT_NE(output.find("\r\xc3\xa9\x1b[6n\r      \r"), std::string::npos) << "asked, then blanked";
  Caller caller(tcp);
  EXPECT_TRUE(caller.Answer("(y/n) ", "y\r"));
  EXPECT_TRUE(caller.Answer("Press any key to continue", "x"));
  EXPECT_NE(tcp.Output().find("~ the title \xdb\xb0\xb1\xb2 \xff\xff ~"), std::string::npos)
      << "the PC set, its 255 doubled for telnet";
  tcp.CloseCaller();
  EXPECT_EQ(door.Wait(15000), 0) << board.dir.Read("$door.err");
}

std::string Repeated(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // Six characters skip "VmRSS:"; atol then passes the blanks and stops at the unit. A process
    // that is gone gives 0, which cannot raise the peak.
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// A client that floods the door with requests and never reads: the door answers by the telnet
// rules, stops taking requests while its answers wait, and stays small.
TEST(DoorOnATelnetSocket, AFloodFromAClientThatNeverReadsIsHeldUpAndAnsweredByTheRules) {
  Board board;
  TcpConnection tcp;
  ChildProgram door({ProgramPath("vorndoor"), "DOOR.CNF", "PCB"}, board.dir.Path(),
                    {"TSLCOM1=fd:" + std::to_string(tcp.Door())}, -1, -1, -1, false,
                    {tcp.Door()});
  tcp.CloseDoor();
  int client = tcp.Caller();
  // Without this, send would hang the test as soon as the door stops reading.
  fcntl(client, F_SETFL, fcntl(client, F_GETFL) | O_NONBLOCK);
  int small = 16 * 1024;  // the client's buffers fill soon: the door's part is what is measured
  setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  setsockopt(client, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  // First requests the door refuses, each asked again and again; then ECHO turned off and on.
  const std::string refused = Repeated("\xff\xfb\x18" "\xff\xfd\x18" "\xff\xfb\x1f" "\xff\xfd\x27", 1024);
  // Both pieces are 12288 bytes: 1024 times four requests of three bytes, and 2048 times two.
  const std::string toggles = Repeated("\xff\xfe\x01" "\xff\xfd\x01", 2048);
  std::size_t sent = 0, toggled = 0;
  long peakKb = 0;
  int blockedMs = 0;
  std::size_t at = 0;  // in the piece being sent
  // The two pieces are of one size, so the switch falls between two pieces.
  for (int round = 0; blockedMs < 500 && sent < (256u << 20); ++round) {
    // Refused requests go first, 200 pieces or 2457600 bytes. One send never goes past the end of
    // a piece, so sent reaches this limit exactly when at is 0 and no request is cut in two.
    const std::string& piece = sent < 200 * refused.size() ? refused : toggles;
    ssize_t n = send(client, piece.data() + at, piece.size() - at, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      if (&piece == &toggles) toggled += static_cast<std::size_t>(n);
      // A partial send goes on where it stopped, which keeps the three-byte requests in step.
      at = (at + static_cast<std::size_t>(n)) % piece.size();
      blockedMs = 0;
    } else {
      pollfd p{client, POLLOUT, 0};
      // Counts time with no room to send; any progress sets it back to 0, so five timeouts in a
      // row mean that the door is holding the client back.
      if (poll(&p, 1, 100) == 0) blockedMs += 100;
    }
    if (round % 64 == 0) peakKb = std::max(peakKb, ResidentKb(door.pid()));
  }
  for (int i = 0; i < 5; ++i) {
    peakKb = std::max(peakKb, ResidentKb(door.pid()));
    usleep(100 * 1000);
  }
  EXPECT_LT(sent, 256u << 20) << "the door stopped taking requests";
#ifndef __SANITIZE_ADDRESS__
  // AddressSanitizer enlarges a process, so the limit of 8 MiB is checked in builds without it.
  EXPECT_LT(peakKb, 8 * 1024) << "resident KiB";
#endif
  // Now the client reads: everything the door answered, in order.
  fcntl(client, F_SETFL, fcntl(client, F_GETFL) & ~O_NONBLOCK);
  std::string received;
  char buffer[65536];
  for (;;) {
    pollfd p{client, POLLIN, 0};
    // Half a second of silence counts as the end, because the connection stays open.
    if (poll(&p, 1, 500) <= 0) break;
    ssize_t n = read(client, buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  std::map<std::string, int> answers;
  std::string echo;  // the verbs of the answers about ECHO, in order
  for (std::size_t i = 0; i + 2 < received.size(); ++i) {
    if (received[i] != '\xff') continue;
    if (received[i + 1] == '\xff') {
      ++i;
      continue;
    }
    std::string triple = received.substr(i, 3);
    if (triple[2] == '\x01') echo += triple[1] == '\xfb' ? "+" : "-";
    ++answers[triple];
    i += 2;
  }
  // Each refused request was sent up to 204800 times, 1024 in each of 200 pieces, yet is answered
  // once: the door has to remember what it refused.
  EXPECT_EQ(answers["\xff\xfe\x18"], 1) << "DONT TERMINAL-TYPE once";
  EXPECT_EQ(answers["\xff\xfc\x18"], 1) << "WONT TERMINAL-TYPE once";
  EXPECT_EQ(answers["\xff\xfe\x1f"], 1);
  EXPECT_EQ(answers["\xff\xfc\x27"], 1);
  EXPECT_EQ(answers["\xff\xfb\x03"], 1) << "the offer of SUPPRESS-GO-AHEAD alone";
  // The offer, then one answer for each change: on, off, on, ... never the same twice.
  ASSERT_GE(echo.size(), 2u);
  // The first sign is the door's own offer. The client's first request turns ECHO off, which
  // refuses the offer and draws no answer; the second turns it on and gives the second plus. From
  // there on the signs alternate, hence the start at 2.
  EXPECT_EQ(echo.substr(0, 2), "++");
  for (std::size_t i = 2; i < echo.size(); ++i) EXPECT_NE(echo[i], echo[i - 1]) << i;
  EXPECT_LE(echo.size(), toggled / 3 + 1);
  tcp.CloseCaller();
  EXPECT_EQ(door.Wait(15000), 0) << "the closed connection is a hang-up";
}

TEST(DoorForAUtf8Caller, BlocksGoOutAsUtf8AndATypedAccentIsStoredInThePcSet) {
  Board board;
  board.pcboard.dat[71] = "-1";  // typed characters are taken unfiltered
  // Board has already written the set; the changed line reaches the disk only by writing again,
  // before the door starts.
  board.pcboard.Write(board.dir);
  Pty line;
  line.CloseSlave();
  ChildProgram door({ProgramPath("vorndoor"), "DOOR.CNF", "PCB"}, board.dir.Path(),
                    {"TSLCOM1=" + line.SlaveName(), "TSLUTF8=on"}, -1, -1);
  Caller caller(line);
  EXPECT_TRUE(caller.Answer("(y/n) ", "y\r"));
  EXPECT_TRUE(caller.Answer("Press any key to continue", "x"));
  EXPECT_TRUE(caller.Answer("(y or N) ", "\r"));
  EXPECT_TRUE(caller.Answer("Do you wish to play", "n\r"));
  EXPECT_TRUE(caller.Answer("Would you like to enter a question?", "y\r"));
  EXPECT_TRUE(caller.Answer("Enter your question", "Caf\xc3\xa9 au lait?\r"));
  EXPECT_TRUE(caller.Answer("What is the answer", "cr\xc3\xa8me\r"));
  EXPECT_TRUE(caller.Answer("Is this correct ?", "y\r"));
  EXPECT_TRUE(caller.Answer("Press (Enter) to continue:", "\r"));
  EXPECT_TRUE(caller.Answer("Point Standings", "n\r"));
  ASSERT_EQ(door.Wait(15000), 0) << line.Output();
  std::string output = line.Output();
  // 0xFF of the PC set is the no-break space, U+00A0, or C2 A0 in UTF-8.
  EXPECT_NE(output.find("~ the title █░▒▓ \xc2\xa0 ~"), std::string::npos) << output;
  EXPECT_NE(output.find("░░░░"), std::string::npos) << "the shaded field";
  EXPECT_NE(output.find("Caf\xc3\xa9 au lait?"), std::string::npos) << "the echo";
  EXPECT_EQ(output.find('\xdb'), std::string::npos) << "no byte of the PC set itself";
  // é becomes 0x82 and è 0x8A, the small letters of the PC set: plain letters are put in upper
  // case, the accented ones are not.
  EXPECT_NE(board.dir.Read("NEW_QUES.DAT").find("CAF\x82 AU LAIT?,CR\x8aME,JOHN SMITH"),
            std::string::npos)
      << board.dir.Read("NEW_QUES.DAT");
}

TEST(DoorOnABadDropFile, ClearErrorOnStandardErrorAndInTheErrorFileAndNoGameFileChanged) {
  struct Case {
    const char* parameter;
    std::map<std::string, std::string> dropFiles;
    std::string error;  // behind "vorndoor: Error: "
  };
  const Case cases[] = {
      {"PCB/door32.sys", {{"DOOR.SYS", DoorSys(52)}}, "Can't open: PCB/door32.sys"},
      {"PCB", {{"DOOR32.SYS", Lines({"2", "9", "38400", "PCB", "2", "John Smith"})}},
       "Can't open: fd:9 is not an open descriptor"},
      {"PCB", {{"DOOR32.SYS", "\x7f" "ELF\x02\x01\r\n\x03>\r\n"}},
       "Bad line 1 (line type) in PCB/DOOR32.SYS"},
  };
  for (const Case& c : cases) {
    Board board;
    board.OnlyDropFiles(c.dropFiles);
    std::map<std::string, std::string> before = FolderFiles(board.dir, ".");
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    ChildProgram door({ProgramPath("vorndoor"), "DOOR.CNF", c.parameter}, board.dir.Path(), {},
                      -1, -1, err[1]);
    // The door must hold the last writing end, or the read loop below would never see the end.
    close(err[1]);
    EXPECT_EQ(door.Wait(10000), 99) << c.error;
    std::string stderrText;
    char buffer[1024];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) stderrText.append(buffer, n);
    close(err[0]);
    const std::string& error = c.error;
    EXPECT_EQ(stderrText, "vorndoor: Error: " + error + "\n");
    std::map<std::string, std::string> after = FolderFiles(board.dir, ".");
    EXPECT_NE(after["$door.err"].find("\r\n Error: " + error + "\r\n"), std::string::npos)
        << after["$door.err"];
    after.erase("$door.err");
    EXPECT_EQ(after, before) << c.error;
  }
}

// A drop file that is a pipe nobody writes once held the door in open() for ever, deaf to the
// BBS's SIGTERM.
TEST(DoorOnABadDropFile, APipeIsRefusedAtOnceAndSigtermEndsTheWaitThatFollows) {
  for (const char* name : {"door32.sys", "PCBOARD.SYS"}) {
    Board board;
    board.OnlyDropFiles({});
    ASSERT_EQ(mkfifo((board.dir / ("PCB/" + std::string(name))).c_str(), 0600), 0);
    // The snapshot stays in the door's folder: one of PCB would open the pipe and hang the test
    // itself.
    std::map<std::string, std::string> before = FolderFiles(board.dir, ".");
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    ChildProgram door({ProgramPath("vorndoor"), "DOOR.CNF", "PCB"}, board.dir.Path(), {}, -1, -1,
                      err[1]);
    close(err[1]);
    EXPECT_EQ(door.Wait(10000), 99) << name;
    std::string stderrText;
    char buffer[1024];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) stderrText.append(buffer, n);
    close(err[0]);
    EXPECT_EQ(stderrText, "vorndoor: Error: Can't open: PCB/" + std::string(name) +
                              " is a pipe, not a regular file\n");
    std::map<std::string, std::string> after = FolderFiles(board.dir, ".");
    after.erase("$door.err");
    EXPECT_EQ(after, before) << name;
  }
  // With the sysop's terminal the fatal path waits 15 seconds for a key; SIGTERM ends it.
  Board board;
  board.OnlyDropFiles({});
  ASSERT_EQ(mkfifo((board.dir / "PCB/door32.sys").c_str(), 0600), 0);
  Pty console;
  ChildProgram door({ProgramPath("vorndoor"), "DOOR.CNF", "PCB"}, board.dir.Path(), {},
                    console.slave(), console.slave(), -1, true);
  // The signal must arrive during the wait for a key, not earlier.
  ASSERT_TRUE(console.ReadUntil("(Enter):", 10000)) << console.Output();
  door.Signal(SIGTERM);
  EXPECT_EQ(door.Wait(5000), 99) << "well before the 15 seconds";
}

// A line that is no line is refused with its reason at the start, before the caller is enrolled.
TEST(DoorOnABadLine, EachRefusalNamesItsReasonAndNoGameFileChanges) {
  struct Case {
    const char* what;
    std::string line;  // TSLCOM1, or empty for the descriptor of DOOR32.SYS
    std::string reason;
  };
  TempDir other;
  other.Write("file", "not a caller");
  // Opened for writing too: the last check shows that the door wrote nothing to the handed-over
  // file.
  int file = open((other / "file").c_str(), O_RDWR);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ASSERT_GE(file, 0);
  const std::string fileFd = "fd:" + std::to_string(file);
  const std::string pipeFd = "fd:" + std::to_string(pipeFds[0]);
  // The first case has no TSLCOM1, so the descriptor in DOOR32.SYS is used. The other three have
  // the same drop file but fail for the line in TSLCOM1, which goes first.
  const Case cases[] = {
      {"a file handed over", "", fileFd + " is a regular file, not a terminal or socket"},
      {"a pipe's end named", pipeFd, pipeFd + " is a pipe, not a terminal or socket"},
      {"a file as the device", other / "file", other / "file" + " is a regular file, not a terminal"},
      {"standard input a file", "stdio",
       "stdio: standard input is a regular file, not a terminal, socket or pipe"},
  };
  for (const Case& c : cases) {
    Board board;
    board.OnlyDropFiles({{"door32.sys", Lines({"2", std::to_string(file), "38400", "Test BBS",
                                               "2", "John Smith", "", "10", "120", "0", "1"})}});
    std::map<std::string, std::string> before = FolderFiles(board.dir, ".");
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    std::vector<std::string> environment;
    if (!c.line.empty()) environment.push_back("TSLCOM1=" + c.line);
    int in = open((other / "file").c_str(), O_RDONLY);
    // The descriptors keep their numbers in the child, as the fd: messages expect; standard input
    // is the file just in the stdio case.
    ChildProgram door({ProgramPath("vorndoor"), "DOOR.CNF", "PCB"}, board.dir.Path(), environment,
                      c.line == "stdio" ? in : -1, -1, err[1], false, {file, pipeFds[0]});
    close(err[1]);
    close(in);
    EXPECT_EQ(door.Wait(10000), 99) << c.what;
    std::string stderrText;
    char buffer[1024];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) stderrText.append(buffer, n);
    close(err[0]);
    EXPECT_EQ(stderrText, "vorndoor: Error: Can't open: " + c.reason + "\n") << c.what;
    std::map<std::string, std::string> after = FolderFiles(board.dir, ".");
    EXPECT_NE(after["$door.err"].find("Can't open: " + c.reason), std::string::npos) << c.what;
    after.erase("$door.err");
    EXPECT_EQ(after, before) << c.what;
  }
  EXPECT_EQ(other.Read("file"), "not a caller");
  for (int fd : {file, pipeFds[0], pipeFds[1]}) close(fd);
}

}  // namespace
}  // namespace brimwold
