/*
 * Turns a failed file operation into a thrown UtilityStop, which RunStoppable catches and hands
 * back as a value; other exceptions pass through it.
 */
#include "util/utility_files.h"

namespace brimwold {

std::optional<RunTimeError> RunStoppable(const std::function<void()>& body) {
  try {
    body();
  } catch (const UtilityStop& stop) {
    return stop.error;
  }
  return std::nullopt;
}

void UtilityFiles::RunTimeStop(int number) { throw UtilityStop{RunTimeError{number, 0}}; }

// A short count stops the run even when no error was reported.
void UtilityFiles::CheckWrite(const DosFile::Transfer& written, std::size_t size) {
  if (written.error != 0 || written.count != size) RunTimeStop(kRunErrorWrite);
}

}  // namespace brimwold
