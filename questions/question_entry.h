// VORNQUES: the sysop types new questions at the local console; each confirmed one becomes a
// line of the new-question file, where it waits with the callers' contributions for the merge.
#pragma once

#include <string>
#include <string_view>

#include "platform/console/local_screen.h"
#include "platform/dos/dos_file.h"
#include "questions/field_editor.h"

namespace brimwold {

inline constexpr std::string_view kSysopNewQuestionFile = "new_ques.dat";
inline constexpr std::string_view kSysopName = "Sysop";
inline constexpr int kEntryQuestionLength = 60;
inline constexpr int kEntryAnswerLength = 20;

// A question or an answer as it is stored: upper case (a-z only), commas turned into blanks so
// that the two commas of a line keep separating its three parts.
std::string StoredEntryText(std::string_view typed);

// The new-question file's line for a confirmed entry, without its line end.
std::string SysopQuestionLine(std::string_view question, std::string_view answer);

class QuestionEntry {
 public:
  QuestionEntry(LocalScreen& screen, FieldEditor& editor);

  // One entry after another until one with both fields empty. 0 at that orderly end; otherwise
  // the run-time error number of the file operation that failed (the DOS error, 33 for the
  // file's lock held by another program all of a 30 s wait, or 101 for a failed write), with
  // the lines confirmed before it already in the file.
  int Run();

 private:
  enum class EntryEnd { Abandoned, Dropped, Refused, Written, LastEntry, Failed };

  EntryEnd TakeEntry();
  int OpenForAppending();
  int AppendLine(std::string_view question, std::string_view answer);
  void TextColour(int colour);

  LocalScreen& screen_;
  FieldEditor& editor_;
  DosFile file_;
  bool confirmed_ = false;  // the confirmation's default, carried from entry to entry
  int error_ = 0;
};

}  // namespace brimwold
