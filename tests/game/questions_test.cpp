/*
 * Checks how the question pool, the stored pointer and the contribution file behave on disk, using
 * real files in a temporary folder. A visit has a fixed order: LoadQuestion reads the pointer and
 * the question it selects into a QuestionState, then an advance works from that state to move the
 * stored pointer. Since the pointer lives in a file, several states can hold the same number at
 * once, the case AdvanceQuestionOnce handles. Contributions are plain text lines and need no
 * state.
 */
#include "game/questions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dos/dos_error.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/game_records.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::QuestionOf;
using testing::RecordText;
using testing::ScopedCwd;
using testing::TempDir;


// Record 1 is a header with the count, so the first question is record 2; with three questions the
// valid pointers are 2 to 4. The count is not checked against the list, so callers must pass
// matching values.
std::string Pool(int count, const std::vector<std::string>& questions) {
  std::string bytes = RecordText(QuestionOf(std::to_string(count), "0"));
  for (const std::string& q : questions) bytes += RecordText(QuestionOf(q, "ANSWER " + q));
  return bytes;
}

// Member order matters: cwd needs the path of dir and is destroyed before it, and files reports
// into errorLines, which must outlive it.
struct QuestionFiles : ::testing::Test {
  TempDir dir;
  ScopedCwd cwd{dir.Path()};
  std::vector<std::string> errorLines;
  LayerFiles files{[this](std::string_view line) { errorLines.emplace_back(line); }};
  QuestionState state;
};

TEST_F(QuestionFiles, AFreshInstallationCreatesThePointerAtTheFirstQuestion) {
  dir.Write("QUESTION.DAT", Pool(3, {"Q ONE", "Q TWO", "Q THREE"}));
  EXPECT_EQ(LoadQuestion(state, files, "QUESTION.DAT").Status, QuestionStatus::PointerCreated);
  EXPECT_EQ(dir.Read("nextques.dat"), RecordText(QuestionOf("2", "0")));

  // Only this second call yields a question, and the lower-case name must find the same file.
  ASSERT_EQ(LoadQuestion(state, files, "question.dat").Status, QuestionStatus::Loaded);
  EXPECT_EQ(state.NextQuestionNumber, 2);
  EXPECT_EQ(state.QuestionCount, 3);
  EXPECT_EQ(state.Question.QuestionText.Get(), "Q ONE");
  EXPECT_EQ(state.Question.AnswerText.Get(), "ANSWER Q ONE");
  EXPECT_TRUE(errorLines.empty());
}

// Two nodes that asked the same question at once move the pointer on once, also from a pointer
// past the end that both turned back to the first question.
TEST_F(QuestionFiles, TwoTurnsOnTheSameQuestionMoveThePointerOnOnce) {
  dir.Write("QUESTION.DAT", Pool(3, {"Q ONE", "Q TWO", "Q THREE"}));
  for (const char* stored : {"3", "9"}) {
    SCOPED_TRACE(stored);
    dir.Write("nextques.dat", RecordText(QuestionOf(stored, "0")));
    // Each state plays one node; both load before either advances, so they hold the same number.
    QuestionState first, second;
    ASSERT_EQ(LoadQuestion(first, files, "QUESTION.DAT").Status, QuestionStatus::Loaded);
    ASSERT_EQ(LoadQuestion(second, files, "QUESTION.DAT").Status, QuestionStatus::Loaded);
    // Taken from the loaded number, not the stored one: 3 gives 4, but 9 was turned back to 2 and
    // gives 3.
    const std::string next = std::to_string(first.NextQuestionNumber + 1);
    ASSERT_FALSE(AdvanceQuestionOnce(first, files).Failed());
    EXPECT_EQ(dir.Read("nextques.dat"), RecordText(QuestionOf(next, "0")));
    ASSERT_FALSE(AdvanceQuestionOnce(second, files).Failed());
    EXPECT_EQ(dir.Read("nextques.dat"), RecordText(QuestionOf(next, "0")));
  }
  // A pointer file removed meanwhile is left for the next visit to make.
  ASSERT_EQ(LoadQuestion(state, files, "QUESTION.DAT").Status, QuestionStatus::Loaded);
  DosFile::Delete("nextques.dat");
  EXPECT_FALSE(AdvanceQuestionOnce(state, files).Failed());
  EXPECT_FALSE(dir.Exists("nextques.dat"));
  EXPECT_TRUE(errorLines.empty());
}

TEST_F(QuestionFiles, ThePointerRunsThroughThePoolAndStartsAgain) {
  dir.Write("QUESTION.DAT", Pool(3, {"Q ONE", "Q TWO", "Q THREE"}));
  dir.Write("nextques.dat", RecordText(QuestionOf("2", "0")));
  std::vector<std::string> asked;
  for (int visit = 0; visit < 5; ++visit) {
    ASSERT_EQ(LoadQuestion(state, files, "QUESTION.DAT").Status, QuestionStatus::Loaded);
    asked.push_back(state.Question.QuestionText.Get());
    ASSERT_FALSE(AdvanceQuestion(state).Failed());
  }
  // From 2, three visits leave 5 in the file, one past the last question; the fourth load turns
  // that back to 2, and the fifth visit asks 3 and leaves 4.
  EXPECT_EQ(asked, (std::vector<std::string>{"Q ONE", "Q TWO", "Q THREE", "Q ONE", "Q TWO"}));
  EXPECT_EQ(dir.Read("nextques.dat"), RecordText(QuestionOf("4", "0")));

  // Values left past the end (a shortened pool) or below the first question (40000 is negative
  // in 16 bits) restart at 2.
  for (std::string pointer : {"5", "9", "1", "0", "40000"}) {
    dir.Write("nextques.dat", RecordText(QuestionOf(pointer, "0")));
    ASSERT_EQ(LoadQuestion(state, files, "QUESTION.DAT").Status, QuestionStatus::Loaded);
    EXPECT_EQ(state.NextQuestionNumber, 2) << pointer;
    EXPECT_EQ(state.Question.QuestionText.Get(), "Q ONE") << pointer;
  }
}

TEST_F(QuestionFiles, AdvanceKeepsTheBytesOfThePointerRecord) {
  dir.Write("QUESTION.DAT", Pool(20, std::vector<std::string>(20, "Q")));
  QuestionRecord pointer = QuestionOf("12", "0");
  // Fills the unused tails: "12" and its length byte take bytes 0 to 2, and 3 + 58 = 61 reaches
  // the end of the question field, as 2 + 19 = 21 does for the answer. An advance that wrote a
  // fresh record would lose this filler.
  std::memset(pointer.QuestionText.bytes + 3, 'z', 58);
  std::memset(pointer.AnswerText.bytes + 2, 'y', 19);
  dir.Write("nextques.dat", RecordText(pointer));
  ASSERT_EQ(LoadQuestion(state, files, "QUESTION.DAT").Status, QuestionStatus::Loaded);
  ASSERT_FALSE(AdvanceQuestion(state).Failed());
  pointer.QuestionText.Set("13");
  EXPECT_EQ(dir.Read("nextques.dat"), RecordText(pointer));
}

TEST_F(QuestionFiles, AMissingPoolIsReportedAndABrokenOneFails) {
  dir.Write("nextques.dat", RecordText(QuestionOf("2", "0")));
  EXPECT_EQ(LoadQuestion(state, files, "QUESTION.DAT").Status,
            QuestionStatus::QuestionFileMissing);
  EXPECT_EQ(kQuestionFileMissingLines[0], "Question File not found");

  dir.Write("QUESTION.DAT", Pool(0, {}));  // a header without any question behind it
  // The pointer still says 2, but that record would begin at byte 82, exactly where the
  // header-only file ends.
  QuestionLoad load = LoadQuestion(state, files, "QUESTION.DAT");
  EXPECT_EQ(load.Status, QuestionStatus::Failed);
  EXPECT_EQ(load.Failure.DosError, 100);
  EXPECT_EQ(load.Failure.FileName, "QUESTION.DAT");

  dir.Write("nextques.dat", "2");  // a torn pointer record
  EXPECT_EQ(LoadQuestion(state, files, "QUESTION.DAT").Status, QuestionStatus::Failed);
}

// Commas separate the three fields, so each one inside a text becomes one blank; "RED, WHITE" ends
// up with two, its own and the replaced comma.
TEST(ContributionLine, CommasInsideBecomeBlanks) {
  struct Case {
    std::string question, answer, line;
  } cases[] = {
      {"WHO WROTE IT", "POE", "WHO WROTE IT,POE,JANE DOE"},
      {"RED, WHITE, AND", "BLUE,ISH", "RED  WHITE  AND,BLUE ISH,JANE DOE"},
      {",", ",,", " ,  ,JANE DOE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContributionLine(c.question, c.answer, "JANE DOE"), c.line);
  }
}

TEST_F(QuestionFiles, ContributionsAreAppendedAndTheFileCreatedWhenMissing) {
  ASSERT_FALSE(AppendContribution(files, "NEW_QUES.DAT", "A, B", "C", "JANE DOE").Failed());
  EXPECT_EQ(dir.Read("NEW_QUES.DAT"), "A  B,C,JANE DOE\r\n");

  dir.Write("NEW_QUES.DAT", "OLD,ONE,Sysop\r\n\x1a");  // an end-of-file mark is written over
  ASSERT_FALSE(AppendContribution(files, "new_ques.dat", "Q2", "A2", "BO").Failed());
  EXPECT_EQ(dir.Read("NEW_QUES.DAT"), "OLD,ONE,Sysop\r\nQ2,A2,BO\r\n");

  FileFailure f = AppendContribution(files, "NODIR\\NEW_QUES.DAT", "Q", "A", "BO");
  EXPECT_TRUE(f.Failed());
  EXPECT_EQ(f.FileName, "NODIR\\NEW_QUES.DAT");

  // A full disk: the line is not written in part.
  const std::string before = dir.Read("NEW_QUES.DAT");
  {
    // Five more bytes fit while the new line needs 37, so a partial write could happen and must
    // not remain.
    testing::FileSizeLimit full(before.size() + 5);
    ASSERT_TRUE(full.Active());
    f = AppendContribution(files, "NEW_QUES.DAT", "A QUESTION TOO LONG", "FOR THE DISK", "BO");
  }
  EXPECT_EQ(f.DosError, kRunErrorWrite);
  EXPECT_EQ(dir.Read("NEW_QUES.DAT"), before);
}

}  // namespace
}  // namespace brimwold
