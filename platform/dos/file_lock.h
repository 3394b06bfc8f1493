// An exclusive lock on a file that several programs read, change and rewrite whole (the player
// file): a program takes it before it reads the file for a change and holds it until the change
// is saved, so two of them never both work from the same old copy and one result is lost.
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
//   int err = lock.TryLock(playerFileName);  // never waits
//   if (err == kDosLockViolation) { /* another program holds it: tell the user, change nothing */ }
//   else if (err != 0) { /* the lock file cannot be made: a DOS error like any other */ }
//   ... read, change, save ...
//   lock.Release();  // or let the lock go out of scope
#pragma once

#include <string>
#include <string_view>

namespace brimwold {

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
  void Release();
  bool Held() const { return fd_ >= 0; }

  // The Linux path of the lock file that guards `dosName`.
  static std::string LockFileName(std::string_view dosName);

 private:
  int fd_ = -1;
};

}  // namespace brimwold
