/*
 * Builds one dated log line and appends it to the open log file; DoorLog keeps the file name given
 * to Open so that a later failed write can report it.
 */
#include "game/door_log.h"

#include "platform/base/text_utils.h"
#include "platform/dos/dos_error.h"

namespace brimwold {

std::string DoorLogLine(const LocalTime& when, std::string_view rest) {
  std::string line = DateText(when) + " " + TimeText(when) + std::string(rest);
  // With a 14-character stamp "mm-dd-yy hh:mm", 66 characters remain for `rest`; WriteLog adds CR
  // LF after the cut.
  if (line.size() > kMaxLogLine) line.resize(kMaxLogLine);
  return line;
}

FileFailure DoorLog::Open(LayerFiles& files, std::string_view name) {
  Close();
  name_ = std::string(name);
  if (!files.OpenTextAppend(file_, name)) return OpenFailure(files, name);
  return FileFailure::None();
}

FileFailure DoorLog::WriteLog(LayerFiles& files, const LocalTime& when, std::string_view rest) {
  if (!IsOpen()) return FileFailure::None();
  if (!files.Append(file_, DoorLogLine(when, rest) + "\r\n")) {
    return FileFailure::Of(kRunErrorWrite, name_);
  }
  return FileFailure::None();
}

}  // namespace brimwold
