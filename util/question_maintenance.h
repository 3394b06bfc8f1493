// The question pull-down's six operations: recount the question file's header, merge the
// new-question file, convert the question file to a text file and back, print it, and edit or
// add single questions. Every operation that changes the number of questions ends with a
// recount, so the header the door reads stays true.
//
// They work on fixed names in the current folder (found whatever their letter case), not on the
// door's configured names.
#pragma once

#include <string>
#include <string_view>

#include "util/utility_context.h"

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

}  // namespace brimwold
