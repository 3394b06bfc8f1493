// The question pull-down's six operations: recount the question file's header, merge the
// new-question file, convert the question file to a text file and back, print it, and edit or
// add single questions. Every operation that changes the number of questions ends with a
// recount, so the header the door reads stays true.
//
// They work on fixed names in the current folder (found whatever their letter case), not on the
// door's configured names.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "game/records/question_record.h"
#include "platform/base/clock.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/file_lock.h"
#include "platform/dos/file_rewrite.h"
#include "platform/dos/text_file.h"
#include "util/utility_context.h"
#include "util/utility_files.h"

namespace brimwold {

inline constexpr std::string_view kUtilQuestionFile = "question.dat";
inline constexpr std::string_view kUtilNewQuestionFile = "new_ques.dat";
inline constexpr std::string_view kQuestionTextFile = "question.txt";
inline constexpr std::string_view kQuestionBackupFile = "question.bak";

// Printed questions to a page; a form feed follows each full page.
inline constexpr int kQuestionsPerPage = 31;

void VerifyQuestionFile(UtilityContext& utility);
void MergeNewQuestionFile(UtilityContext& utility);
void ConvertQuestionFileToTextFile(UtilityContext& utility);
void ConvertQuestionTextFileToQuestionFile(UtilityContext& utility);
void PrintQuestionFile(UtilityContext& utility);
void EditQuestionFile(UtilityContext& utility);

// A line of "new_ques.dat" or "question.txt": the question is the text before the first comma
// (the whole line without one), the answer what follows up to the next comma; cut to 60 and 20
// characters. Whatever follows the second comma (a contributor's name) is dropped.
struct QuestionLine {
  std::string Question;
  std::string Answer;
};
QuestionLine ParseQuestionLine(std::string_view line);

// --- the file work the items share with the upkeep commands (util/upkeep_commands.h) --------

// Said when a file the item works on is not there.
inline constexpr std::string_view kNoQuestionFile = "Could not find QUESTION.DAT file";
inline constexpr std::string_view kNoNewQuestionFile = "Could not find NEW_QUES.DAT file";
inline constexpr std::string_view kNoQuestionTextFile = "Could not find QUESTION.TXT file";
inline constexpr std::string_view kNewQuestionFileInUse =
    "NEW_QUES.DAT in use on another node: nothing was merged";

// Verify Question file's recount, on the open question file once its header record is read
// (a file too short for one keeps a cleared header): the records behind the header counted to
// the end of the file (`counted` sees each count), then the header written anew at the file's
// start with that count and "0".
int CountQuestions(UtilityFiles& files, DosFile& file,
                   const std::function<void(int)>& counted = {});
void WriteQuestionCount(UtilityFiles& files, DosFile& file, QuestionRecord& header, int count);

// Merge New Question file's file work, in its two steps around the item's progress window. The
// merged question file is written whole beside the old one and put in place first; the
// new-question file is emptied right after, through the handle it was read with. From the read
// to the emptying the new-question file's lock is held (nothing is waited for in between), so a
// caller's contribution or a vornques entry written meanwhile waits and is never emptied away
// unmerged.
class QuestionMerge {
 public:
  enum class Begun { Ready, NoQuestionFile, NoNewQuestionFile, InUse };

  QuestionMerge(UtilityFiles& files, Clock& clock, int waitMs = kLockWaitMs)
      : files_(files), clock_(clock), waitMs_(waitMs) {}

  // Opens question.dat and new_ques.dat, takes new_ques.dat's lock (waiting while a door or
  // vornques adds a line) and begins the merged question file with the records of question.dat;
  // what kept it from starting, when something did (nothing is then written): a missing file,
  // or new_ques.dat's lock held all the wait. A new_ques.dat that is there but cannot be
  // opened for writing stops the run before anything changes, so merged questions are never
  // left waiting to be merged a second time.
  Begun Start();
  // Appends a question for every line of new_ques.dat that holds a question or an answer
  // (`merged` sees the count so far), puts the merged file in place when there was one, and
  // empties new_ques.dat. The number of questions merged.
  int Finish(const std::function<void(int)>& merged = {});

 private:
  UtilityFiles& files_;
  Clock& clock_;
  int waitMs_;
  DosFile questions_;
  DosFile newQuestions_;
  FileLock newQuestionsLock_;
  FileRewrite merged_;
};

// Convert Question file to text file: every record from where `questions` stands (the header
// first) as a line QUESTION,ANSWER ended by CR LF of the text file begun in `text` (`written`
// sees each line's number). The number of lines.
int WriteQuestionLines(UtilityFiles& files, DosFile& questions, FileRewrite& text,
                       const std::function<void(int)>& written = {});

// Convert Question text file to Question file: the header record from the first line of
// `text` (its text before the first comma), then a question of every further line, empty ones
// too, into the question file begun in `questions` (`converted` sees each question's number).
// The number of questions.
int WriteQuestionRecords(UtilityFiles& files, TextReader& text, FileRewrite& questions,
                         const std::function<void(int)>& converted = {});

// The two lines Print Question file prints for question `number`.
std::string PrintedQuestionLine(int number, const QuestionRecord& record);
std::string PrintedAnswerLine(const QuestionRecord& record);

}  // namespace brimwold
