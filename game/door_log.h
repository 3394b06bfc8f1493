// The door log "vorn.log": one line per game event, dated and timed, at most 80 characters.
#pragma once

#include <string>
#include <string_view>

#include "door/file_access.h"
#include "game/game_files.h"
#include "platform/base/clock.h"

namespace brimwold {

inline constexpr std::string_view kDoorLogName = "vorn.log";
inline constexpr std::size_t kMaxLogLine = 80;

// What follows the date and time on each kind of line.
inline constexpr std::string_view kLogElectedToPlay = " User elected to play";
inline constexpr std::string_view kLogChallenged = " Challenged ";
inline constexpr std::string_view kLogQuestionAsked = " Question asked : ";
inline constexpr std::string_view kLogCorrectAnswer = " Correct answer: ";
inline constexpr std::string_view kLogUserAnswered = " User answerd: ";
inline constexpr std::string_view kLogAnsweredCorrectly = " User answered correctly ";
inline constexpr std::string_view kLogUserQuestion = " User question: ";
inline constexpr std::string_view kLogUserAnswer = " User answer: ";
// The turn was saved onto a ladder another node had saved while it was played; the caller's
// name follows, as the lines of several nodes mingle in one log.
inline constexpr std::string_view kLogMerged = " Merged with another node's save: ";

// mm-dd-yy, a blank, hh:mm, then `rest`; cut at 80 characters.
std::string DoorLogLine(const LocalTime& when, std::string_view rest);

// The log stays open for the visit; it is closed on every end (here at the latest).
class DoorLog {
 public:
  // Opens for appending behind the last line, creating the file when it cannot be appended to.
  FileFailure Open(LayerFiles& files, std::string_view name = kDoorLogName);
  // Writes the dated line and a line end; nothing while the log is closed.
  FileFailure WriteLog(LayerFiles& files, const LocalTime& when, std::string_view rest);
  void Close() { file_.Close(); }
  bool IsOpen() const { return file_.IsOpen(); }

 private:
  DosFile file_;
  std::string name_;
};

}  // namespace brimwold
