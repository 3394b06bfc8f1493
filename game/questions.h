// The question files: the pool asked in file order, the pointer to the next question
// ("nextques.dat") and the new-question file where contributed questions wait for the sysop.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "door/file_access.h"
#include "game/game_files.h"
#include "game/records/question_record.h"

namespace brimwold {

inline constexpr std::string_view kNextQuestionFileName = "nextques.dat";
inline constexpr int kFirstQuestionNumber = 2;  // record 1 is the pool's header
// Shown (then PressEnter) when the pool cannot be opened; the visit goes on without a question.
inline constexpr std::array<std::string_view, 2> kQuestionFileMissingLines = {
    "Question File not found", "Notify the Sysop!!"};

struct QuestionState {
  int NextQuestionNumber = 0;  // the record number of the question asked, counted from 1
  int QuestionCount = 0;
  QuestionRecord Question{};  // the current question
  QuestionRecord Pointer{};   // the next-question record as read, written back when it moves
};

enum class QuestionStatus {
  Loaded,
  PointerCreated,       // "nextques.dat" was missing and now points at the first question
  QuestionFileMissing,  // show kQuestionFileMissingLines; no question is loaded
  Failed,               // the fatal-error path
};

struct QuestionLoad {
  QuestionStatus Status = QuestionStatus::Loaded;
  FileFailure Failure;
};

// Reads the pointer and the question it names. A pointer past the last question, or below the
// first, starts the pool again at 2.
QuestionLoad LoadQuestion(QuestionState& state, LayerFiles& files,
                          std::string_view questionFileName,
                          std::string_view nextQuestionFileName = kNextQuestionFileName);

// Stores NextQuestionNumber + 1 as the pointer; the wrap is left to the next LoadQuestion.
FileFailure AdvanceQuestion(const QuestionState& state,
                            std::string_view nextQuestionFileName = kNextQuestionFileName);

// AdvanceQuestion at the end of a turn, under the player file's lock: only while the pointer
// still names the question this visit asked, so that two nodes that asked the same question
// move it on once. A pointer file that is gone meanwhile is left to the next visit to make.
FileFailure AdvanceQuestionOnce(const QuestionState& state, LayerFiles& files,
                                std::string_view nextQuestionFileName = kNextQuestionFileName);

// The new-question file's line for a contribution (without its line end): question, answer and
// name separated by commas; commas inside the question and the answer become blanks, so the
// line always has exactly two commas before the name.
std::string ContributionLine(std::string_view question, std::string_view answer,
                             std::string_view callerName);

// Appends the contribution to the new-question file, which is created when missing.
FileFailure AppendContribution(LayerFiles& files, std::string_view newQuestionFileName,
                               std::string_view question, std::string_view answer,
                               std::string_view callerName);

}  // namespace brimwold
