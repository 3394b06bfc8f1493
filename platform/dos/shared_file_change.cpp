/*
 * Detects a change to a shared file by comparing content: Read keeps the bytes, and
 * LockIfUnchanged takes the lock, reads again and compares. Read has to come first, as the
 * comparison is with whatever bytes_ holds.
 */
#include "platform/dos/shared_file_change.h"

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"

namespace brimwold {

int ReadFileBytes(std::string_view dosName, std::string& bytes) {
  bytes.clear();
  DosFile file;
  if (int err = file.Open(dosName, OpenMode::Read); err != 0) return err;
  char block[8192];
  for (;;) {
    DosFile::Transfer t = file.Read(block, sizeof block);
    bytes.append(block, t.count);
    if (t.error != 0) return t.error;
    // A short read marks the end, so a file of exactly 8192 bytes takes a second read, which
    // returns 0 bytes.
    if (t.count < sizeof block) return 0;
  }
}

SharedFileChange::SharedFileChange(std::string_view dosName, Clock& clock, int waitMs)
    : name_(dosName), clock_(clock), waitMs_(waitMs) {}

int SharedFileChange::Lock() {
  if (!DosFile::Exists(name_)) return kDosFileNotFound;
  LockWait wait{clock_};
  wait.limitMs = waitMs_;
  return lock_.Lock(name_, wait);
}

int SharedFileChange::Read() { return ReadFileBytes(name_, bytes_); }

ChangeCheck SharedFileChange::LockIfUnchanged() {
  error_ = Lock();
  if (error_ == kDosFileNotFound) {  // removed since it was read
    error_ = 0;
    return ChangeCheck::Changed;
  }
  if (error_ == kDosLockViolation) return ChangeCheck::InUse;
  if (error_ != 0) return ChangeCheck::Failed;
  std::string now;
  error_ = ReadFileBytes(name_, now);
  if (error_ == 0 && now == bytes_) return ChangeCheck::Unchanged;
  // Only the Unchanged result keeps the lock; here it is let go before the cause is sorted out.
  Release();
  if (error_ == kDosFileNotFound) {
    error_ = 0;
    return ChangeCheck::Changed;
  }
  return error_ != 0 ? ChangeCheck::Failed : ChangeCheck::Changed;
}

}  // namespace brimwold
