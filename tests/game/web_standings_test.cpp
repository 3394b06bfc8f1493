// The ladder on the web: the page and the data as strict parsers read them (python3's XML and
// JSON parsers), set against the ladder and the ANSI ladder bulletin; the door writing both
// after a turn; and a reader beside the rewrites that never finds half a page.
#include "game/web_standings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "game/door_log.h"
#include "game/main_flow.h"
#include "game/standings.h"
#include "platform/base/text_utils.h"
#include "tests/support/door_rig.h"
#include "tests/support/game_board.h"
#include "tests/support/game_records.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"
#include "tests/support/web_ladder_reader.h"

namespace brimwold {
namespace {

using testing::Caller;
using testing::ChildProgram;
using testing::HavePython;
using testing::ProgramPath;
using testing::Pty;
using testing::ReadWebLadder;
using testing::TempDir;
using testing::WebLadderRead;
using testing::WebPageReader;

// A fixed time handed to the writer lets the tests spell out the expected text: "2026-12-22 10:05"
// on the page, and "2026-12-22T10:05:09" with its seconds in the data file.
const LocalTime kMade{2026, 12, 22, 10, 5, 9, 0};

// Starts from a cleared record, so the fields not named here are the same in each player the tests
// build.
PlayerRecord Player(std::string_view fullName, std::int32_t points, int challenged, int lost,
                    std::string_view lastOn, char sex = 'M') {
  return testing::PlayerBuilder(ClearedPlayer())
      .Named(fullName)
      .Points(points)
      .TimesChallenged(challenged)
      .TimesLost(lost)
      .LastOn(lastOn)
      .Sex(sex);
}

// The count is raised before it is used as the index, so the first record lands in entry 1 and the
// order given is the order of the ladder. The caller must pass no more than kMaxPlayers records.
Ladder LadderOf(const std::vector<PlayerRecord>& records) {
  Ladder ladder;
  for (const PlayerRecord& r : records) ladder.Entry(++ladder.PlayerCount) = r;
  return ladder;
}

// Empty parts in the middle are kept, which the rows need when points are hidden: "ANN LEE", tab,
// tab, "0" gives an empty points column. A separator at the very end adds no empty part, so a
// closing newline makes no extra line.
std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, at)) parts.push_back(part);
  return parts;
}

// The "row" facts of a page or data file, each split at its tabs.
std::vector<std::vector<std::string>> Rows(const std::string& facts) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Split(facts, '\n')) {
    // The word "row" stays in front as part 0, so in the tests part 1 is the position, 2 the name
    // and 3 the points, followed by the times challenged, the times lost and the last turn.
    if (line.rfind("row\t", 0) == 0) rows.push_back(Split(line, '\t'));
  }
  return rows;
}

// Returns what follows the first tab of the first line with that name. A fact that is there but
// empty gives "", while a missing one gives a text that says so and shows up in the failed
// comparison.
std::string Fact(const std::string& facts, const std::string& name) {
  for (const std::string& line : Split(facts, '\n')) {
    if (line.rfind(name + "\t", 0) == 0) return line.substr(name.size() + 1);
  }
  return "(no " + name + ")";
}

// The ladder bulletin as the BBS shows it: the BBS line, the title and the 28 names of the
// pyramid, each slot as it stands (ten underscores for an empty one).
struct BulletinView {
  std::string bbsLine;
  std::string title;
  std::vector<std::string> slots;
};

// Turns the bulletin back into plain lines and picks out the names by their place. It relies on
// the escape sequences being colour changes, which end in "m"; other kinds would swallow text up
// to the next "m".
BulletinView ReadAnsiBulletin(const std::string& ansi) {
  std::string plain;
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] == '\x1b') {
      // The index moves to the closing "m" and the loop's own step goes past it, so
      // "\x1b[1;33mANN" leaves "ANN". An unfinished sequence ends the text.
      i = ansi.find('m', i);
      if (i == std::string::npos) break;
      continue;
    }
    plain += ansi[i];
  }
  std::vector<std::string> lines;
  for (std::string line : Split(plain, '\n')) {
    // Only the CR goes; empty lines are kept because the rows are found by line number.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  BulletinView view;
  // The seventh row of names stands on line index 3 + 2 * 6 = 15, so 16 lines are needed. A
  // shorter text gives an empty view, which then fails the slot count instead of being read out of
  // bounds.
  if (lines.size() < 16) return view;
  view.bbsLine = TrimLeft(lines[0]);
  view.title = TrimLeft(lines[1]);
  for (int row = 1; row <= kPyramidRows; ++row) {
    std::istringstream names(lines[static_cast<std::size_t>(3 + 2 * (row - 1))]);
    for (std::string name; names >> name;) view.slots.push_back(name);
  }
  return view;
}

// Entry i of the page shows the player of slot i of the pyramid: the last word of the name, in
// ten columns at most.
void ExpectTheBulletinsLadder(const std::string& facts, const BulletinView& bulletin) {
  EXPECT_EQ(Fact(facts, "bbs") + " presents", bulletin.bbsLine);
  EXPECT_EQ(Fact(facts, "title"), bulletin.title);
  std::vector<std::vector<std::string>> rows = Rows(facts);
  // A failed ASSERT leaves this helper and not the test that called it; its purpose is to stop the
  // comparison from going on with a wrong number of slots.
  ASSERT_EQ(bulletin.slots.size(), 28u);
  for (std::size_t i = 0; i < bulletin.slots.size(); ++i) {
    std::string shown = "__________";
    // On a short ladder the slots past the last player must hold underscores. On a long one the
    // players from 29 on are not compared here, as the pyramid has no place for them.
    if (i < rows.size()) {
      EXPECT_EQ(rows[i][1], std::to_string(i + 1));
      // "JO VANDERBILTWORTH" becomes "VANDERBILTWORTH" and then "VANDERBILT".
      shown = DeriveLastName(rows[i][2]).substr(0, 10);
    }
    EXPECT_EQ(shown, bulletin.slots[i]) << "position " << i + 1;
  }
}

// Stops the reader: every one of its reads, at least `atLeast` of them, was a whole page.
void ExpectOnlyWholeReads(WebPageReader& reader, int atLeast) {
  std::string report;
  EXPECT_EQ(reader.Stop(report), 0) << report;
  int reads = 0;
  // The two counts start out different, so a report that could not be parsed does not pass as
  // equal numbers.
  int whole = -1;
  EXPECT_EQ(std::sscanf(report.c_str(), "ready\nreads %d whole %d", &reads, &whole), 2) << report;
  EXPECT_EQ(whole, reads);
  // Without a minimum, a reader that hardly ran would pass having proved nothing.
  EXPECT_GE(reads, atLeast) << "the reads should fall among the rewrites";
}

TEST(WebStandings, TheLastTurnIsADateOnlyWhereLastOnHoldsOne) {
  // Years 80 to 99 fall in the 1900s and 00 to 79 in the 2000s, so "790630" is 2079 and "800101"
  // is 1980. February 29 holds for 2000 and 2024 but not for 1999 or 2025. The sign and the space
  // in the last cases would slip through a parser that reads pairs of characters as plain numbers.
  const struct {
    const char* lastOn;
    const char* date;
  } cases[] = {
      {"261222", "2026-12-22"}, {"800101", "1980-01-01"}, {"991231", "1999-12-31"},
      {"000101", "2000-01-01"}, {"790630", "2079-06-30"}, {"000229", "2000-02-29"},
      {"240229", "2024-02-29"}, {"250229", ""},           {"990229", ""},
      {"261301", ""},           {"260001", ""},           {"260100", ""},
      {"260431", ""},           {"", ""},                 {"2612", ""},
      {"26122A", ""},           {"-61222", ""},           {"26 222", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LastTurnDate(c.lastOn), c.date) << c.lastOn;
}

// Gives each test an empty web folder and the paths of the two files in it. The order of the
// members matters: files is built from dir, so dir has to be declared first.
struct WebFiles : ::testing::Test {
  void SetUp() override {
    // A skip in SetUp also keeps the test's body from running, so the tests need no check of their
    // own.
    if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
    std::filesystem::create_directory(dir / "web");
  }
  std::string Page() const { return dir.Read("web/ladder.html"); }
  TempDir dir;
  WebStandingsFiles files = WebFilesIn(dir / "web");
};

TEST_F(WebFiles, HostileNamesAreTextInUtf8AndEveryPlayerIsShownInOrder) {
  // The names try markup, quotes, control characters and letters outside ASCII, one kind after
  // another. The points fall from entry to entry, but it is the order of the entries that the rows
  // must follow.
  Ladder ladder = LadderOf({
      Player("<SCRIPT>ALERT(1)</SCRIPT>", 9000, 4, 1, "261222", 'F'),
      Player("TOM & JERRY", 7500, 2, 2, "261221"),
      Player("\"QUOTED\" O'BRIEN", 2500, 0, 1, "800101"),
      Player("\x1b[2JWIPE\x07 OUT", 100, 1, 1, ""),
      Player("REN\x82 CAF\x90", 0, 0, 0, "261301"),  // a LastOn the sysop mistyped
  });
  WebStandingsSettings settings{"Caf\x82 & <Friends> BBS", true, true};
  ASSERT_FALSE(WriteWebStandings(ladder, settings, kMade, files).Failed());

  // The page and the data must yield the same facts. Control characters turn into "?", and the
  // bytes 0x82 and 0x90 into the UTF-8 for é and É. A blank LastOn reads "not yet", while
  // "261301", with its month 13, is no date and is shown as it stands.
  const std::string facts =
      "bbs\tCaf\xC3\xA9 & <Friends> BBS\n"
      "title\tLarkmere\n"
      "holder\t<SCRIPT>ALERT(1)</SCRIPT>\n"
      "made\t2026-12-22 10:05\n"
      "points\tyes\n"
      "row\t1\t<SCRIPT>ALERT(1)</SCRIPT>\t9000\t4\t1\t2026-12-22\n"
      "row\t2\tTOM & JERRY\t7500\t2\t2\t2026-12-21\n"
      "row\t3\t\"QUOTED\" O'BRIEN\t2500\t0\t1\t1980-01-01\n"
      "row\t4\t?[2JWIPE? OUT\t100\t1\t1\tnot yet\n"
      "row\t5\tREN\xC3\xA9 CAF\xC3\x89\t0\t0\t0\t261301\n";
  for (const char* kind : {"page", "json"}) {
    WebLadderRead read = ReadWebLadder(kind, kind == std::string("page") ? files.PagePath
                                                                         : files.DataPath);
    EXPECT_EQ(read.status, 0) << kind << ": " << read.error;
    EXPECT_EQ(read.facts, facts) << kind;
  }
  std::string page = Page();
  // The parser has already undone the escaping in the facts, so the raw text is searched here to
  // see that the name was written with entities.
  EXPECT_NE(page.find("<td>&lt;SCRIPT&gt;ALERT(1)&lt;/SCRIPT&gt;</td>"), std::string::npos);
  // Besides tags and control characters, the list rules out addresses and url(), so the page
  // refers to nothing outside itself.
  for (std::string_view never : {"<SCRIPT", "<script", "\x1b", "\x07", "http", "//", "url("}) {
    EXPECT_EQ(page.find(never), std::string::npos) << never;
  }
  std::string data = dir.Read("web/ladder.json");
  EXPECT_EQ(data.find("\x1b"), std::string::npos);
  EXPECT_NE(data.find("\"made\": \"2026-12-22T10:05:09\""), std::string::npos);
  // The data file keeps the two cases apart where a date is lacking: last_turn is null in both,
  // and last_on carries the stored text, empty or mistyped.
  EXPECT_NE(data.find("\"last_turn\": null, \"last_on\": \"\"}"), std::string::npos);
  EXPECT_NE(data.find("\"last_turn\": null, \"last_on\": \"261301\"}"), std::string::npos);
}

TEST_F(WebFiles, WithoutPointsNoneAreShownAndAnEmptyLadderHasNoTitleHolder) {
  Ladder ladder = LadderOf({Player("ANN LEE", 5000, 0, 0, "261222", 'F')});
  // The second setting switches the points off. The 5000 must then be gone from both files: an
  // empty column on the page and null, not 0, in the data.
  ASSERT_FALSE(WriteWebStandings(ladder, {"Night Owl", false, false}, kMade, files).Failed());
  const std::string facts =
      "bbs\tNight Owl\ntitle\tBrimwold\nholder\tANN LEE\nmade\t2026-12-22 10:05\n"
      "points\tno\nrow\t1\tANN LEE\t\t0\t0\t2026-12-22\n";
  EXPECT_EQ(ReadWebLadder("page", files.PagePath).facts, facts);
  EXPECT_EQ(ReadWebLadder("json", files.DataPath).facts, facts);
  EXPECT_NE(dir.Read("web/ladder.json").find("\"points\": null"), std::string::npos);

  // With nobody on the ladder the two files differ in one fact: the page has no points to show and
  // reads "no", while the data still reports the setting as "yes".
  ASSERT_FALSE(WriteWebStandings(Ladder(), {"", true, true}, kMade, files).Failed());
  WebLadderRead page = ReadWebLadder("page", files.PagePath);
  EXPECT_EQ(page.status, 0) << page.error;
  EXPECT_EQ(page.facts, "bbs\t\ntitle\tBrimwold\nholder\t\nmade\t2026-12-22 10:05\npoints\tno\n");
  EXPECT_NE(Page().find("No one is on the ladder yet."), std::string::npos);
  WebLadderRead data = ReadWebLadder("json", files.DataPath);
  EXPECT_EQ(data.status, 0) << data.error;
  EXPECT_EQ(data.facts, "bbs\t\ntitle\tBrimwold\nholder\t\nmade\t2026-12-22 10:05\npoints\tyes\n");
  EXPECT_NE(dir.Read("web/ladder.json").find("\"title_holder\": null"), std::string::npos);
}

TEST_F(WebFiles, ThePageIsTheLadderOfTheAnsiBulletinAndHoldsThePlayersBelowThePyramidToo) {
  std::vector<PlayerRecord> players;
  // There are 31 players, three more than the pyramid's 28 slots. Most names end in their own
  // number, so a player in the wrong slot is noticed.
  for (int i = 1; i <= 31; ++i) {
    std::string name = "PLAYER NUMBER" + std::to_string(i);
    if (i == 3) name = "JO VANDERBILTWORTH";  // cut to ten in the pyramid
    // The day is 10 + i % 18, which stays between 10 and 27: two digits and a real day in
    // December. The points fall by one from player to player, which ties each row to its place.
    players.push_back(Player(name, 10000 - i, i % 4, i % 3, "2612" + std::to_string(10 + i % 18)));
  }
  players[0].Sex = 'F';
  Ladder ladder = LadderOf(players);
  for (bool zell : {true, false}) {
    WebStandingsSettings settings{"Heronsgate BBS", true, zell};
    ASSERT_FALSE(WriteWebStandings(ladder, settings, kMade, files).Failed());
    // The callback gives each slot a colour from 0 to 7, slot 9 for instance "\x1b[1;31m", so the
    // names come wrapped in sequences that ReadAnsiBulletin has to strip.
    std::string ansi =
        AnsiLadderBulletin(ladder, settings.BbsName, zell, [](int slot) {
          return "\x1b[1;3" + std::to_string(slot % 8) + "m";
        });
    WebLadderRead page = ReadWebLadder("page", files.PagePath);
    ASSERT_EQ(page.status, 0) << page.error;
    EXPECT_EQ(Fact(page.facts, "title"), zell ? "Larkmere" : "Brimwold");
    ExpectTheBulletinsLadder(page.facts, ReadAnsiBulletin(ansi));
    std::vector<std::vector<std::string>> rows = Rows(page.facts);
    ASSERT_EQ(rows.size(), 31u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i][2], players[i].FullName.Get());
      // Row i is player i + 1, whose points are 10000 - (i + 1): 9999 for the first row and 9969
      // for the last.
      EXPECT_EQ(rows[i][3], std::to_string(10000 - static_cast<int>(i) - 1));
    }
    // The page has been checked by now, so equal facts settle the data file too.
    EXPECT_EQ(ReadWebLadder("json", files.DataPath).facts, page.facts);
  }
}

TEST_F(WebFiles, AFolderThatIsMissingOrMayNotBeWrittenIsAFailureNamingTheFileAndLeavesTheOldPage) {
  Ladder ladder = LadderOf({Player("ANN LEE", 0, 0, 0, "")});
  WebStandingsFiles missing = WebFilesIn(dir / "no such folder");
  FileFailure f = WriteWebStandings(ladder, {}, kMade, missing);
  // 3 is the DOS error for a path not found. The failure names the page and not the data file,
  // since the page is the first of the two to be written.
  EXPECT_EQ(f.DosError, 3);
  EXPECT_EQ(f.FileName, missing.PagePath);
  EXPECT_EQ(WebFailureText(f),
            "Web ladder not written (dir not found): " + dir / "no such folder/ladder.html");

  dir.Write("web/ladder.html", "the old page");
  // The folder can be read and entered but takes no new files. Its parent is opened with 0755 so
  // that another user can get as far as this folder.
  ASSERT_EQ(::chmod((dir / "web").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  // The write runs without privileges because root is not held back by the mode bits, and the test
  // would then see no failure. Of the result just the error number comes back.
  int error = testing::RunUnprivileged(
      [&] { return WriteWebStandings(ladder, {}, kMade, files).DosError; });
  ::chmod((dir / "web").c_str(), 0755);
  EXPECT_EQ(error, 5);
  EXPECT_EQ(Page(), "the old page");
  EXPECT_FALSE(dir.Exists("web/ladder.json"));
  // The old page is the one entry left: neither a data file nor a half-made temporary file
  // remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "web"),
                          std::filesystem::directory_iterator()),
            1);
}

// A page of 400 players and one of 3 in turn: a reader finding a file of one size with the
// other's end, or a file cut short, would see a page that does not parse.
TEST_F(WebFiles, AReaderBesideTheRewritesOnlyEverReadsAWholePage) {
  std::vector<PlayerRecord> many;
  for (int i = 1; i <= kMaxPlayers; ++i) {
    many.push_back(Player("CALLER NUMBER" + std::to_string(i), 500000 - i, i % 7, i % 5, "261222"));
  }
  Ladder big = LadderOf(many);
  Ladder small = LadderOf({Player("ANN LEE", 10, 0, 0, ""), Player("BO DIAZ", 5, 1, 1, "261222"),
                           Player("CY YOUNG", 0, 1, 0, "800101")});
  // The first page is written before the reader starts, so it has a page to read from its first
  // attempt.
  ASSERT_FALSE(WriteWebStandings(small, {"Heronsgate BBS", true, false}, kMade, files).Failed());
  WebPageReader reader(files.PagePath, dir.Path());
  for (int i = 0; i < 300; ++i) {
    // Even rounds write the big page and odd ones the small, so the size changes with each of the
    // 300 rewrites after the first.
    FileFailure f = WriteWebStandings(i % 2 == 0 ? big : small, {"Heronsgate BBS", true, false},
                                      kMade, files);
    ASSERT_FALSE(f.Failed()) << WebFailureText(f);
  }
  ExpectOnlyWholeReads(reader, 20);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "web"),
                          std::filesystem::directory_iterator()),
            2) << "no temporary file is left";
}

// --- the door ---------------------------------------------------------------------------------

// JOHN SMITH on "Demo Board" with the sysop ANNA QUILL and points in effect, taking the top from
// the sysop: ANSI yes, a key, no help, position 1, the rules, the answer, then Enter to the end.
struct WebVisit {
  // Runs a whole visit inside this process, so that a test finds it finished and looks at the
  // results. The environment is taken by value because its entries are edited here.
  explicit WebVisit(std::vector<std::string> environment) {
    testing::GameBoard game(testing::RemoteCallerBoard());
    game.Setting(2) = "Demo Board";
    game.Setting(7) = "blt1";
    game.files["QUESTION.DAT"] =
        testing::QuestionFileBytes({{"WHAT IS THE CAPITAL OF FRANCE", "Paris"}});
    rig = std::make_unique<testing::DoorRig>(game.pcboard);
    for (const auto& [name, bytes] : game.files) rig->dir.Write(name, bytes);
    for (std::string& entry : environment) {
      // The rig makes its own folder, whose path a test cannot know beforehand, so "{dir}" stands
      // for it: "{dir}/no/such/folder" becomes a path below the rig's folder.
      std::size_t at = entry.find("{dir}");
      if (at != std::string::npos) entry.replace(at, 5, rig->dir.Path());
    }
    rig->environment = environment;
    // The keys are all typed ahead, before the door runs. Their order has to match the prompts
    // exactly; a new prompt in the visit would shift the later keys to the wrong questions.
    rig->line->Type("y\rx\r\r1\r\rparis\r\r\r\r\r\r");
    code = rig->Run([](DoorLayer& door) { RunVisit(door); });
  }
  std::unique_ptr<testing::DoorRig> rig;
  // Starts at -1 so that a visit that did not run is not taken for one that ended with 0.
  int code = -1;
};

TEST(WebVisit, AfterTheTurnTheDoorWritesTheSavedLadderAsTheBulletinShowsIt) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  TempDir web;
  WebVisit visit({"BRIMWOLD_WEB=" + web.Path()});
  ASSERT_EQ(visit.code, 0);
  ASSERT_FALSE(visit.rig->layer->VisitOver);
  for (const char* kind : {"page", "json"}) {
    WebLadderRead read = ReadWebLadder(kind, web / (kind == std::string("page") ? "ladder.html"
                                                                                : "ladder.json"));
    ASSERT_EQ(read.status, 0) << read.error;
    EXPECT_EQ(Fact(read.facts, "holder"), "JOHN SMITH");
    EXPECT_EQ(Fact(read.facts, "points"), "yes");
    // The comparison stops after "10:", its 14th character, so the minute at which the door wrote
    // the file does not matter.
    EXPECT_EQ(Fact(read.facts, "made").substr(0, 14), "2026-12-22 10:");
    std::vector<std::vector<std::string>> rows = Rows(read.facts);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"row", "1", "JOHN SMITH", "2500", "0", "0",
                                                 "2026-12-22"}));
    // The sysop was challenged once and lost once. Her last turn is still the old date, because
    // being challenged is not a turn of her own.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"row", "2", "ANNA QUILL", "2500", "1", "1",
                                                 "1980-01-01"}));
    ExpectTheBulletinsLadder(read.facts, ReadAnsiBulletin(visit.rig->File("BLT1G")));
  }
  EXPECT_TRUE(visit.rig->errorLines.empty());
}

TEST(WebVisit, WithoutTheVariableNothingIsWrittenAndAFolderThatFailsKeepsTheVisitAndTheTurn) {
  // The visit without the variable also serves as the measure: the failing visit must leave the
  // same player file and the same bulletin, byte for byte.
  WebVisit unset({});
  ASSERT_EQ(unset.code, 0);
  EXPECT_FALSE(unset.rig->dir.Exists("ladder.html"));
  EXPECT_FALSE(unset.rig->dir.Exists("ladder.json"));

  WebVisit failing({"BRIMWOLD_WEB={dir}/no/such/folder"});
  EXPECT_EQ(failing.code, 0);
  // A web folder that fails is not a fatal error, so the file for those must not appear; the
  // caller still gets the goodbye text.
  EXPECT_FALSE(failing.rig->dir.Exists("$door.err"));
  EXPECT_EQ(failing.rig->File("VORN.USR"), unset.rig->File("VORN.USR"));
  EXPECT_EQ(failing.rig->File("BLT1G"), unset.rig->File("BLT1G"));
  EXPECT_NE(failing.rig->Sent().find("Thank you for playing"), std::string::npos);
  std::string text = "Web ladder not written (dir not found): " + failing.rig->dir.Path() +
                     "/no/such/folder/ladder.html";
  // Comparing the whole list shows that the failure was reported once and that nothing else was.
  EXPECT_EQ(failing.rig->errorLines, std::vector<std::string>{text});
  // The door log's line is cut at 80 characters like every other.
  EXPECT_NE(failing.rig->File("vorn.log").find(DoorLogLine(kMade, " " + text).substr(14)),
            std::string::npos)
      << failing.rig->File("vorn.log");
}

// The real door for one caller after another, each enrolled and challenging the player just
// above; a reader reads the page all the while.
TEST(WebDoorProgram, VisitsInARowRewriteThePageWhileAReaderNeverSeesHalfOfIt) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  constexpr int kVisits = 5;
  testing::GameBoard game(testing::RemoteCallerLoggedOnNow());
  game.Setting(2) = "Heronsgate BBS";
  game.Setting(7) = "blt1";
  // The same question is stored once per visit, so "paris" is right for whichever of them a caller
  // gets.
  std::vector<std::pair<std::string, std::string>> questions(
      kVisits, {"WHAT IS THE CAPITAL OF FRANCE", "PARIS"});
  game.files["QUESTION.DAT"] = testing::QuestionFileBytes(questions);
  TempDir dir;
  game.Write(dir);
  std::filesystem::create_directory(dir / "web");
  // The reader is started before there is a page, so it also covers the moment when the first
  // visit creates the file.
  WebPageReader reader(dir / "web/ladder.html", dir.Path());
  for (int visit = 1; visit <= kVisits; ++visit) {
    std::string name = "Caller Number" + std::to_string(visit);
    // The drop file is rewritten before each door starts. A new name makes the caller a new
    // player, who is enrolled at the bottom and has not yet played today. On this route the
    // graphics question does not come up.
    dir.Write("door32.sys", "0\r\n0\r\n0\r\nHeronsgate BBS\r\n2\r\n" + name + "\r\nCaller\r\n10\r\n"
                            "120\r\n1\r\n1\r\n");
    Pty line;
    line.CloseSlave();
    ChildProgram door({ProgramPath("vorndoor"), "DOOR.CNF", "door32.sys"}, dir.Path(),
                      {"TSLCOM1=" + line.SlaveName(), "BRIMWOLD_WEB=" + dir / "web"}, -1, -1);
    Caller caller(line);
    // The caller is enrolled below the `visit` players there are and challenges the one above.
    EXPECT_TRUE(caller.Answer("Press any key to continue", "x"));
    EXPECT_TRUE(caller.Answer("(y or N) ", "\r"));
    EXPECT_TRUE(caller.Answer("Do you wish to play", "y\r"));
    // Visit 1 finds the sysop alone and challenges position 1. By visit 5 there are five players,
    // the caller enters as number 6 and challenges number 5.
    EXPECT_TRUE(caller.Answer("Enter the number that you wish to challenge",
                              std::to_string(visit) + "\r"));
    EXPECT_TRUE(caller.Answer("Press (Enter) to continue:", "\r"));
    EXPECT_TRUE(caller.Answer("guess?", "paris\r"));
    EXPECT_TRUE(caller.Answer("Press (Enter) to continue:", "\r"));
    EXPECT_TRUE(caller.Answer("Press (Enter) to continue:", "\r"));
    EXPECT_TRUE(caller.Answer("Would you like to enter a question?", "n\r"));
    EXPECT_TRUE(caller.Answer("Point Standings", "n\r"));
    // The door must have ended before the next round rewrites door32.sys, so the visits do not
    // overlap and one writer at a time touches the page.
    ASSERT_EQ(door.Wait(15000), 0) << line.Output() << dir.Read("$door.err");
  }
  ExpectOnlyWholeReads(reader, 100);

  WebLadderRead page = ReadWebLadder("page", dir / "web/ladder.html");
  ASSERT_EQ(page.status, 0) << page.error;
  std::vector<std::vector<std::string>> rows = Rows(page.facts);
  std::string players = dir.Read("VORN.USR");
  ASSERT_EQ(rows.size(), players.size() / sizeof(PlayerRecord));
  // Five callers and the sysop make six. The line before ties the rows to the player file, and
  // this one makes sure that nobody was lost from both.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kVisits + 1));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    PlayerRecord saved;
    // The bytes are copied into a record of its own, since the string's buffer need not be aligned
    // for one.
    std::memcpy(&saved, players.data() + i * sizeof saved, sizeof saved);
    EXPECT_EQ(rows[i][2], saved.FullName.Get());
    EXPECT_EQ(rows[i][3], std::to_string(saved.Points.Get()));
  }
  // With six players, slots 7 to 28 of the bulletin must be empty.
  ExpectTheBulletinsLadder(page.facts, ReadAnsiBulletin(dir.Read("BLT1G")));
  EXPECT_EQ(ReadWebLadder("json", dir / "web/ladder.json").facts, page.facts);
}

}  // namespace
}  // namespace brimwold
