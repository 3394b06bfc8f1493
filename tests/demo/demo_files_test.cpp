// The bundled demo board: every file must have the shape the programs read, or `make play` shows
// a broken board.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/records/player_record.h"
#include "game/records/question_record.h"
#include "platform/base/record_fields.h"
#include "platform/dos/dos_path.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ReadWholeFile;
using testing::ScopedCwd;

// Record sizes in bytes. The tests check that a file's length divides by them and cut records out
// by offset: USERS record 2, for example, covers bytes 400 to 799.
constexpr std::size_t kUsersRecord = 400;
constexpr std::size_t kPcboardSys = 128;
constexpr std::size_t kNodeRecord = 53;
// Counted without the CR LF, which SplitCrLf has already taken off, so a log line takes 64 bytes
// in the file.
constexpr std::size_t kCallerLogLine = 62;

std::string BoardDir() { return testing::SourcePath("demo/board"); }

std::string BoardFile(std::string_view name) { return BoardDir() + "/" + std::string(name); }

// A path as the door names it, resolved from the board folder (the door's current directory).
std::string ResolveOnBoard(std::string_view dosPath) {
  ScopedCwd cwd(BoardDir());
  std::string path = ResolveDosPath(dosPath);
  // A relative result holds only from the board folder, while the callers open the path from their
  // own current directory, so the folder is put in front. An empty result stays empty, and
  // ExistsOnBoard then answers false.
  if (!path.empty() && path.front() != '/') path = BoardDir() + "/" + path;
  return path;
}

bool ExistsOnBoard(std::string_view dosPath) {
  // A folder of that name does not count as existing, nor does a missing file.
  return std::filesystem::is_regular_file(ResolveOnBoard(dosPath));
}

// Lines of a text file the programs write: each ends in CR LF, no lone CR or LF, no Ctrl-Z.
::testing::AssertionResult SplitCrLf(const std::string& data, std::vector<std::string>& lines) {
  // Lines from an earlier call are dropped. Empty data succeeds with no lines, so a caller that
  // needs content must check the count itself.
  lines.clear();
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t cr = data.find('\r', start);
    // The CR must exist, have a byte after it, and that byte must be LF. A last line without its
    // CR LF fails here too, since no CR is found. The number reported is one more than the lines
    // already stored.
    if (cr == std::string::npos || cr + 1 >= data.size() || data[cr + 1] != '\n') {
      return ::testing::AssertionFailure() << "line " << lines.size() + 1 << " lacks CR LF";
    }
    std::string line = data.substr(start, cr - start);
    // The search above stops at CR, so a lone LF ends up inside the line: "A\nB\r\n" arrives here
    // as the single line "A\nB" and is refused.
    if (line.find_first_of(std::string("\n\x1a", 2)) != std::string::npos) {
      return ::testing::AssertionFailure() << "line " << lines.size() + 1 << " holds LF or ^Z";
    }
    lines.push_back(line);
    start = cr + 2;
  }
  return ::testing::AssertionSuccess();
}

// PCBOARD.DAT as the door reads it: a line ends at LF, CR is dropped.
std::vector<std::string> DatLines(const std::string& data) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : data) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // A last line without LF still counts, while a file ending in LF gets no extra empty line:
  // "A\r\nB" and "A\r\nB\r\n" both give two lines.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool AllDigits(std::string_view text) {
  // Without this an empty field would pass as a number, as the loop would find nothing to object
  // to.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsHourMinute(std::string_view text) {
  // The order matters: the length test keeps the later positions inside the text, and the digit
  // tests run before std::stoi, which throws on text without a number. "23:59" passes; "24:00" and
  // "9:05" do not.
  return text.size() == 5 && AllDigits(text.substr(0, 2)) && text[2] == ':' &&
         AllDigits(text.substr(3, 2)) && std::stoi(std::string(text.substr(0, 2))) < 24 &&
         std::stoi(std::string(text.substr(3, 2))) < 60;
}

bool IsFlag(std::string_view two) { return two == "-1" || two == " 0"; }

int Int16At(const std::string& data, std::size_t offset) {
  // Low byte first, and signed: bytes 02 01 give 258, FF FF give -1. The casts to unsigned come
  // before the shift and OR because a negative char would otherwise spread its sign over the upper
  // bits. The caller must make sure that offset + 1 is inside the data.
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(data[offset]) |
                                   (static_cast<std::uint8_t>(data[offset + 1]) << 8));
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Columns a display line takes on the caller's screen, escape sequences not counted; -1 when
// an escape sequence is cut off or malformed.
int VisibleWidth(std::string_view line) {
  int width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\x1b') {
      ++width;
      continue;
    }
    // An escape must be ESC, "[", then digits and semicolons, then one closing character from "@"
    // to "~". "\x1b[1;31mHi" therefore has width 2.
    if (i + 1 >= line.size() || line[i + 1] != '[') return -1;
    std::size_t j = i + 2;
    while (j < line.size() && ((line[j] >= '0' && line[j] <= '9') || line[j] == ';')) ++j;
    if (j >= line.size() || line[j] < '@' || line[j] > '~') return -1;
    // Leaves i on the closing character; the loop's own step then moves past it.
    i = j;
  }
  return width;
}

// The magnitude of an 8-byte Microsoft Binary Format real; negative when the sign bit is set.
double MbfValue(const std::string& data, std::size_t offset) {
  auto byte = [&](int i) { return static_cast<std::uint8_t>(data[offset + i]); };
  // An exponent byte of 0 means the value zero, whatever the other bytes hold.
  if (byte(7) == 0) return 0;
  std::uint64_t mantissa = 0;
  // Byte 6 is the most significant of the seven mantissa bytes, so the loop runs downwards.
  for (int i = 6; i >= 0; --i) mantissa = (mantissa << 8) | byte(i);
  bool negative = (mantissa >> 55) & 1;
  // The top mantissa bit holds the sign in the file. The leading 1 of the number is not stored, so
  // it is put back in that place once the sign has been read.
  mantissa = (mantissa & ((std::uint64_t{1} << 55) - 1)) | (std::uint64_t{1} << 55);
  // The exponent is biased by 129, and 55 more takes the mantissa back to the range from 1 up to
  // 2. Exponent 132 with byte 6 at 0x20 and the rest zero gives 1.25 * 2^3 = 10.
  double value = std::ldexp(static_cast<double>(mantissa), byte(7) - 129 - 55);
  return negative ? -value : value;
}

TEST(DemoConfig, HasTwentyTwoCrLfLinesThatNameTheBoardFiles) {
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(ReadWholeFile(BoardFile("VORN.CNF")), lines));
  ASSERT_EQ(lines.size(), 22u);
  for (int n : {8, 10, 12, 13, 14, 15, 16, 18}) {
    EXPECT_TRUE(lines[n - 1] == "Y" || lines[n - 1] == "N") << "line " << n;
  }
  for (int n : {9, 11, 17, 19}) EXPECT_TRUE(AllDigits(lines[n - 1])) << "line " << n;
  int chances = std::stoi(lines[8]);
  EXPECT_GE(chances, 1);
  EXPECT_LE(chances, 10);
  EXPECT_TRUE(ExistsOnBoard(lines[5])) << "player file " << lines[5];
  EXPECT_TRUE(ExistsOnBoard(lines[20])) << "question file " << lines[20];
  EXPECT_TRUE(ExistsOnBoard(lines[21])) << "new-question file " << lines[21];
  std::filesystem::path bulletin = ResolveOnBoard(lines[6]);
  // The bulletin file itself may be absent; its folder has to be there.
  EXPECT_TRUE(std::filesystem::is_directory(bulletin.parent_path())) << lines[6];
  for (int n : {1, 21, 22}) {  // VORNCFG's upper text: at most 40 characters, no lower case
    const std::string& line = lines[n - 1];
    EXPECT_LE(line.size(), 40u) << "line " << n;
    EXPECT_EQ(line.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << n;
  }
}

TEST(DemoQuestions, HeaderCountsTheQuestionsAndEveryOneFitsItsFields) {
  std::string data = ReadWholeFile(BoardFile("QUESTION.DAT"));
  ASSERT_EQ(data.size() % sizeof(QuestionRecord), 0u);
  std::size_t records = data.size() / sizeof(QuestionRecord);
  ASSERT_GE(records, 51u);  // the header and at least 50 questions
  auto record = [&](std::size_t i) {
    return RecordFromBytes<QuestionRecord>(std::span(
        reinterpret_cast<const std::uint8_t*>(data.data()) + i * sizeof(QuestionRecord),
        sizeof(QuestionRecord)));
  };
  // The header is record 0 here and holds the number of questions as text, not counting itself: 51
  // records need "50".
  EXPECT_EQ(record(0).QuestionText.Get(), std::to_string(records - 1));
  EXPECT_EQ(record(0).AnswerText.Get(), "0");
  for (std::size_t i = 1; i < records; ++i) {
    QuestionRecord q = record(i);
    // Failures name records counted from 1 with the header as the first, so the first question is
    // reported as record 2.
    SCOPED_TRACE("record " + std::to_string(i + 1));
    EXPECT_GE(q.QuestionText.bytes[0], 1);
    EXPECT_LE(q.QuestionText.bytes[0], 60);
    EXPECT_GE(q.AnswerText.bytes[0], 1);
    EXPECT_LE(q.AnswerText.bytes[0], 20);
    for (const std::string& text : {q.QuestionText.Get(), q.AnswerText.Get()}) {
      for (char c : text) {  // upper case, printable, and no comma to break the text conversion
        EXPECT_TRUE(c >= ' ' && c <= '~' && c != ',' && !(c >= 'a' && c <= 'z')) << text;
      }
    }
  }
}

TEST(DemoQuestions, WaitingContributionsHoldQuestionAnswerAndName) {
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(ReadWholeFile(BoardFile("NEW_QUES.DAT")), lines));
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    std::size_t first = line.find(',');
    // With no comma at all, first is npos and first + 1 wraps to 0; the search then fails again
    // and the assertion below catches both cases. For "WHO,ME,ANN" the commas are at 3 and 6, so
    // the question has 3 characters, the answer 2, and the name starts at 7.
    std::size_t second = line.find(',', first + 1);
    ASSERT_NE(second, std::string::npos) << line;
    EXPECT_GE(first, 1u) << line;
    EXPECT_LE(first, 60u) << line;
    EXPECT_GE(second - first - 1, 1u) << line;
    EXPECT_LE(second - first - 1, 20u) << line;
    EXPECT_LT(second + 1, line.size()) << "no contributor: " << line;
  }
}

TEST(DemoPcboardSys, DescribesALoggedOnRemoteCallerOfTheUsersFile) {
  std::string sys = ReadWholeFile(BoardFile("pcboard/PCBOARD.SYS"));
  ASSERT_EQ(sys.size(), kPcboardSys);
  // Compared as unsigned, so that a name starting with a character above 127 is not taken for a
  // negative value.
  EXPECT_GT(static_cast<unsigned char>(sys[84]), ' ') << "UserName";
  std::string recordText = sys.substr(23, 2);
  // The record number is binary, yet blanks or "-1" as text would also read as positive numbers
  // (8224 and 12589), so both are ruled out by their bytes.
  EXPECT_NE(recordText, "  ");
  EXPECT_NE(recordText, "-1");
  for (std::size_t at : {0u, 2u, 4u, 6u, 9u}) EXPECT_TRUE(IsFlag(sys.substr(at, 2))) << at;
  EXPECT_NE(sys[18], 'L') << "Connect of a remote caller";
  EXPECT_TRUE(IsHourMinute(sys.substr(56, 5)));

  std::string userName = Trimmed(sys.substr(84, 25));
  // The first-name field must equal the user name up to its first space, or the whole name when it
  // has none.
  EXPECT_EQ(Trimmed(sys.substr(25, 15)), userName.substr(0, userName.find(' ')));
  int recordNo = Int16At(sys, 23);
  ASSERT_GE(recordNo, 1);
  std::string users = ReadWholeFile(BoardFile("pcboard/USERS"));
  // The file must reach the end of the caller's record, not just its start, before the name is cut
  // out below.
  ASSERT_GE(users.size(), static_cast<std::size_t>(recordNo) * kUsersRecord);
  EXPECT_EQ(Trimmed(users.substr((recordNo - 1) * kUsersRecord, 25)), userName);

  // Time left stays above 0 at every minute of the day, so a demo visit is never cut short.
  int logon = Int16At(sys, 52);
  int allowed = Int16At(sys, 61) + Int16At(sys, 54) + Int16At(sys, 76) + Int16At(sys, 78);
  for (int now = 0; now < 1440; ++now) {
    // A time before the logon belongs to the next day: logon 1430 and now 5 give 15 minutes. The
    // longest stay tried is 1439 minutes, so the allowance must be at least 1440.
    int minutesOn = now - logon + (now < logon ? 1440 : 0);
    ASSERT_GT(allowed - minutesOn, 0) << "at minute " << now;
  }
}

TEST(DemoUsers, RecordsAreWholeWithTheFieldsTheDoorShows) {
  std::string users = ReadWholeFile(BoardFile("pcboard/USERS"));
  ASSERT_EQ(users.size() % kUsersRecord, 0u);
  ASSERT_GE(users.size() / kUsersRecord, 2u);  // the sysop (LOCAL visits) and the caller
  for (std::size_t i = 0; i < users.size() / kUsersRecord; ++i) {
    std::string r = users.substr(i * kUsersRecord, kUsersRecord);
    SCOPED_TRACE("record " + std::to_string(i + 1));
    EXPECT_GT(static_cast<unsigned char>(r[0]), ' ') << "name";
    EXPECT_TRUE(AllDigits(r.substr(87, 6))) << "DateLastOn";
    EXPECT_TRUE(IsHourMinute(r.substr(93, 5))) << "TimeLastOn";
    EXPECT_TRUE(AllDigits(r.substr(185, 6))) << "ExpiryDate";
    for (std::size_t at : {208u, 216u}) {
      double bytes = MbfValue(r, at);
      EXPECT_GE(bytes, 0) << at;
      // The cast drops a fraction, so a count such as 1536.5 would differ from its whole part and
      // fail.
      EXPECT_EQ(bytes, static_cast<double>(static_cast<std::uint64_t>(bytes))) << at;
      EXPECT_LT(bytes, 1e12) << at;
    }
  }
}

// PCBoard's users index for vornutil's "Verify users file": every user of USERS in the file of
// the name's initial, with the number of the USERS record; one player of the ladder has left
// the board and is in none of them.
TEST(DemoUsersIndex, IndexesTheUsersFileAndMissesOnePlayer) {
  constexpr std::size_t kIndexRecord = 27;
  std::string users = ReadWholeFile(BoardFile("pcboard/USERS"));
  std::map<std::string, int> indexed;  // name, times found
  for (const auto& entry : std::filesystem::directory_iterator(BoardFile("pcboard"))) {
    std::string file = entry.path().filename().string();
    if (!file.starts_with("pcbndx.")) continue;
    SCOPED_TRACE(file);
    // The prefix takes 7 characters, leaving one for the initial that the names are compared with
    // below.
    ASSERT_EQ(file.size(), 8u);
    std::string data = ReadWholeFile(entry.path().string());
    ASSERT_EQ(data.size() % kIndexRecord, 0u);
    ASSERT_GT(data.size(), 0u);
    std::string previous;
    for (std::size_t at = 0; at < data.size(); at += kIndexRecord) {
      std::string name = Trimmed(data.substr(at + 2, 25));
      EXPECT_EQ(name.front(), file.back()) << name;
      // Strictly rising order also rules out the same name twice in one file. The empty starting
      // value lets the first name pass.
      EXPECT_LT(previous, name);  // in name order
      previous = name;
      int record = Int16At(data, at);
      ASSERT_GE(record, 1) << name;
      ASSERT_LE(static_cast<std::size_t>(record) * kUsersRecord, users.size()) << name;
      EXPECT_EQ(Trimmed(users.substr((record - 1) * kUsersRecord, 25)), name);
      ++indexed[name];
    }
  }
  // Together with the name check on each entry, equal counts show that no user was left out of the
  // index.
  EXPECT_EQ(indexed.size(), users.size() / kUsersRecord);
  for (const auto& [name, times] : indexed) EXPECT_EQ(times, 1) << name;

  std::string players = ReadWholeFile(BoardFile("VORN.USR"));
  std::vector<std::string> missing;
  for (std::size_t at = 0; at + sizeof(PlayerRecord) <= players.size(); at += sizeof(PlayerRecord)) {
    auto p = RecordFromBytes<PlayerRecord>(std::span(
        reinterpret_cast<const std::uint8_t*>(players.data()) + at, sizeof(PlayerRecord)));
    if (indexed.count(p.FullName.Get()) == 0) missing.push_back(p.FullName.Get());
  }
  EXPECT_EQ(missing.size(), 1u);
}

TEST(DemoPcboardDat, HoldsEveryLineTheDoorReadsInItsPlace) {
  std::vector<std::string> lines = DatLines(ReadWholeFile(BoardFile("pcboard/PCBOARD.DAT")));
  ASSERT_GE(lines.size(), 119u);
  auto line = [&](int n) { return lines[n - 1]; };
  // A flag is on when its line starts with "-" or "Y"; an empty line counts as off.
  auto flag = [&](int n) { return !line(n).empty() && (line(n)[0] == '-' || line(n)[0] == 'Y'); };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // a line beginning with "#" is passed over uncounted and would shift every later line
    EXPECT_TRUE(lines[i].empty() || lines[i][0] != '#') << "line " << i + 1;
    EXPECT_LE(lines[i].size(), 255u) << "line " << i + 1;
  }
  ASSERT_GE(line(1).size(), 22u);
  EXPECT_EQ(line(1).substr(20, 2), "14");
  EXPECT_TRUE(flag(5)) << "LOCAL visits have graphics";
  std::string callerLog = line(30) + (flag(90) ? line(91) : "");
  for (const std::string& path : {line(29), callerLog, line(41)}) {
    EXPECT_LE(path.size(), 64u) << path;
    EXPECT_TRUE(ExistsOnBoard(path)) << path;
  }
  ASSERT_GE(line(52).size(), 4u);
  EXPECT_NE(std::string("E12").find(line(52)[3]), std::string::npos) << line(52);
  EXPECT_TRUE(AllDigits(line(89))) << "keyboard time-out";
  EXPECT_LE((line(111) + ";" + line(110)).size(), 8u) << "colour slot 0";
  EXPECT_FALSE(flag(112)) << "no event to shorten a demo visit";
  EXPECT_TRUE(IsHourMinute(line(113)));
}

TEST(DemoPcboardFiles, CallerLogLinesAndNodeRecordsHaveTheirWidths) {
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(ReadWholeFile(BoardFile("pcboard/CALLER1")), lines));
  ASSERT_FALSE(lines.empty());
  for (const std::string& l : lines) EXPECT_EQ(l.size(), kCallerLogLine) << l;

  std::string nodes = ReadWholeFile(BoardFile("pcboard/NODESTAT.DAT"));
  ASSERT_EQ(nodes.size() % kNodeRecord, 0u);
  int listed = 0;
  for (std::size_t at = 0; at < nodes.size(); at += kNodeRecord) {
    // The first byte of a node record must be one of these letters or a blank.
    EXPECT_NE(std::string(" ADEGLTU").find(nodes[at]), std::string::npos) << at;
    if (nodes[at + 2] != ' ') ++listed;
  }
  // Also fails on an empty file, which the size check above would let through.
  EXPECT_GE(listed, 2);
}

TEST(DemoPlayers, LadderIsStoredInOrderOfPositionAndPoints) {
  std::string data = ReadWholeFile(BoardFile("VORN.USR"));
  ASSERT_EQ(data.size() % sizeof(PlayerRecord), 0u);
  std::size_t count = data.size() / sizeof(PlayerRecord);
  ASSERT_GE(count, 4u);
  ASSERT_LE(count, 400u);
  // Starts at the largest value so that the first player passes with any score. Equal scores may
  // follow one another; a higher one may not.
  std::int32_t previousPoints = INT32_MAX;
  for (std::size_t i = 0; i < count; ++i) {
    auto p = RecordFromBytes<PlayerRecord>(std::span(
        reinterpret_cast<const std::uint8_t*>(data.data()) + i * sizeof(PlayerRecord),
        sizeof(PlayerRecord)));
    std::string full = p.FullName.Get();
    SCOPED_TRACE(full);
    EXPECT_EQ(p.Position.Get(), static_cast<int>(i + 1));
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(full.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    // For "ANN MARIE LEE" the last name is "LEE" and the first name "ANN". A name without a space
    // must be stored whole in both fields, since npos + 1 is 0 here and npos takes the full text
    // below.
    EXPECT_EQ(p.LastName.Get(), full.substr(full.rfind(' ') + 1));
    EXPECT_EQ(p.FirstName.Get(), full.substr(0, full.find(' ')));
    EXPECT_TRUE(p.LastOn.Empty() || AllDigits(p.LastOn.Get())) << p.LastOn.Get();
    EXPECT_TRUE(p.Sex == 'M' || p.Sex == 'F' || p.Sex == ' ');
    EXPECT_LE(p.Points.Get(), previousPoints);
    previousPoints = p.Points.Get();
  }
}

TEST(DemoDisplayFiles, FitTheCallersScreen) {
  struct Case {
    const char* name;
    std::size_t maxRows;
  };
  for (const Case& c : {Case{"bwd.dat", 20}, Case{"lkm.dat", 20}, Case{"vornp.hlp", 60},
                        Case{"vorn.hlp", 60}, Case{"TSLCHAT", 20}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitCrLf(ReadWholeFile(BoardFile(c.name)), lines));
    EXPECT_GE(lines.size(), 3u);
    EXPECT_LE(lines.size(), c.maxRows);
    for (const std::string& line : lines) {
      int width = VisibleWidth(line);
      EXPECT_GE(width, 0) << "broken escape: " << line;
      EXPECT_LE(width, 79) << line;  // column 80 would wrap on the caller's screen
    }
  }
}

TEST(DemoDisplayFiles, ColourTableGivesEightSlots) {
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(ReadWholeFile(BoardFile("Tslcolor")), lines));
  // Nine lines: the loop passes over the first one and checks the eight slots after it, so a
  // slot's number is also its index.
  ASSERT_EQ(lines.size(), 9u);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_FALSE(lines[i].empty()) << "slot " << i;
    EXPECT_LE(lines[i].size(), 8u) << "slot " << i;
    EXPECT_EQ(lines[i].find_first_not_of("0123456789;"), std::string::npos) << lines[i];
  }
}

}  // namespace
}  // namespace brimwold
