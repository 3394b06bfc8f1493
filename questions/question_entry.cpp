#include "questions/question_entry.h"

#include <algorithm>

#include "platform/base/text_utils.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/file_lock.h"
#include "platform/dos/text_file.h"

namespace brimwold {
namespace {

constexpr int kTitleColour = 12;    // light red
constexpr int kFooterColour = 11;   // light cyan
constexpr int kFieldColour = 2;     // green
constexpr int kConfirmColour = 15;  // white
constexpr int kFooterRow = 23;

constexpr std::string_view kTitle = "Brimwold Question Entry";
constexpr std::string_view kFooter = "Blank response terminates program";
constexpr std::string_view kQuestionPrompt = "Question  : ";
constexpr std::string_view kAnswerPrompt = "Answer    : ";
constexpr std::string_view kConfirmPrompt = "Is this correct?  ";

}  // namespace

std::string StoredEntryText(std::string_view typed) {
  std::string text = CommasToBlanks(typed);
  UpperCase(text);
  return text;
}

std::string SysopQuestionLine(std::string_view question, std::string_view answer) {
  return std::string(question) + "," + std::string(answer) + "," + std::string(kSysopName);
}

QuestionEntry::QuestionEntry(LocalScreen& screen, FieldEditor& editor)
    : screen_(screen), editor_(editor) {}

int QuestionEntry::Run() {
  screen_.Clear();
  if (int err = OpenForAppending(); err != 0) return err;
  for (;;) {
    screen_.Clear();
    screen_.GotoXY(1, 1);
    TextColour(kTitleColour);
    editor_.ShowLine(Centre(kTitle));
    EntryEnd end = TakeEntry();
    if (end == EntryEnd::Failed) return error_;
    // Without a keyboard no entry could follow: the run ends as after an empty one.
    if (end == EntryEnd::LastEntry || editor_.KeyboardGone()) break;
  }
  file_.Close();
  return 0;
}

QuestionEntry::EntryEnd QuestionEntry::TakeEntry() {
  TextColour(kFooterColour);
  screen_.GotoXY(1, kFooterRow);
  editor_.ShowLine(Centre(kFooter));

  TextColour(kFieldColour);
  std::string question;
  std::string answer;
  KeyCode key = 0;
  editor_.EditField(true, 2, 10, kQuestionPrompt, question, kEntryQuestionLength, key);
  if (key == keycode::kEsc) return EntryEnd::Abandoned;
  question = StoredEntryText(question);
  editor_.EditField(false, 2, 10, kQuestionPrompt, question, kEntryQuestionLength, key);

  editor_.EditField(true, 2, 12, kAnswerPrompt, answer, kEntryAnswerLength, key);
  answer = StoredEntryText(answer);
  editor_.EditField(false, 2, 12, kAnswerPrompt, answer, kEntryAnswerLength, key);
  if (key == keycode::kEsc) return EntryEnd::Abandoned;

  if (question.empty() && answer.empty()) return EntryEnd::LastEntry;
  if (answer.empty()) return EntryEnd::Dropped;

  TextColour(kConfirmColour);
  // Only a Yes keeps the entry: Esc, Ctrl-C or a keyboard that has gone drop it as No does.
  if (editor_.EditConfirmation(2, 14, kConfirmPrompt, confirmed_, key) != Confirmation::Yes) {
    return EntryEnd::Refused;
  }

  error_ = AppendLine(question, answer);
  return error_ == 0 ? EntryEnd::Written : EntryEnd::Failed;
}

int QuestionEntry::OpenForAppending() {
  int err = file_.Open(kSysopNewQuestionFile, OpenMode::ReadWrite);
  if (err != 0) {
    // Only a missing file is made anew: creating over one that would not open would empty it.
    if (DosFile::Exists(kSysopNewQuestionFile)) return err;
    err = file_.Create(kSysopNewQuestionFile);
  }
  return err;
}

// Each line goes to the disk as it is confirmed, so a run that is broken off keeps it.
int QuestionEntry::AppendLine(std::string_view question, std::string_view answer) {
  // vornutil's merge empties the file after reading it: a line added in between would be lost.
  FileLock lock;
  if (int err = lock.Lock(kSysopNewQuestionFile, LockWait{editor_.TheClock()}); err != 0) {
    return err;
  }
  // A line that does not fit on the disk is not left there in part.
  if (AppendWhole(file_, SysopQuestionLine(question, answer) + "\r\n") != 0) return kRunErrorWrite;
  if (file_.Sync() != 0) return kRunErrorWrite;
  return 0;
}

void QuestionEntry::TextColour(int colour) {
  screen_.SetAttribute(static_cast<std::uint8_t>((screen_.Attribute() & 0xF0) | (colour & 0x0F)));
}

}  // namespace brimwold
