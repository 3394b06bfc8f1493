/*
 * Picks the question whose turn it is by way of a one-record pointer file, and appends questions
 * sent in by callers to a text file. LoadQuestion reads the number from the pointer file, fits it
 * to the question file's count and fetches that record into the QuestionState. The two advance
 * functions need that state from an earlier load, and write the following number back.
 * Contributions go their own way and do not touch the state.
 */
#include "game/questions.h"

#include <algorithm>
#include <cstring>

#include "platform/base/text_utils.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/file_rewrite.h"

namespace brimwold {
namespace {

constexpr std::size_t kRecordSize = sizeof(QuestionRecord);

QuestionRecord NumberRecord(QuestionRecord r, int number) {
  // The number is stored as text in the question field; `r` is a copy, so the caller's record
  // stays as it was and its other fields are carried along.
  r.QuestionText.Set(IntToText(number));
  r.AnswerText.Set("0");
  return r;
}

FileFailure WritePointer(const QuestionRecord& r, std::string_view name) {
  FileRewrite out;
  if (int err = out.Begin(name); err != 0) return FileFailure::Of(err, name);
  if (out.Write(RecordBytes(r).data(), kRecordSize).error != 0) {
    return FileFailure::Of(kRunErrorWrite, name);
  }
  if (int err = out.Commit(); err != 0) return FileFailure::Of(err, name);
  return FileFailure::None();
}

bool ReadRecord(LayerFiles& files, DosFile& file, QuestionRecord& r) {
  std::uint8_t data[kRecordSize];
  // A part-record counts as a failure, and `r` is then left unchanged.
  if (files.Read(file, data, kRecordSize) != static_cast<long>(kRecordSize)) return false;
  r = RecordFromBytes<QuestionRecord>(data);
  return true;
}

QuestionLoad Failure(int dosError, std::string_view name) {
  return {QuestionStatus::Failed, FileFailure::Of(dosError, name)};
}

}  // namespace

QuestionLoad LoadQuestion(QuestionState& state, LayerFiles& files,
                          std::string_view questionFileName,
                          std::string_view nextQuestionFileName) {
  DosFile pointer;
  if (!files.Open(pointer, nextQuestionFileName, OpenMode::Read)) {
    if (LayerFiles::Exists(nextQuestionFileName)) {
      // Made by another node's visit since the open found none: read it as made.
      if (files.LastError() == kDosFileNotFound) return {QuestionStatus::PointerCreated, {}};
      // A pointer file that is there but will not open is not silently reset to the start.
      return {QuestionStatus::Failed, OpenFailure(files, nextQuestionFileName)};
    }
    // The new pointer is written but not read into `state`, so after PointerCreated the caller has
    // to load again before a question is there.
    QuestionRecord fresh;
    std::memset(&fresh, 0, sizeof fresh);
    FileFailure f = WritePointer(NumberRecord(fresh, kFirstQuestionNumber), nextQuestionFileName);
    if (f.Failed()) return {QuestionStatus::Failed, f};
    return {QuestionStatus::PointerCreated, {}};
  }
  if (!ReadRecord(files, pointer, state.Pointer)) {
    return Failure(kRunErrorReadPastEnd, nextQuestionFileName);
  }
  pointer.Close();
  // Only this number is corrected below; state.Pointer keeps the text as read, which
  // AdvanceQuestionOnce needs for its comparison.
  state.NextQuestionNumber = TextToInt(state.Pointer.QuestionText.Get());

  DosFile pool;
  if (!files.Open(pool, questionFileName, OpenMode::Read)) {
    return {QuestionStatus::QuestionFileMissing, {}};
  }
  QuestionRecord header;
  if (!ReadRecord(files, pool, header)) return Failure(kRunErrorReadPastEnd, questionFileName);
  state.QuestionCount = TextToInt(header.QuestionText.Get());
  // The header takes up record 1, so a count of 10 puts the last question in record 11. A stored
  // 12, left after the last question was used, therefore goes back to the first, as does a number
  // below the first.
  if (state.NextQuestionNumber > state.QuestionCount + 1 ||
      state.NextQuestionNumber < kFirstQuestionNumber) {
    state.NextQuestionNumber = kFirstQuestionNumber;
  }
  // Records are numbered from 1, so number 2 starts one record size into the file, just behind the
  // header. The cast comes first to keep the product in 64 bits.
  std::int64_t offset = static_cast<std::int64_t>(state.NextQuestionNumber - 1) * kRecordSize;
  if (!files.Seek(pool, offset) || !ReadRecord(files, pool, state.Question)) {
    return Failure(kRunErrorReadPastEnd, questionFileName);
  }
  return {QuestionStatus::Loaded, {}};
}

FileFailure AdvanceQuestion(const QuestionState& state, std::string_view nextQuestionFileName) {
  // May store a number one past the last question; the next LoadQuestion brings it back to the
  // first.
  return WritePointer(NumberRecord(state.Pointer, state.NextQuestionNumber + 1),
                      nextQuestionFileName);
}

FileFailure AdvanceQuestionOnce(const QuestionState& state, LayerFiles& files,
                                std::string_view nextQuestionFileName) {
  // With no pointer file there is nothing to move on, and LoadQuestion makes a new one at the
  // first question.
  if (!LayerFiles::Exists(nextQuestionFileName)) return FileFailure::None();
  DosFile pointer;
  if (FileFailure f = OpenExisting(files, pointer, nextQuestionFileName); f.Failed()) return f;
  QuestionRecord now;
  if (!ReadRecord(files, pointer, now)) {
    return FileFailure::Of(kRunErrorReadPastEnd, nextQuestionFileName);
  }
  pointer.Close();
  // Compared with the stored text and not with NextQuestionNumber, which may have been set back.
  // With 10 questions and a stored 12, the file still says 12 while NextQuestionNumber is the
  // first number; comparing those two would look like another node's advance and the pointer would
  // stay at 12.
  if (TextToInt(now.QuestionText.Get()) != TextToInt(state.Pointer.QuestionText.Get())) {
    return FileFailure::None();  // another node's turn has moved it on already
  }
  return WritePointer(NumberRecord(now, state.NextQuestionNumber + 1), nextQuestionFileName);
}

std::string ContributionLine(std::string_view question, std::string_view answer,
                             std::string_view callerName) {
  // Commas separate the three fields, so those inside the question and the answer become blanks
  // first.
  return CommasToBlanks(question) + "," + CommasToBlanks(answer) + "," + std::string(callerName);
}

FileFailure AppendContribution(LayerFiles& files, std::string_view newQuestionFileName,
                               std::string_view question, std::string_view answer,
                               std::string_view callerName) {
  DosFile out;
  if (!files.OpenForAppending(out, newQuestionFileName)) {
    return OpenFailure(files, newQuestionFileName);
  }
  if (!files.Append(out, ContributionLine(question, answer, callerName) + "\r\n")) {
    return FileFailure::Of(kRunErrorWrite, newQuestionFileName);
  }
  return FileFailure::None();
}

}  // namespace brimwold
