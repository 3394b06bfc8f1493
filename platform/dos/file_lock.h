// An exclusive lock on a file that several programs read, change and rewrite whole (the player
// file). It is held only while the holder waits for nobody (from reading the file afresh to
// having written it, milliseconds), so one who finds it taken waits for it (Lock) rather than
// giving up; only a holder that hangs keeps it for the whole wait. The rules the sysop
// programs follow on top of it are in shared_file_change.h.
//
// The lock is the kernel's (flock) on a lock file beside the file: its name with ".lck" added,
// next to the file a symbolic link names, so nodes reaching one file through links share one
// lock. The rewritten file is replaced by a new one on every save, the lock file never is, so
// the lock still means the same file afterwards. The lock ends with its holder's descriptor,
// also when the program is killed: a crash leaves no lock behind. The lock file stays on disk;
// by itself it means nothing.
//
// Usage:
//   FileLock lock;
//   int err = lock.Lock(playerFileName, LockWait{clock});  // or TryLock, which never waits
//   if (err == kDosLockViolation) { /* held all the wait: a hung holder; change nothing */ }
//   else if (err != 0) { /* the lock file cannot be made: a DOS error like any other */ }
//   ... read afresh, change, save ...
//   lock.Release();  // or let the lock go out of scope
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/clock.h"

namespace brimwold {

// A holder that waits for nobody lets the lock go within milliseconds: one still holding it
// after this long has hung.
inline constexpr int kLockWaitMs = 30000;

// How Lock waits for another holder: the lock is tried again every kLockRetryFirstMs while the
// wait is no longer than a few saves of other nodes, so that the next node takes it as soon as
// it is let go; a holder that keeps it longer is tried less and less often, down to every
// kLockRetryMaxMs. The time between tries is spent in a blocking wait.
inline constexpr int kLockRetryFirstMs = 1;
inline constexpr int kLockQuickWaitMs = 250;
inline constexpr int kLockRetryMaxMs = 50;

struct LockWait {
  explicit LockWait(Clock& waitClock) : clock(waitClock) {}
  Clock& clock;                 // the time of the wait is measured on its tick
  int limitMs = kLockWaitMs;
  std::function<void()> held;   // once, when the first try finds the lock taken
  // The wait between two tries (the door keeps its line served meanwhile); a plain sleep of
  // the clock when empty. Should it come back early, the rest of the time is slept.
  std::function<void(int ms)> pause;
};

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock() { Release(); }

  // Takes the lock of the file `dosName` names, without waiting. 0 when it is held now (also
  // when this object held it already), kDosLockViolation when another holder has it, or the
  // DOS error of the lock file (a missing folder, one that may not be written to).
  int TryLock(std::string_view dosName);
  // Takes it, waiting while another holds it: 0, kDosLockViolation when it was still held at
  // the end of the wait, or the DOS error of the lock file.
  int Lock(std::string_view dosName, const LockWait& wait);
  void Release();
  bool Held() const { return fd_ >= 0; }

  // The Linux path of the lock file that guards `dosName`.
  static std::string LockFileName(std::string_view dosName);

 private:
  int fd_ = -1;
};

}  // namespace brimwold
