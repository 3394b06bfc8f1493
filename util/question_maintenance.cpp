#include "util/question_maintenance.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/records/question_record.h"
#include "platform/dos/text_file.h"

namespace brimwold {
namespace {

using namespace pc_colour;
using namespace util_colour;

constexpr std::uint8_t kBlackShadow = ColourAttribute(kBlack, kBlack);
constexpr std::int64_t kRecordSize = sizeof(QuestionRecord);
constexpr int kQuestionLength = decltype(QuestionRecord::QuestionText)::kMax;
constexpr int kAnswerLength = decltype(QuestionRecord::AnswerText)::kMax;

// A record made here: the bytes behind the texts are zero.
QuestionRecord NewRecord(std::string_view question, std::string_view answer) {
  QuestionRecord record{};
  record.QuestionText.Set(question);
  record.AnswerText.Set(answer);
  return record;
}

// The window of Merge and of both conversions, with their one progress line on row 7.
void OpenProgressWindow(TextWindows& windows) {
  windows.OpenWindow(6, 5, 3, 35, kWhiteOnBlue, kYellowOnBlue, frame_style::kDouble, kBlackShadow,
                     true, true);
}

void ShowProgress(TextWindows& windows, std::string_view text, int n) {
  windows.WriteAt(7, 7, std::string(text) + IntToText(n), kWhiteOnBlue);
}

// Lines written on the screen, each in a frameless window of its own size, so that closing the
// windows (the last first) gives back what they covered.
void OpenMessageLines(TextWindows& windows,
                      std::initializer_list<std::pair<int, std::string_view>> rowsAndTexts,
                      int firstColumn, int lastColumn, std::uint8_t colour) {
  for (const auto& [row, text] : rowsAndTexts) {
    const int length = static_cast<int>(text.size());
    const int column = (firstColumn + lastColumn) / 2 - length / 2;
    windows.OpenWindow(row, column, 1, length, colour, colour, frame_style::kNone, 0, false, false);
    windows.WriteAt(row, column, text, colour);
  }
}

// Opens a file the sysop may not have; when it does not open, the message box and false.
bool OpenOrReport(UtilityContext& utility, DosFile& file, std::string_view name, OpenMode mode,
                  std::string_view message) {
  if (file.Open(name, mode) == 0) return true;
  utility.ErrorBox(message);
  return false;
}

// Every whole record of an open question file, the header first.
std::vector<QuestionRecord> ReadAllRecords(UtilityFiles& files, DosFile& file) {
  std::vector<QuestionRecord> records;
  QuestionRecord record;
  while (files.ReadRecord(file, record)) records.push_back(record);
  return records;
}

void CheckTextRead(UtilityFiles& files, const TextReader& reader) {
  if (reader.Error() != 0) files.RunTimeStop(kRunErrorReadPastEnd);
}

void Commit(UtilityFiles& files, FileRewrite& rewrite) { files.CheckFile(rewrite.Commit()); }

void Tell(const std::function<void(int)>& observer, int n) {
  if (observer) observer(n);
}

// What one run of Edit Question file did, for the rebuild and the recount at its end.
struct EditFlags {
  bool QuestionsAdded = false;
  bool QuestionsRemoved = false;
};

// Question k is record k + 1. False when the file ends before it.
bool ReadQuestion(UtilityContext& utility, DosFile& file, int k, QuestionRecord& record) {
  utility.CheckFile(file.Seek(k * kRecordSize));
  return utility.ReadRecord(file, record);
}

// Behind the last whole record, and never on the header's place: in a file too short for a
// header the question goes to record 2 and the recount gives the header its count.
void AppendQuestion(UtilityContext& utility, DosFile& file, const QuestionRecord& record) {
  std::int64_t size = file.Size();
  if (size < 0) utility.RunTimeStop(kRunErrorReadPastEnd);
  std::int64_t end = size / kRecordSize * kRecordSize;
  utility.CheckFile(file.Seek(end < kRecordSize ? kRecordSize : end));
  utility.WriteRecord(file, record);
}

// The question screen for question k. A number above the last opens a new question, added at
// the end as the last + 1; so does a question the header counts but the file does not hold.
void EditQuestion(UtilityContext& utility, DosFile& file, int k, int& last, EditFlags& flags) {
  TextWindows& windows = utility.Windows();
  FieldEditor& editor = utility.Editor();
  windows.ShowCursor();
  QuestionRecord record{};
  bool adding = k > last || !ReadQuestion(utility, file, k, record);
  std::string question;
  std::string answer;
  if (adding) {
    record = NewRecord("", "");
    windows.CentreAt(8, 2, 79, "Adding new question", ColourAttribute(kLightRed, kBlack));
  } else {
    question = record.QuestionText.Get();
    answer = record.AnswerText.Get();
  }
  windows.TextColour(kYellow);
  editor.EditField(true, 2, 10, "Question  : ", question, kQuestionLength, utility.LastKey);
  question = UpperText(question);
  editor.EditField(false, 2, 10, "Question  : ", question, kQuestionLength, utility.LastKey);
  if (utility.LastKey != keycode::kEsc) {
    editor.EditField(true, 2, 12, "Answer    : ", answer, kAnswerLength, utility.LastKey);
    answer = UpperText(answer);
    editor.EditField(false, 2, 12, "Answer    : ", answer, kAnswerLength, utility.LastKey);
  }
  if (utility.LastKey == keycode::kEsc) return;  // "ESC - Abort edit": nothing written
  // Emptied only counts once it is written: an abandoned edit asks for no rebuild.
  if (question.empty() && answer.empty()) flags.QuestionsRemoved = true;
  record.QuestionText.Set(question);
  record.AnswerText.Set(answer);
  if (adding) {
    AppendQuestion(utility, file, record);
    if (k > last) ++last;
    flags.QuestionsAdded = true;
  } else {
    utility.CheckFile(file.Seek(k * kRecordSize));
    utility.WriteRecord(file, record);
  }
}

// A copy of the file as "question.bak", then the file again without the questions that lack a
// question or an answer (the header always stays).
void RebuildQuestionFile(UtilityContext& utility) {
  TextWindows& windows = utility.Windows();
  windows.OpenWindow(13, 20, 6, 40, kWhiteOnBlue, kWhiteOnBlue, frame_style::kDouble,
                     kWhiteOnBlue, true, true);
  windows.CentreAt(15, 20, 60, "Backing up Question file", kWhiteOnBlue);
  DosFile file;
  utility.CheckFile(file.Open(kUtilQuestionFile, OpenMode::Read));
  std::vector<QuestionRecord> records = ReadAllRecords(utility, file);
  file.Close();
  FileRewrite backup;
  utility.CheckFile(backup.Begin(kQuestionBackupFile));
  for (const QuestionRecord& record : records) utility.WriteRecord(backup, record);
  Commit(utility, backup);

  windows.CentreAt(16, 20, 60, "Rebuilding Question file", kWhiteOnBlue);
  FileRewrite rebuilt;
  utility.CheckFile(rebuilt.Begin(kUtilQuestionFile));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const QuestionRecord& record = records[i];
    if (i == 0 || (!record.QuestionText.Empty() && !record.AnswerText.Empty())) {
      utility.WriteRecord(rebuilt, record);
    }
  }
  Commit(utility, rebuilt);
  windows.CloseWindow();
}

}  // namespace

QuestionLine ParseQuestionLine(std::string_view line) {
  QuestionLine parsed;
  std::size_t comma = line.find(',');
  parsed.Question = std::string(line.substr(0, comma)).substr(0, kQuestionLength);
  if (comma != std::string_view::npos) {
    std::string_view rest = line.substr(comma + 1);
    parsed.Answer = std::string(rest.substr(0, rest.find(','))).substr(0, kAnswerLength);
  }
  return parsed;
}

void VerifyQuestionFile(UtilityContext& utility) {
  TextWindows& windows = utility.Windows();
  utility.ClearNonStop();
  DosFile file;
  if (file.Open(kUtilQuestionFile, OpenMode::ReadWrite) != 0) {
    // Said under the current window, where the screen is given back afterwards.
    windows.ClearWindow();
    const TextWindows::Area under = windows.Window();
    OpenMessageLines(windows,
                     {{under.top + 15, "   Could not find QUESTION.DAT file"},
                      {under.top + 17, "   Press any key to cotinue "}},
                     under.left, under.left + under.width, windows.WindowTextColour());
    utility.ReadKey();
    windows.CloseWindow();
    windows.CloseWindow();
    return;
  }
  // A file too short for a header record gets one, counting no questions.
  QuestionRecord header{};
  utility.ReadRecord(file, header);
  windows.OpenWindow(10, 5, 10, 60, kYellowOnBlue, kYellowOnBlue, frame_style::kDouble,
                     kBlackShadow, true, true);
  windows.WriteAt(12, 7, "Question file record 1 had  " + header.QuestionText.Get(), kWhiteOnBlue);
  windows.WriteAt(12, 45, ".....reading ", kYellowOnBlue);
  const int count = CountQuestions(utility, file, [&windows](int n) {
    windows.WriteAt(12, 45, "...Reading " + IntToText(n), kYellowOnBlue);
  });
  std::string counted = IntToText(count);
  windows.WriteAt(13, 7, "Question file had " + counted + " questions", kWhiteOnBlue);
  windows.WriteAt(14, 7, "Reseting question count to " + counted, kWhiteOnBlue);
  WriteQuestionCount(utility, file, header, count);
  file.Close();
  utility.PauseBox();
  windows.CloseWindow();
}

void MergeNewQuestionFile(UtilityContext& utility) {
  TextWindows& windows = utility.Windows();
  utility.ClearNonStop();
  QuestionMerge merge(utility, utility.TheClock());
  switch (merge.Start()) {
    case QuestionMerge::Begun::NoQuestionFile:
      utility.ErrorBox(kNoQuestionFile);
      return;
    case QuestionMerge::Begun::NoNewQuestionFile:
      utility.ErrorBox(kNoNewQuestionFile, kBlackShadow);
      return;
    case QuestionMerge::Begun::InUse:
      utility.ErrorBox(kNewQuestionFileInUse);
      return;
    case QuestionMerge::Begun::Ready:
      break;
  }
  OpenProgressWindow(windows);
  merge.Finish([&windows](int count) { ShowProgress(windows, "Merging record ", count); });
  utility.PauseBox();
  windows.CloseWindow();
  VerifyQuestionFile(utility);
}

// "question.txt" is written whole and put in place, so a cut-short run never leaves a partial
// text file to be converted back.
void ConvertQuestionFileToTextFile(UtilityContext& utility) {
  TextWindows& windows = utility.Windows();
  utility.ClearNonStop();
  DosFile questions;
  if (!OpenOrReport(utility, questions, kUtilQuestionFile, OpenMode::Read, kNoQuestionFile)) {
    return;
  }
  FileRewrite text;
  utility.CheckFile(text.Begin(kQuestionTextFile));
  OpenProgressWindow(windows);
  windows.WriteAt(7, 7, "Converting...", kWhiteOnBlue);
  WriteQuestionLines(utility, questions, text,
                     [&windows](int n) { ShowProgress(windows, "Converting ... ", n); });
  questions.Close();
  Commit(utility, text);
  utility.PauseBox();
  windows.CloseWindow();
}

// The question file is built whole and replaces the old one only once complete. Its header
// takes the text file's first number; the recount then sets it from the records.
void ConvertQuestionTextFileToQuestionFile(UtilityContext& utility) {
  TextWindows& windows = utility.Windows();
  utility.ClearNonStop();
  DosFile text;
  if (!OpenOrReport(utility, text, kQuestionTextFile, OpenMode::Read, kNoQuestionTextFile)) return;
  FileRewrite questions;
  utility.CheckFile(questions.Begin(kUtilQuestionFile));
  OpenProgressWindow(windows);
  TextReader reader(text);
  WriteQuestionRecords(utility, reader, questions,
                       [&windows](int n) { ShowProgress(windows, "Converting ... ", n); });
  text.Close();
  Commit(utility, questions);
  utility.PauseBox();
  VerifyQuestionFile(utility);
  windows.CloseWindow();
}

// The page figure starts at the pages the file's questions fill (the header's count may be stale)
// and drops as each page is done, down to 0.
void PrintQuestionFile(UtilityContext& utility) {
  TextWindows& windows = utility.Windows();
  if (!utility.PrinterReady()) return;
  DosFile questions;
  if (!OpenOrReport(utility, questions, kUtilQuestionFile, OpenMode::Read, kNoQuestionFile)) {
    return;
  }
  const std::int64_t size = questions.Size();
  if (size < 0) utility.RunTimeStop(kRunErrorReadPastEnd);
  const std::int64_t held = std::max<std::int64_t>(0, size / kRecordSize - 1);
  std::int32_t pages = static_cast<std::int32_t>((held + kQuestionsPerPage - 1) / kQuestionsPerPage);
  QuestionRecord header{};
  utility.ReadRecord(questions, header);
  windows.OpenWindow(10, 25, 3, 35, kWhiteOnBlue, kYellowOnBlue, frame_style::kDouble,
                     kBlackShadow, true, true);
  windows.WriteInWindow(1, 2, "Pages remaining ... " + IntToText(pages));
  utility.PrintLine("\f");
  std::int32_t number = 0;
  std::int32_t onPage = 0;
  // Written over the whole line, so a figure with fewer digits leaves none of the last one.
  auto showPages = [&] {
    pages = std::max(0, pages - 1);
    windows.WriteInWindow(1, 2, PadRight("Pages remaining ...  " + IntToText(pages), 31));
  };
  QuestionRecord record;
  while (utility.ReadRecord(questions, record)) {
    ++number;
    utility.PrintLine(PrintedQuestionLine(number, record));
    utility.PrintLine(PrintedAnswerLine(record));
    if (++onPage >= kQuestionsPerPage) {
      onPage = 0;
      utility.PrintLine("\f");
      showPages();
    }
    if (utility.PrintoutStopped()) {
      // Stopped after this question; a form feed leaves the paper at the top of a page.
      if (onPage > 0) utility.PrintLine("\f");
      windows.WriteInWindow(1, 2, PadRight("Stopped after question " + IntToText(number), 31));
      utility.PauseBox();
      windows.CloseWindow();
      return;
    }
  }
  // A last page that is not full ends without a form feed; the figure still reaches 0.
  if (onPage > 0) showPages();
  utility.Screen().Present();  // the sysop sees the 0 before the window goes
  windows.CloseWindow();
  questions.Close();
  utility.PauseBox();
}

void EditQuestionFile(UtilityContext& utility) {
  TextWindows& windows = utility.Windows();
  windows.OpenWindow(1, 1, 25, 80, ColourAttribute(kLightGrey, kBlack),
                     ColourAttribute(kLightGrey, kBlack), frame_style::kDouble, 0, false, false);
  DosFile file;
  if (!OpenOrReport(utility, file, kUtilQuestionFile, OpenMode::ReadWrite, kNoQuestionFile)) {
    windows.CloseWindow();
    return;
  }
  QuestionRecord header{};
  int last = utility.ReadRecord(file, header) ? TextToInt(header.QuestionText.Get()) : 0;
  EditFlags flags;
  windows.ShowCursor();  // for the number typed
  while (!utility.KeyboardGone()) {
    windows.ClearWindow();
    windows.CentreAt(20, 2, 79,
                     "Enter 0 to return to menu" + std::string(21, ' ') + "ESC - Abort edit",
                     ColourAttribute(kLightCyan, kBlack));
    windows.TextColour(kLightGreen);
    windows.GotoInWindow(50, 5);
    windows.Write("Last Question: " + PadLeft(IntToText(last), 5));
    std::int16_t number = 0;
    utility.Editor().EditNumber(true, 2, 5, "Enter Question Number  ", number, 5, 0, 9999,
                                utility.LastKey);
    // Esc at the number backs out of the item, as 0 does, whatever number was typed.
    if (number == 0 || utility.LastKey == keycode::kEsc) break;
    EditQuestion(utility, file, number, last, flags);
  }
  file.Close();
  windows.ClearWindow();
  windows.HideCursor();
  if (flags.QuestionsRemoved) RebuildQuestionFile(utility);
  windows.CloseWindow();
  if (flags.QuestionsAdded || flags.QuestionsRemoved) VerifyQuestionFile(utility);
}

// --- the file work shared with the upkeep commands ------------------------------------------

int CountQuestions(UtilityFiles& files, DosFile& file, const std::function<void(int)>& counted) {
  int count = 0;
  QuestionRecord record;
  while (files.ReadRecord(file, record)) Tell(counted, ++count);
  return count;
}

void WriteQuestionCount(UtilityFiles& files, DosFile& file, QuestionRecord& header, int count) {
  header.QuestionText.Set(IntToText(count));
  header.AnswerText.Set("0");
  files.CheckFile(file.Seek(0));
  files.WriteRecord(file, header);
}

QuestionMerge::Begun QuestionMerge::Start() {
  // Opened for writing, as the file it adds to: one that may not be written is not replaced.
  if (questions_.Open(kUtilQuestionFile, OpenMode::ReadWrite) != 0) return Begun::NoQuestionFile;
  if (int error = newQuestions_.Open(kUtilNewQuestionFile, OpenMode::ReadWrite); error != 0) {
    questions_.Close();
    if (DosFile::Exists(kUtilNewQuestionFile)) files_.RunTimeStop(error);
    return Begun::NoNewQuestionFile;
  }
  LockWait wait{clock_};
  wait.limitMs = waitMs_;
  if (int error = newQuestionsLock_.Lock(kUtilNewQuestionFile, wait); error != 0) {
    questions_.Close();
    newQuestions_.Close();
    if (error == kDosLockViolation) return Begun::InUse;
    files_.RunTimeStop(error);
  }
  files_.CheckFile(merged_.Begin(kUtilQuestionFile));
  for (const QuestionRecord& record : ReadAllRecords(files_, questions_)) {
    files_.WriteRecord(merged_, record);
  }
  questions_.Close();
  return Begun::Ready;
}

int QuestionMerge::Finish(const std::function<void(int)>& merged) {
  int count = 0;
  TextReader reader(newQuestions_);
  while (!reader.AtEnd()) {
    QuestionLine line = ParseQuestionLine(reader.ReadLine());
    if (line.Question.empty() && line.Answer.empty()) continue;
    Tell(merged, ++count);
    files_.WriteRecord(merged_, NewRecord(line.Question, line.Answer));
  }
  CheckTextRead(files_, reader);
  if (count > 0) {
    Commit(files_, merged_);
  } else {
    merged_.Abandon();  // nothing to add: the question file stays as it is
  }
  files_.CheckFile(newQuestions_.Seek(0));
  files_.CheckFile(newQuestions_.TruncateHere());
  newQuestions_.Close();
  newQuestionsLock_.Release();
  return count;
}

int WriteQuestionLines(UtilityFiles& files, DosFile& questions, FileRewrite& text,
                       const std::function<void(int)>& written) {
  int n = 0;
  QuestionRecord record;
  while (files.ReadRecord(questions, record)) {
    Tell(written, ++n);
    std::string line = record.QuestionText.Get() + "," + record.AnswerText.Get() + "\r\n";
    files.CheckWrite(text.Write(line), line.size());
  }
  return n;
}

int WriteQuestionRecords(UtilityFiles& files, TextReader& text, FileRewrite& questions,
                         const std::function<void(int)>& converted) {
  std::string first = text.ReadLine();
  files.WriteRecord(questions, NewRecord(first.substr(0, first.find(',')), " "));
  int n = 0;
  while (!text.AtEnd()) {
    Tell(converted, ++n);
    QuestionLine line = ParseQuestionLine(text.ReadLine());
    files.WriteRecord(questions, NewRecord(line.Question, line.Answer));
  }
  CheckTextRead(files, text);
  return n;
}

std::string PrintedQuestionLine(int number, const QuestionRecord& record) {
  return "Question " + PadLeft(IntToText(number), 5) + "  " + record.QuestionText.Get();
}

std::string PrintedAnswerLine(const QuestionRecord& record) {
  return "Answer" + std::string(10, ' ') + record.AnswerText.Get();
}

}  // namespace brimwold
