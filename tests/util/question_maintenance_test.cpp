/*
 * Runs each question-file operation (recount, merge, conversion to text and back, printing,
 * editing) against files in a scratch folder and a scripted keyboard. A test writes the input
 * files, queues the keys, runs the operation, then compares the files' bytes, the screens shown at
 * the waits and the printout. Expected files are built by Pool from 82-byte records and read back
 * by Texts, so both must agree on the record layout. QuestionRig opens the pull-down first and
 * checks that an operation closes its own windows and uses up every key, so the queued keys must
 * match its pauses exactly. Merge, text import and an edit that saved something end in a recount,
 * which needs one more key.
 */
#include "util/question_maintenance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/file_lock.h"
#include "tests/util/utility_rig.h"

namespace brimwold {
namespace {

using namespace pc_colour;
using testing::UtilityRig;

// Expected values for the attribute checks on screen cells: plain text in the message windows is
// white on blue, frames and highlighted text yellow on blue.
constexpr std::uint8_t kWhiteOnBlue = ColourAttribute(kWhite, kBlue);
constexpr std::uint8_t kYellowOnBlue = ColourAttribute(kYellow, kBlue);

// One 82-byte question record; `fill` is what lies behind the texts, to show it is carried.
std::string Record(std::string_view question, std::string_view answer, char fill = 0) {
  // Layout: byte 0 is the question's length, bytes 1-60 its text, byte 61 the answer's length,
  // bytes 62-81 its text. The helper cuts nothing, so callers must keep to 60 and 20 characters: a
  // longer text would run over the next field or make the record longer than 82 bytes.
  std::string record(82, fill);
  record[0] = static_cast<char>(question.size());
  record.replace(1, question.size(), question);
  record[61] = static_cast<char>(answer.size());
  record.replace(62, answer.size(), answer);
  return record;
}

// A question as the tests write it down; Pool turns it into a record, with the lengths taken from
// the strings.
struct Question {
  std::string question;
  std::string answer;
};

// The first record is the header: its question text holds the count as digits and its answer is
// "0". The count is passed as text and not taken from the list, so that a test can make it wrong,
// negative or no number at all.
std::string Pool(std::string_view header, const std::vector<Question>& questions, char fill = 0) {
  std::string file = Record(header, "0", fill);
  for (const Question& q : questions) file += Record(q.question, q.answer, fill);
  return file;
}

// The records' texts, header first, as "QUESTION|ANSWER".
std::vector<std::string> Texts(const std::string& file) {
  // Only whole records are listed, so a torn tail shorter than 82 bytes adds no entry and an empty
  // file gives an empty list. The lengths are read as unsigned, since a plain char could turn a
  // byte above 127 into a negative length.
  std::vector<std::string> texts;
  for (std::size_t at = 0; at + 82 <= file.size(); at += 82) {
    auto length = [&](std::size_t i) { return static_cast<unsigned char>(file[at + i]); };
    texts.push_back(file.substr(at + 1, length(0)) + "|" + file.substr(at + 62, length(61)));
  }
  return texts;
}

// Every file of the rig's folder and its bytes.
std::map<std::string, std::string> Folder(const UtilityRig& rig) {
  // Comparing this map as a whole also catches a file that was created, removed or renamed by
  // mistake, which reading single files would miss.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(rig.dir.Path())) {
    std::string name = entry.path().filename().string();
    files[name] = rig.dir.Read(name);
  }
  return files;
}

// Columns count from 1 as on the screen, hence the step back for substr.
std::string At(const LocalScreen& screen, int column, int row, int count) {
  return screen.RowText(row).substr(column - 1, count);
}

// Looks for the text anywhere on the screen, for checks where the position does not matter.
bool Shows(const LocalScreen& screen, std::string_view text) {
  return UtilityRig::ScreenText(screen).find(text) != std::string::npos;
}

// The rig with the question pull-down open and the sysop's keys.
struct QuestionRig : UtilityRig {
  // The pull-down is opened before the keys are queued, because the operations are meant to run
  // above it. The parameter hides the member of the same name, so the member needs this->.
  explicit QuestionRig(std::string_view keys = "") {
    OpenPullDown(UtilityShell::PullDown::Question);
    this->keys.Type(keys);
  }
  // Run hands back the run-time error that stopped the operation, if there was one. The window
  // count must be back at the pull-down's own depth, and a key left over means that an expected
  // pause did not come.
  void RunExpectingNoStop(const Operation& operation) {
    EXPECT_FALSE(Run(operation));
    EXPECT_EQ(utility.Windows().OpenCount(), PullDownDepth());
    EXPECT_EQ(keys.Queued(), 0u);
  }
};

// The limits are those of the record's fields: 70 letters are cut to 60 and 30 to 20. Blanks
// around a text are kept, and a missing comma gives an empty answer.
TEST(QuestionLines, QuestionBeforeTheFirstCommaAnswerUpToTheNext) {
  struct Case {
    std::string line;
    std::string question;
    std::string answer;
  };
  const Case cases[] = {
      {"WHAT IS 2+2,FOUR,Marta Quill", "WHAT IS 2+2", "FOUR"},
      {"who,me", "who", "me"},
      {"NO ANSWER", "NO ANSWER", ""},
      {"NOTHING AFTER,", "NOTHING AFTER", ""},
      {",ANSWER ONLY", "", "ANSWER ONLY"},
      {"", "", ""},
      {"A, B ,C,D", "A", " B "},  // a comma inside a question does not survive
      {std::string(70, 'Q') + "," + std::string(30, 'A'), std::string(60, 'Q'),
       std::string(20, 'A')},
  };
  for (const Case& c : cases) {
    QuestionLine parsed = ParseQuestionLine(c.line);
    EXPECT_EQ(parsed.Question, c.question) << c.line;
    EXPECT_EQ(parsed.Answer, c.answer) << c.line;
  }
}

// The recount goes by the file's size in records and not by the old header. Each case gives the
// old count as the pause must show it and the whole file expected afterwards.
TEST(VerifyQuestionFile, SetsTheHeaderToTheNumberOfRecordsBehindIt) {
  struct Case {
    const char* name;
    std::string file;
    std::string shownHeader;
    std::string want;
  };
  const std::vector<Question> three = {{"Q1", "A1"}, {"Q2", "A2"}, {"Q3", "A3"}};
  // Only the length and the digits of the new count are written over the header, so the rest of
  // the old text stays behind them. "12" becomes length 1 and "0" with the old "2" still in byte
  // 2; "abc" becomes "3" with "bc" after it. In the torn header the literal is split because \x
  // would otherwise take the digits 12 into the same escape.
  const Case cases[] = {
      {"a wrong count", Pool("7", three, 'x'), "7", Pool("3", three, 'x')},
      {"only the header", Pool("12", {}), "12", Record("0", "0") .replace(2, 1, "2")},
      {"a count that is no number", Pool("abc", three), "abc",
       Record("3", "0").replace(2, 2, "bc") + Pool("", three).substr(82)},
      // Too short for a header: it gets one.
      {"an empty file", "", "", Record("0", "0")},
      {"a torn header", "\x02" "12", "", Record("0", "0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuestionRig rig("\r");
    rig.dir.Write("QUESTION.DAT", c.file);  // found whatever its letter case
    rig.utility.NonStop = true;  // cleared: the pause waits
    rig.RunExpectingNoStop(VerifyQuestionFile);
    EXPECT_EQ(rig.dir.Read("QUESTION.DAT"), c.want);
    EXPECT_FALSE(rig.utility.NonStop);

    const LocalScreen& pause = rig.LastShown();
    // Worked out from the expected file: its records less the header, so 3 for the three questions
    // and 0 for a header alone.
    std::string count = std::to_string(Texts(c.want).size() - 1);
    std::string had = "Question file record 1 had  " + c.shownHeader;
    // The blank added to the expected text shows that the number ends there and that no further
    // digit follows it.
    EXPECT_EQ(At(pause, 7, 12, had.size() + 1), had + " ");
    EXPECT_EQ(pause.Cell(7, 12).attribute, kWhiteOnBlue);
    // With no questions the running figure is never drawn, so the opening text with its small r is
    // still there. Otherwise the last figure drawn equals the count.
    std::string reading = count == "0" ? ".....reading " : "...Reading " + count;
    EXPECT_EQ(At(pause, 45, 12, reading.size()), reading);
    EXPECT_EQ(pause.Cell(45, 12).attribute, kYellowOnBlue);
    for (const auto& [row, line] : {std::pair{13, "Question file had " + count + " questions"},
                                    std::pair{14, "Reseting question count to " + count}}) {
      EXPECT_EQ(At(pause, 7, row, line.size() + 1), line + " ");
    }
    EXPECT_EQ(pause.Cell(5, 10), (ScreenCell{201, kYellowOnBlue}));
    EXPECT_TRUE(Shows(pause, "Press any key to continue ..."));
  }
}

// Any key ends this pause, here an x. The folder must stay empty: unlike an empty or torn file, a
// missing one is not created with a fresh header.
TEST(VerifyQuestionFile, WithoutTheFileSaysSoUnderThePullDown) {
  QuestionRig rig("x");
  rig.RunExpectingNoStop(VerifyQuestionFile);
  const LocalScreen& shown = rig.LastShown();
  EXPECT_EQ(At(shown, 28, 18, 35), "   Could not find QUESTION.DAT file");
  EXPECT_EQ(At(shown, 31, 20, 28), "   Press any key to cotinue ");
  EXPECT_EQ(shown.Cell(31, 18).attribute, kYellowOnBlue);
  EXPECT_EQ(At(shown, 24, 4, 43), std::string(43, ' '));  // the pull-down's inside cleared
  EXPECT_TRUE(Folder(rig).empty());
}

// Each operation gets only the files that do not help it, so that it must name the one it needs.
// Merge appears twice because it needs two files.
TEST(QuestionOperations, AMissingFileIsReportedAndNothingIsWritten) {
  struct Case {
    const char* name;
    Operation operation;
    std::map<std::string, std::string> files;
    std::string message;
    std::uint8_t shadow;
  };
  const std::string pool = Pool("1", {{"Q", "A"}});
  const std::uint8_t black = ColourAttribute(kBlack, kBlack);
  const Case cases[] = {
      {"Merge without a question file", MergeNewQuestionFile, {{"new_ques.dat", "Q,A,Sysop\r\n"}},
       "Could not find QUESTION.DAT file", kWhiteOnBlue},
      {"Merge without new questions", MergeNewQuestionFile, {{"question.dat", pool}},
       "Could not find NEW_QUES.DAT file", black},
      {"Convert to text", ConvertQuestionFileToTextFile, {{"question.txt", "1,0\r\nQ,A\r\n"}},
       "Could not find QUESTION.DAT file", kWhiteOnBlue},
      {"Convert the text back", ConvertQuestionTextFileToQuestionFile, {{"question.dat", pool}},
       "Could not find QUESTION.TXT file", kWhiteOnBlue},
      {"Print", PrintQuestionFile, {}, "Could not find QUESTION.DAT file", kWhiteOnBlue},
      {"Edit", EditQuestionFile, {{"question.bak", pool}}, "Could not find QUESTION.DAT file",
       kWhiteOnBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuestionRig rig("\r");
    for (const auto& [name, bytes] : c.files) rig.dir.Write(name, bytes);
    rig.RunExpectingNoStop(c.operation);
    const LocalScreen& box = rig.LastShown();
    // The message is centred on column 40: "Could not find QUESTION.DAT file" has 32 characters,
    // so it starts at 40 - 16 = 24.
    EXPECT_EQ(At(box, 40 - static_cast<int>(c.message.size()) / 2, 15, c.message.size()),
              c.message);
    EXPECT_EQ(box.Cell(60, 14).attribute, c.shadow);
    // The same files with the same bytes: nothing was created for output before the missing input
    // was noticed.
    EXPECT_EQ(Folder(rig), c.files);
    EXPECT_EQ(rig.Printed(), "");
  }
}

TEST(MergeNewQuestionFile, AppendsQuestionAndAnswerOfEachLineAndEmptiesTheFile) {
  QuestionRig rig("\r\r");  // the merge's pause and the recount's
  const std::string pool = Pool("2", {{"Q1", "A1"}, {"Q2", "A2"}}, 'x');
  rig.dir.Write("question.dat", pool);
  rig.dir.Write("NEW_QUES.DAT",
                "WHAT IS 2+2,FOUR,Marta Quill\r\n\r\nwho wrote it,me,Sysop\r\nNO ANSWER\r\n");
  // What the sysop sees at each pause, and the files on disk then.
  std::vector<std::string> shown;
  std::vector<std::map<std::string, std::string>> onDisk;
  // The callback runs at each wait for a key, which is the only way to see the files between the
  // merge and the recount; after the run only the final state is left.
  rig.keys.OnWait([&] {
    shown.push_back(UtilityRig::ScreenText(rig.screen));
    onDisk.push_back(Folder(rig));
  });
  rig.RunExpectingNoStop(MergeNewQuestionFile);

  std::string merged = rig.dir.Read("question.dat");
  // The blank line added nothing, while the line without a comma became a question with an empty
  // answer. The third part of a line, after the second comma, is dropped. The header's 5 comes
  // from the recount.
  EXPECT_EQ(Texts(merged), (std::vector<std::string>{"5|0", "Q1|A1", "Q2|A2", "WHAT IS 2+2|FOUR",
                                                     "who wrote it|me", "NO ANSWER|"}));
  EXPECT_EQ(merged.substr(82, 164), pool.substr(82));  // the old questions as they were
  EXPECT_EQ(rig.dir.Read("NEW_QUES.DAT"), "");
  EXPECT_TRUE(rig.dir.Exists("NEW_QUES.DAT"));

  ASSERT_EQ(shown.size(), 2u);
  // Three and not four, since the blank line is not counted either.
  EXPECT_NE(shown[0].find("Merging record 3"), std::string::npos);
  EXPECT_NE(shown[1].find("Question file had 5 questions"), std::string::npos);
  // Already at the first pause the merge is complete on disk and cannot be done twice.
  EXPECT_EQ(Texts(onDisk[0]["question.dat"]).size(), 6u);
  EXPECT_EQ(onDisk[0]["NEW_QUES.DAT"], "");
}

// Nothing is appended, so the question file must match byte for byte, but the new-question file is
// emptied all the same. Both pauses still come, hence two keys.
TEST(MergeNewQuestionFile, OnlyBlankLinesLeaveTheQuestionFileAsItWas) {
  QuestionRig rig("\r\r");
  const std::string pool = Pool("1", {{"Q1", "A1"}}, 'x');
  rig.dir.Write("question.dat", pool);
  rig.dir.Write("new_ques.dat", "\r\n\r\n");
  rig.RunExpectingNoStop(MergeNewQuestionFile);
  EXPECT_EQ(rig.dir.Read("question.dat"), pool);
  EXPECT_EQ(rig.dir.Read("new_ques.dat"), "");
  EXPECT_FALSE(rig.EverShown("Merging record"));
}

// A door adds a caller's question to new_ques.dat, vornques the sysop's: one written between
// the merge's read and its emptying would be lost, so the merge holds the file's lock (under
// whichever case its name is written) from the one to the other, and a lock another program
// keeps all the wait is a file in use.
TEST(MergeNewQuestionFile, HoldsTheNewQuestionFilesLockFromTheReadToTheEmptying) {
  QuestionRig rig;
  const std::string pool = Pool("1", {{"Q1", "A1"}});
  rig.dir.Write("question.dat", pool);
  rig.dir.Write("new_ques.dat", "Q,A,Sysop\r\n");
  {
    // Start and Finish are called one by one here so that the test can try the lock between them.
    // The lock is tried under the capital name although the file on disk is in small letters.
    QuestionMerge merge(rig.utility, rig.clock);
    ASSERT_EQ(merge.Start(), QuestionMerge::Begun::Ready);
    FileLock door;
    EXPECT_EQ(door.TryLock("NEW_QUES.DAT"), kDosLockViolation);
    EXPECT_EQ(merge.Finish(), 1);
    // Finish itself gives the lock up: the merge object is still alive when the second try
    // succeeds.
    EXPECT_EQ(door.TryLock("NEW_QUES.DAT"), 0);
  }
  // A new line is needed, as the first merge emptied the file; if the second merge took it in
  // spite of the lock, both comparisons at the end would fail.
  rig.dir.Write("new_ques.dat", "R,B,Sysop\r\n");
  const std::string merged = rig.dir.Read("question.dat");
  FileLock hung;
  ASSERT_EQ(hung.TryLock("NEW_QUES.DAT"), 0);
  // The last argument is how long to wait for the lock, in the clock's ticks. Start may report the
  // file in use only after that time has passed, and must leave both files as they were.
  QuestionMerge merge(rig.utility, rig.clock, 2000);
  const std::int64_t start = rig.clock.Tick();
  EXPECT_EQ(merge.Start(), QuestionMerge::Begun::InUse);
  EXPECT_GE(rig.clock.Tick() - start, 2000);
  EXPECT_EQ(rig.dir.Read("question.dat"), merged);
  EXPECT_EQ(rig.dir.Read("new_ques.dat"), "R,B,Sysop\r\n");
}

TEST(MergeNewQuestionFile, ANewQuestionFileThatCannotBeEmptiedStopsBeforeAnythingChanges) {
  // Root may write a file whatever its mode, so taking the write permission away would stop
  // nothing and the test would fail for no good reason.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anything";
  QuestionRig rig;
  const std::string pool = Pool("1", {{"Q1", "A1"}});
  rig.dir.Write("question.dat", pool);
  rig.dir.Write("new_ques.dat", "Q,A,Sysop\r\n");
  ::chmod((rig.dir / "new_ques.dat").c_str(), 0444);
  // Run is called directly because an error is expected here. The question file must be unchanged:
  // had the records been appended before the emptying failed, the next merge would add them a
  // second time.
  std::optional<RunTimeError> stop = rig.Run(MergeNewQuestionFile);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->number, kDosAccessDenied);
  EXPECT_EQ(rig.dir.Read("question.dat"), pool);
  EXPECT_EQ(rig.dir.Read("new_ques.dat"), "Q,A,Sysop\r\n");
}

// The fill stays zero because the bytes behind the texts have no place in the text file and could
// not come back. The empty question is written as a lone comma.
TEST(ConvertQuestionFile, ToTextAndBackGivesTheSameFileByteForByte) {
  const std::string pool = Pool("3", {{"WHO WROTE IT", "ME"}, {"2+2", "4"}, {"", ""}});
  QuestionRig rig("\r");
  rig.dir.Write("question.dat", pool);
  rig.RunExpectingNoStop(ConvertQuestionFileToTextFile);
  EXPECT_EQ(rig.dir.Read("question.txt"), "3,0\r\nWHO WROTE IT,ME\r\n2+2,4\r\n,\r\n");
  // The figure counts records here, header included: three questions and the header make 4. The
  // way back shows the questions alone.
  EXPECT_EQ(At(rig.LastShown(), 7, 7, 16), "Converting ... 4");
  EXPECT_EQ(rig.LastShown().Cell(5, 6), (ScreenCell{201, kYellowOnBlue}));

  // The older file is longer than the result, so bytes of it would remain at the end if the
  // conversion wrote over it without cutting it first.
  rig.dir.Write("question.dat", "an older file, longer than the new one" + pool);
  rig.keys.Type("\r\r");  // the conversion's pause and the recount's
  rig.RunExpectingNoStop(ConvertQuestionTextFileToQuestionFile);
  EXPECT_EQ(rig.dir.Read("question.dat"), pool);
}

// The first line is taken as the header, its 9 included, and the recount then sets it to 3. An
// empty line becomes an empty question here, whereas the merge skips it.
TEST(ConvertQuestionTextFile, TheRecountSetsAWrongCountAndEveryLineIsAQuestion) {
  QuestionRig rig("\r\r");
  rig.dir.Write("QUESTION.TXT", "9,0\r\nWHO,ME\r\n\r\nA, B ,C,D\r\n");
  rig.RunExpectingNoStop(ConvertQuestionTextFileToQuestionFile);
  EXPECT_EQ(Texts(rig.dir.Read("question.dat")),
            (std::vector<std::string>{"3|0", "WHO|ME", "|", "A| B "}));
  ASSERT_EQ(rig.Shown().size(), 2u);
  EXPECT_EQ(At(rig.Shown()[0], 7, 7, 16), "Converting ... 3");
  // The recount opens over the conversion's window, which closes after it.
  EXPECT_TRUE(Shows(rig.Shown()[1], "Question file record 1 had  9 "));
  EXPECT_TRUE(Shows(rig.Shown()[1], "Question file had 3 questions"));
  EXPECT_EQ(rig.Shown()[1].Cell(5, 6), (ScreenCell{201, kYellowOnBlue}));
}

TEST(PrintQuestionFile, ThirtyOneQuestionsToAPageEachFullPageEndedByAFormFeed) {
  // 62 questions fill exactly two pages, so the printout ends with a form feed; the 63rd opens a
  // third page, which is left without one.
  for (int count : {62, 63}) {
    SCOPED_TRACE(count);
    std::vector<Question> questions;
    std::string want = "\f\r\n";
    for (int i = 1; i <= count; ++i) {
      questions.push_back({"QUESTION " + std::to_string(i), "ANSWER " + std::to_string(i)});
      std::string number = std::to_string(i);
      want += "Question " + std::string(5 - number.size(), ' ') + number + "  QUESTION " + number +
              "\r\nAnswer          ANSWER " + number + "\r\n";
      if (i % 31 == 0) want += "\f\r\n";
    }
    QuestionRig rig("\r");
    rig.dir.Write("question.dat", Pool(std::to_string(count), questions));
    // The page figure as the sysop sees it while the printer takes the lines.
    std::vector<std::string> figures;
    testing::ScreenWatch watch([&](const LocalScreen& shown) {
      std::string figure = At(shown, 27, 11, 22);
      // The view is called for other changes on the screen too, so only the figure's own text is
      // taken, and only when it differs from the last one noted.
      if (figure.starts_with("Pages remaining") && (figures.empty() || figures.back() != figure))
        figures.push_back(figure);
    });
    rig.screen.AttachView(&watch);
    rig.RunExpectingNoStop(PrintQuestionFile);
    // The watch is destroyed before the rig, so the screen must let go of it first.
    rig.screen.AttachView(nullptr);

    EXPECT_EQ(rig.Printed(), want);
    // The first figure stands one column further left than the later ones, which are written with
    // a blank before the number. The pages are rounded up: 62 / 31 gives 2, 63 / 31 gives 3.
    std::vector<std::string> wantFigures = {"Pages remaining ... 2 ", "Pages remaining ...  1",
                                            "Pages remaining ...  0"};
    if (count == 63) {
      wantFigures = {"Pages remaining ... 3 ", "Pages remaining ...  2", "Pages remaining ...  1",
                     "Pages remaining ...  0"};
    }
    EXPECT_EQ(figures, wantFigures);
    EXPECT_TRUE(Shows(rig.LastShown(), "Press any key to continue ..."));
    EXPECT_FALSE(Shows(rig.LastShown(), "Pages remaining"));
  }
}

// The printout of a question file of `count` questions, questions 1 ... `upTo`.
std::string PrintedQuestions(int upTo) {
  std::string printed = "\f\r\n";
  for (int i = 1; i <= upTo; ++i) {
    std::string number = std::to_string(i);
    printed += "Question " + std::string(5 - number.size(), ' ') + number + "  Q" + number +
               "\r\nAnswer          A" + number + "\r\n";
    // The form feed follows questions 31, 62 and so on, so a partly filled last page ends without
    // one.
    if (i % 31 == 0) printed += "\f\r\n";
  }
  return printed;
}

std::vector<Question> Numbered(int count) {
  std::vector<Question> questions;
  for (int i = 1; i <= count; ++i) questions.push_back({"Q" + std::to_string(i), "A" + std::to_string(i)});
  return questions;
}

TEST(PrintQuestionFile, ThePagesRemainingCountTheQuestionsHeldDownToZero) {
  struct Case {
    std::string header;
    int count;
    int firstFigure;
  };
  // 12,000 questions fill 388 pages of 31, whatever a stale header says.
  const Case cases[] = {{"5", 12000, 388}, {"20000", 40, 2}, {"-3", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    QuestionRig rig("\r");
    rig.dir.Write("question.dat", Pool(c.header, Numbered(c.count)));
    std::vector<int> figures;
    testing::ScreenWatch watch([&](const LocalScreen& shown) {
      std::string text = At(shown, 27, 11, 25);
      if (!text.starts_with("Pages remaining ...")) return;
      // The number starts behind the 19 characters of "Pages remaining ..."; stoi passes over the
      // blanks before it.
      int figure = std::stoi(text.substr(19));
      if (figures.empty() || figures.back() != figure) figures.push_back(figure);
    });
    rig.screen.AttachView(&watch);
    rig.RunExpectingNoStop(PrintQuestionFile);
    rig.screen.AttachView(nullptr);
    ASSERT_FALSE(figures.empty());
    EXPECT_EQ(figures.front(), c.firstFigure);
    EXPECT_EQ(figures.back(), 0);
    for (std::size_t i = 1; i < figures.size(); ++i) EXPECT_EQ(figures[i], figures[i - 1] - 1);
    // Compared inside EXPECT_TRUE so that a failure prints the size and not the whole printout of
    // up to 12,000 questions.
    EXPECT_TRUE(rig.Printed() == PrintedQuestions(c.count)) << rig.Printed().size() << " bytes";
  }
}

// Esc while the questions print stops after the question being printed, the paper left at the
// top of a page; a stop signal does the same. Other keys pressed meanwhile are passed over.
TEST(PrintQuestionFile, EscOrAStopSignalEndsThePrintoutAfterTheCurrentQuestion) {
  struct Case {
    const char* name;
    int look;         // the look at the keyboard (one after each question) when it happens
    bool signal;
    int otherKeyLook;  // 0: none; reading that key takes two more looks
    int stopAfter;
  };
  // One look follows each question, so Esc at look 1000 stops after question 1000. With another
  // key at look 500, two looks go to reading it, and look 1000 comes after question 998. The
  // signal raised during look 500 is noticed at look 501.
  const Case cases[] = {
      {"Esc", 1000, false, 0, 1000},
      {"Esc at a page's end", 62, false, 0, 62},
      {"Esc after another key", 1000, false, 500, 998},
      {"a stop signal, seen at the next look", 500, true, 0, 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuestionRig rig("\r");
    rig.dir.Write("question.dat", Pool("5", Numbered(12000)));
    volatile int hangup = 0;
    rig.utility.Editor().SetHangupFlag(&hangup);
    rig.keys.OnLook([&](int look) {
      if (look == c.otherKeyLook) rig.keys.PressNow("a");
      if (look != c.look) return;
      if (c.signal) {
        hangup = 1;
      } else {
        rig.keys.PressNow("\x1b");
      }
    });
    // Run is used here because the signal case leaves its Enter in the queue, which
    // RunExpectingNoStop would reject.
    EXPECT_FALSE(rig.Run(PrintQuestionFile));
    const std::string printed = rig.Printed();
    // A form feed is added only when the page is partly filled: 1000 leaves 8 questions on the
    // last page, while 62 is two full pages whose form feed is already printed, and a second one
    // would waste a sheet.
    const std::string want = PrintedQuestions(c.stopAfter) + (c.stopAfter % 31 != 0 ? "\f\r\n" : "");
    EXPECT_TRUE(printed == want) << printed.size() << " bytes, ending "
                                 << printed.substr(printed.size() - 40);
    EXPECT_EQ(rig.utility.Windows().OpenCount(), UtilityRig::PullDownDepth());
    if (c.signal) {
      // The program is ending: no key is waited for.
      EXPECT_TRUE(rig.Shown().empty());
      EXPECT_EQ(rig.keys.Queued(), 1u);
      continue;
    }
    ASSERT_EQ(rig.Shown().size(), 1u);
    const LocalScreen& pause = rig.LastShown();
    // The padding covers the width of the line, so nothing of the pages figure may show behind the
    // message.
    EXPECT_EQ(At(pause, 27, 11, 32),
              PadRight("Stopped after question " + std::to_string(c.stopAfter), 32));
    EXPECT_TRUE(Shows(pause, "Press any key to continue ..."));
    EXPECT_EQ(rig.keys.Queued(), 0u);
  }
}

TEST(EditQuestionFile, ANumberAboveTheLastAddsAQuestionAtTheEnd) {
  QuestionRig rig;
  const std::string pool = Pool("2", {{"Q1", "A1"}, {"Q2", "A2"}}, 'x');
  rig.dir.Write("question.dat", pool);
  rig.keys.Type("3\r").Type("what is up\r").Type("sky\r");
  rig.keys.Type("9\r").Type("X\r").Type("Y\r");  // more than one above: question 4
  rig.keys.Type("0\r");
  rig.keys.Type("\r");  // the recount's pause
  rig.RunExpectingNoStop(EditQuestionFile);
  EXPECT_TRUE(rig.Shown()[0].CursorVisible());  // while the number is typed

  std::string edited = rig.dir.Read("question.dat");
  EXPECT_EQ(Texts(edited),
            (std::vector<std::string>{"4|0", "Q1|A1", "Q2|A2", "WHAT IS UP|SKY", "X|Y"}));
  EXPECT_EQ(edited.substr(82, 164), pool.substr(82));
  // Nothing was emptied, so the file was not rebuilt and no backup was made.
  EXPECT_FALSE(rig.dir.Exists("question.bak"));

  const LocalScreen& first = rig.Shown().front();
  EXPECT_EQ(At(first, 51, 6, 20), "Last Question:     2");
  EXPECT_EQ(first.Cell(51, 6).attribute, ColourAttribute(kLightGreen, kBlack));
  EXPECT_EQ(At(first, 3, 6, 25), "Enter Question Number  0\xb0");
  std::string help = "Enter 0 to return to menu" + std::string(21, ' ') + "ESC - Abort edit";
  EXPECT_EQ(At(first, 9, 20, help.size()), help);
  EXPECT_EQ(first.Cell(9, 20).attribute, ColourAttribute(kLightCyan, kBlack));
  EXPECT_EQ(first.Cell(1, 1), (ScreenCell{201, ColourAttribute(kLightGrey, kBlack)}));

  int adding = 0;
  for (const LocalScreen& shown : rig.Shown()) {
    // Picks the screens showing a new question as typed, still in small letters; only the stored
    // text is in capitals. The count afterwards guards against a loop that matched nothing and so
    // checked nothing.
    if (!Shows(shown, "Question  : what is up") && !Shows(shown, "Question  : X")) continue;
    ++adding;
    EXPECT_EQ(At(shown, 31, 8, 19), "Adding new question");
    EXPECT_EQ(shown.Cell(31, 8).attribute, ColourAttribute(kLightRed, kBlack));
    EXPECT_EQ(At(shown, 3, 11, 12), "Question  : ");
  }
  EXPECT_GT(adding, 1);
  EXPECT_TRUE(rig.EverShown("Last Question:     3"));
}

// Four ways to abort, one for each line of keys. No key is queued for a recount, so the run must
// also end without that pause when nothing was saved.
TEST(EditQuestionFile, EscWritesNothing) {
  QuestionRig rig;
  const std::string pool = Pool("2", {{"Q1", "A1"}, {"Q2", "A2"}}, 'x');
  rig.dir.Write("question.dat", pool);
  rig.keys.Type("1\r").Type("CHANGED\x1b");  // at the question: the answer is never asked
  rig.keys.Type("2\r").Type("\r").Type("NEW\x1b");  // at the answer
  rig.keys.Type("5\r").Type("\x1b");                // a new question left empty
  rig.keys.Type("1\x1b");                          // at the number: back to the menu
  rig.RunExpectingNoStop(EditQuestionFile);
  // The 1 typed before the last Esc must not open question 1.
  EXPECT_FALSE(Shows(rig.LastShown(), "Question  : Q1"));

  EXPECT_EQ(Folder(rig), (std::map<std::string, std::string>{{"question.dat", pool}}));
  const std::vector<LocalScreen>& shown = rig.Shown();
  for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
    // The filler character right behind the text marks the screen on which the whole word has been
    // typed; the next screen comes after Esc and must be the number prompt again.
    if (!Shows(shown[i], "Question  : CHANGED\xb0")) continue;
    EXPECT_TRUE(Shows(shown[i + 1], "Enter Question Number")) << i;
    EXPECT_FALSE(Shows(shown[i + 1], "Answer")) << i;
  }
}

TEST(EditQuestionFile, AQuestionEmptiedInBothFieldsIsRemovedAfterTheRun) {
  QuestionRig rig;
  const std::string pool =
      Pool("4", {{"who wrote it", "me"}, {"Q2", "A2"}, {"Q3", "A3"}, {"NO ANSWER", ""}}, 'x');
  rig.dir.Write("question.dat", pool);
  // Enter alone keeps a field's old text. To empty one, a letter is typed, which replaces the old
  // text, and then rubbed out, as in the next line.
  rig.keys.Type("1\r").Type("\r").Type("you\r");  // only the answer changed
  rig.keys.Type("2\r").Type("x\b\r").Type("x\b\r");
  rig.keys.Type("0\r");
  rig.keys.Type("\r");  // the recount's pause
  rig.RunExpectingNoStop(EditQuestionFile);

  // The backup holds the file as the edits left it; the question stored in capitals.
  std::string backup = rig.dir.Read("question.bak");
  std::string wantBackup = pool;
  wantBackup.replace(82, 82, Record("WHO WROTE IT", "YOU", 'x'));
  // Emptying sets only the two lengths to zero: the old Q2 and A2 stay in the record behind them.
  // The backup's header still says 4, since the recount runs on the rebuilt file.
  wantBackup.replace(164, 82, Record("", "", 'x').replace(1, 2, "Q2").replace(62, 2, "A2"));
  EXPECT_EQ(backup, wantBackup);
  // Rebuilt without it and without the question that never had an answer; recounted.
  std::string rebuilt = rig.dir.Read("question.dat");
  EXPECT_EQ(Texts(rebuilt), (std::vector<std::string>{"2|0", "WHO WROTE IT|YOU", "Q3|A3"}));
  // Q3 moved from the fourth record, at 246, to the third, at 164, with its fill bytes carried
  // along.
  EXPECT_EQ(rebuilt.substr(164), pool.substr(246, 82));
}

// The number typed is above what the file holds, so the question goes behind the last real record:
// 4 becomes question 3 although the header claims 5. The empty file gets a header as well, or its
// first question would stand in the header's place.
TEST(EditQuestionFile, AQuestionTheFileDoesNotHoldIsAddedAtItsEnd) {
  struct Case {
    const char* name;
    std::string file;
    std::string number;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"a header counting more than there are", Pool("5", {{"Q1", "A1"}, {"Q2", "A2"}}), "4",
       {"3|0", "Q1|A1", "Q2|A2", "NEW|ONE"}},
      {"an empty file", "", "1", {"1|0", "NEW|ONE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuestionRig rig;
    rig.dir.Write("question.dat", c.file);
    rig.keys.Type(c.number + "\r").Type("new\r").Type("one\r").Type("0\r").Type("\r");
    rig.RunExpectingNoStop(EditQuestionFile);
    EXPECT_EQ(Texts(rig.dir.Read("question.dat")), c.want);
    EXPECT_TRUE(rig.EverShown("Adding new question"));
  }
}

// This run opens no pull-down, so all windows closed means a count of 0 and not the pull-down's
// depth. The unchanged file shows that no recount was written on the way out either.
TEST(EditQuestionFile, ATerminalThatHasGoneEndsTheRunWithoutWriting) {
  testing::KeyboardlessUtility run;
  const std::string pool = Pool("1", {{"Q1", "A1"}});
  run.dir.Write("question.dat", pool);
  EXPECT_FALSE(RunStoppable([&] { EditQuestionFile(run.utility); }));
  EXPECT_EQ(run.dir.Read("question.dat"), pool);
  EXPECT_EQ(run.utility.Windows().OpenCount(), 0);
}

}  // namespace
}  // namespace brimwold
