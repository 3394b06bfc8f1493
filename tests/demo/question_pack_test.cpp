// The starter pack of questions in demo/questions: every file is a question text file that
// vornutil's "Convert Question text file to Question file" loads, every question is one a caller
// can answer in the door, none is asked twice, and starter.txt is the categories taken in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/main_flow.h"
#include "game/records/question_record.h"
#include "platform/base/record_fields.h"
#include "platform/dos/text_file.h"
#include "tests/support/door_rig.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/util/utility_rig.h"
#include "tests/support/fake_clock.h"
#include "util/question_maintenance.h"
#include "util/upkeep_commands.h"

namespace brimwold {
namespace {

using testing::ReadWholeFile;

constexpr std::string_view kStarter = "starter.txt";

std::string PackDir() { return testing::SourcePath("demo/questions"); }
std::string BoardDir() { return testing::SourcePath("demo/board"); }

// The category files: every text file of the pack but the whole pack, by name.
std::vector<std::string> CategoryNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PackDir())) {
    std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".txt" && name != kStarter) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A pack file: its first line and the question lines behind it.
struct PackFile {
  std::string name;
  std::string header;
  std::vector<std::string> lines;
};

// The file's lines as the utility's text reader takes them: every line ended by CR LF (a lone LF
// ends no line for the reader), no CR or LF inside one, no Ctrl-Z to end the file early.
::testing::AssertionResult ReadPackFile(std::string_view name, PackFile& file) {
  file = PackFile{std::string(name), "", {}};
  std::string data = ReadWholeFile(PackDir() + "/" + std::string(name));
  if (data.empty()) return ::testing::AssertionFailure() << name << " is missing or empty";
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < data.size();) {
    std::size_t end = data.find("\r\n", start);
    if (end == std::string::npos) {
      return ::testing::AssertionFailure() << name << ": the last line lacks its CR LF";
    }
    std::string line = data.substr(start, end - start);
    if (line.find_first_of(std::string("\r\n\x1a", 3)) != std::string::npos) {
      return ::testing::AssertionFailure()
             << name << " line " << lines.size() + 1 << " holds a lone CR, LF or Ctrl-Z";
    }
    lines.push_back(line);
    start = end + 2;
  }
  file.header = lines.front();
  file.lines.assign(lines.begin() + 1, lines.end());
  return ::testing::AssertionSuccess();
}

std::vector<PackFile> Categories() {
  std::vector<PackFile> files;
  for (const std::string& name : CategoryNames()) {
    PackFile file;
    EXPECT_TRUE(ReadPackFile(name, file));
    files.push_back(file);
  }
  return files;
}

PackFile Starter() {
  PackFile file;
  EXPECT_TRUE(ReadPackFile(kStarter, file));
  return file;
}

std::string Where(const PackFile& file, std::size_t index) {
  return file.name + " line " + std::to_string(index + 2);
}

// Letters (in capitals) and digits, each run of them one word: "42.195" is 42 and 195.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words(1);
  for (char c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      words.back() += c;
    } else if (!words.back().empty()) {
      words.emplace_back();
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

// What makes two questions the same question: their letters and digits, whatever the blanks,
// the punctuation and the letter case between them.
std::string QuestionKey(std::string_view question) {
  std::string key;
  for (const std::string& word : Words(question)) key += word;
  return key;
}

// A text the caller reads or types: printable ASCII in capitals, no blank at either end and no
// two together (the mask shows a blank as a blank, and the caller cannot tell one from two).
::testing::AssertionResult CleanText(std::string_view text) {
  for (char c : text) {
    if (c < ' ' || c > '~') return ::testing::AssertionFailure() << "a control or non-ASCII byte";
    if (c >= 'a' && c <= 'z') return ::testing::AssertionFailure() << "lower case";
  }
  if (text.front() == ' ' || text.back() == ' ' || text.find("  ") != std::string_view::npos) {
    return ::testing::AssertionFailure() << "a blank at an end or two together";
  }
  return ::testing::AssertionSuccess();
}

TEST(QuestionPack, EveryFileCountsItsQuestionsOnItsFirstLine) {
  std::vector<PackFile> files = Categories();
  files.push_back(Starter());
  for (const PackFile& file : files) {
    EXPECT_EQ(file.header, std::to_string(file.lines.size()) + ",0") << file.name;
  }
}

TEST(QuestionPack, EveryQuestionAndAnswerFitsItsFieldAndHoldsNoComma) {
  for (const PackFile& file : Categories()) {
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
      const std::string& line = file.lines[i];
      SCOPED_TRACE(Where(file, i) + ": " + line);
      std::size_t comma = line.find(',');
      ASSERT_NE(comma, std::string::npos) << "no answer";
      EXPECT_EQ(line.find(',', comma + 1), std::string::npos) << "a comma in the answer";
      std::string question = line.substr(0, comma);
      std::string answer = line.substr(comma + 1);
      EXPECT_GE(question.size(), 1u);
      EXPECT_LE(question.size(), 60u);
      EXPECT_GE(answer.size(), 1u);
      EXPECT_LE(answer.size(), 20u);
      if (question.empty() || answer.empty()) continue;
      EXPECT_TRUE(CleanText(question)) << question;
      EXPECT_TRUE(CleanText(answer)) << answer;
    }
  }
}

// One answer to each question: no choice offered, and no answer the question gives away.
TEST(QuestionPack, EveryAnswerIsOneAnswerThatTheQuestionDoesNotGiveAway) {
  for (const PackFile& file : Categories()) {
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
      QuestionLine line = ParseQuestionLine(file.lines[i]);
      SCOPED_TRACE(Where(file, i) + ": " + file.lines[i]);
      std::vector<std::string> answer = Words(line.Answer);
      std::vector<std::string> question = Words(line.Question);
      ASSERT_FALSE(answer.empty()) << "no letter or digit to type";
      EXPECT_EQ(std::count(answer.begin(), answer.end(), "OR"), 0) << "a choice of answers";
      EXPECT_EQ(line.Answer.find('/'), std::string::npos) << "a choice of answers";
      EXPECT_TRUE(std::search(question.begin(), question.end(), answer.begin(), answer.end()) ==
                  question.end())
          << "the question holds its answer";
    }
  }
}

// No question twice in the pack, nor one of the demo board's: a board that began with the demo
// and adds the pack asks each question once.
TEST(QuestionPack, NoQuestionIsAskedTwiceNorOneTheDemoBoardAsks) {
  std::map<std::string, std::string> seen;  // the key and where it was first seen
  std::string pool = ReadWholeFile(BoardDir() + "/QUESTION.DAT");
  ASSERT_GE(pool.size(), 2 * sizeof(QuestionRecord));
  for (std::size_t at = sizeof(QuestionRecord); at + sizeof(QuestionRecord) <= pool.size();
       at += sizeof(QuestionRecord)) {
    auto record = RecordFromBytes<QuestionRecord>(std::span(
        reinterpret_cast<const std::uint8_t*>(pool.data()) + at, sizeof(QuestionRecord)));
    seen.emplace(QuestionKey(record.QuestionText.Get()),
                 "the demo board's QUESTION.DAT: " + record.QuestionText.Get());
  }
  // The demo's contributions waiting for the merge: QUESTION,ANSWER,NAME.
  TextReader waiting(ReadWholeFile(BoardDir() + "/NEW_QUES.DAT"));
  while (!waiting.AtEnd()) {
    std::string line = waiting.ReadLine();
    if (!line.empty()) seen.emplace(QuestionKey(ParseQuestionLine(line).Question), line);
  }
  std::size_t demo = seen.size();
  EXPECT_GE(demo, 60u);

  std::size_t asked = 0;
  for (const PackFile& file : Categories()) {
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
      std::string question = ParseQuestionLine(file.lines[i]).Question;
      auto [first, added] = seen.emplace(QuestionKey(question), Where(file, i) + ": " + question);
      EXPECT_TRUE(added) << Where(file, i) << ": " << question << "\n  asked before in "
                         << first->second;
      ++asked;
    }
  }
  EXPECT_EQ(seen.size(), demo + asked);
}

// The whole pack asks the categories in turn (one of each, in the order of their names, a
// category that has run out passed over), so callers meet a new subject every day and no
// question of a category is missing from the pack or added to it alone.
TEST(QuestionPack, TheStarterPackIsTheCategoriesTakenInTurn) {
  std::vector<PackFile> categories = Categories();
  EXPECT_GE(categories.size(), 6u);
  std::vector<std::string> inTurn;
  for (std::size_t turn = 0; inTurn.size() < 100000; ++turn) {
    std::size_t before = inTurn.size();
    for (const PackFile& category : categories) {
      if (turn < category.lines.size()) inTurn.push_back(category.lines[turn]);
    }
    if (inTurn.size() == before) break;
  }
  PackFile starter = Starter();
  EXPECT_GE(starter.lines.size(), 300u);
  EXPECT_EQ(starter.lines.size(), inTurn.size());
  auto [line, expected] = std::mismatch(starter.lines.begin(), starter.lines.end(),
                                        inTurn.begin(), inTurn.end());
  if (line != starter.lines.end() || expected != inTurn.end()) {
    ADD_FAILURE() << Where(starter, static_cast<std::size_t>(line - starter.lines.begin()))
                  << " is \"" << (line != starter.lines.end() ? *line : "") << "\", in turn comes \""
                  << (expected != inTurn.end() ? *expected : "") << "\" (run demo/make_questions.py)";
  }
}

// The sysop's list of the pack in the README: every file with its count.
TEST(QuestionPack, TheReadmeListsEveryFileWithItsCount) {
  std::vector<PackFile> files = Categories();
  files.push_back(Starter());
  std::string readme = ReadWholeFile(testing::SourcePath("README.md"));
  for (const PackFile& file : files) {
    std::size_t row = readme.find("\n| `" + file.name + "` |");
    ASSERT_NE(row, std::string::npos) << file.name << " is not in the README's table";
    std::string line = readme.substr(row + 1, readme.find('\n', row + 1) - row - 1);
    std::string count = "| " + std::to_string(file.lines.size()) + " |";
    EXPECT_TRUE(line.ends_with(count)) << line;
  }
}

// The question file vornutil builds from starter.txt copied as question.txt, through its
// "Convert Question text file to Question file" (the Enter of its pause and the recount's).
std::string ConvertedStarterPack() {
  testing::UtilityRig rig;
  rig.dir.Write("question.txt", ReadWholeFile(PackDir() + "/" + std::string(kStarter)));
  rig.OpenPullDown(UtilityShell::PullDown::Question);
  rig.keys.Type("\r\r");
  EXPECT_FALSE(rig.Run(ConvertQuestionTextFileToQuestionFile));
  EXPECT_EQ(rig.keys.Queued(), 0u);
  return rig.dir.Read("question.dat");
}

// The question file `vornutil from-text --file` builds from the installed starter.txt, in a
// folder whose question file held the demo's questions before.
std::string StarterPackLoadedByTheCommand() {
  testing::TempDir dir;
  dir.Write("QUESTION.DAT", ReadWholeFile(BoardDir() + "/QUESTION.DAT"));
  testing::ScopedCwd cwd(dir.Path());
  testing::FakeClock clock;
  std::ostringstream out, err;
  const std::string pack = PackDir() + "/" + std::string(kStarter);
  EXPECT_EQ(RunUpkeepCommand({"from-text", "--file", pack}, UpkeepRun{out, err, clock}), 0)
      << err.str();
  EXPECT_EQ(out.str(), "loaded " + std::to_string(Starter().lines.size()) + " questions from " +
                           pack + "; question.dat holds " +
                           std::to_string(Starter().lines.size()) + "\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_FALSE(dir.Exists("question.txt")) << "the pack is read where it is installed";
  return dir.Read("QUESTION.DAT");
}

QuestionRecord RecordAt(const std::string& file, std::size_t index) {
  return RecordFromBytes<QuestionRecord>(std::span(
      reinterpret_cast<const std::uint8_t*>(file.data()) + index * sizeof(QuestionRecord),
      sizeof(QuestionRecord)));
}

TEST(QuestionPack, LoadsIntoAQuestionFileOfEveryQuestionInItsOrder) {
  PackFile starter = Starter();
  std::string file = ConvertedStarterPack();
  ASSERT_EQ(file.size(), (starter.lines.size() + 1) * sizeof(QuestionRecord));
  EXPECT_EQ(RecordAt(file, 0).QuestionText.Get(), std::to_string(starter.lines.size()));
  EXPECT_EQ(RecordAt(file, 0).AnswerText.Get(), "0");
  for (std::size_t i = 0; i < starter.lines.size(); ++i) {
    QuestionRecord record = RecordAt(file, i + 1);
    EXPECT_EQ(record.QuestionText.Get() + "," + record.AnswerText.Get(), starter.lines[i])
        << "record " << i + 2;
  }
}

TEST(QuestionPack, TheUpkeepCommandLoadsItAsTheMenuItemDoes) {
  EXPECT_EQ(StarterPackLoadedByTheCommand(), ConvertedStarterPack());
}

// A caller's first visit to a board whose question file was loaded from the pack with the
// upkeep command (the same file as the menu item's, above): the first question of the pack is
// asked with its answer masked, and its answer typed in small letters wins.
TEST(QuestionPack, AVisitOnTheLoadedPackAsksItsFirstQuestion) {
  std::string questions = StarterPackLoadedByTheCommand();
  ASSERT_GE(questions.size(), 2 * sizeof(QuestionRecord));
  QuestionRecord first = RecordAt(questions, 1);
  std::string answer = first.AnswerText.Get();
  std::string mask;
  for (char c : answer) mask += (c >= 'A' && c <= 'Z') ? '*' : (c >= '0' && c <= '9') ? 'N' : c;
  std::string typed;
  for (char c : answer) typed += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;

  testing::TestBoard board = testing::RemoteCallerBoard();
  board.config = {"I", "Heronsgate BBS", "Marta", "Quill", "", "VORN.USR", "", "Y", "3", "Y", "0",
                  "N", "N", "N", "N", "N", "0", "N", "0", "", "QUESTION.DAT", "NEW_QUES.DAT"};
  testing::DoorRig rig(board);
  rig.dir.Write("QUESTION.DAT", questions);
  // ANSI yes, a key at the title, no help, play, challenge position 1, the rules' Enter; the
  // answer; then Enter at the congratulations, the standings, the question offer and the review.
  rig.line->Type("y\rx\r\r1\r\r" + typed + "\r\r\r\r\r\r");
  EXPECT_EQ(rig.Run([](DoorLayer& door) { RunVisit(door); }), 0);
  EXPECT_FALSE(rig.layer->VisitOver);

  std::string sent = rig.Sent();
  EXPECT_NE(sent.find(first.QuestionText.Get()), std::string::npos);
  EXPECT_NE(sent.find(mask + "   (Max " + std::to_string(mask.size()) + " )"), std::string::npos)
      << mask;
  EXPECT_NE(sent.find("You have answered the question correctly"), std::string::npos);
  std::string log = rig.File("vorn.log");
  EXPECT_NE(log.find(" Question asked : " + first.QuestionText.Get() + "\r\n"), std::string::npos);
  EXPECT_NE(log.find(" User answered correctly "), std::string::npos);
}

}  // namespace
}  // namespace brimwold
