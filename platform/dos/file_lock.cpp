#include "platform/dos/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"

namespace brimwold {

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::string FileLock::LockFileName(std::string_view dosName) {
  return FollowLinks(ResolveDosPath(dosName)) + ".lck";
}

int FileLock::TryLock(std::string_view dosName) {
  if (Held()) return 0;
  std::string path = LockFileName(dosName);
  // The lock needs no write access: a lock file another user made (say, a tool run with sudo)
  // serves as well when it can only be read. Opened without blocking, as every game file is.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    int err = errno;
    if (err == EACCES || err == EROFS) fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // O_CREAT's ENOENT is a missing folder.
    if (fd < 0) return err == ENOENT ? kDosPathNotFound : DosErrorFromErrno(err);
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? kDosLockViolation : DosErrorFromErrno(err);
  }
  fd_ = fd;
  return 0;
}

int FileLock::Lock(std::string_view dosName, const LockWait& wait) {
  int err = TryLock(dosName);
  if (err != kDosLockViolation) return err;
  if (wait.held) wait.held();
  const std::int64_t start = wait.clock.Tick();
  int retryMs = kLockRetryFirstMs;
  for (;;) {
    const std::int64_t now = wait.clock.Tick();
    const std::int64_t left = start + wait.limitMs - now;
    if (left <= 0) return kDosLockViolation;
    const int ms = static_cast<int>(std::min<std::int64_t>(retryMs, left));
    if (wait.pause) wait.pause(ms);
    // Whatever ended the pause early (a signal, a line's event), the tries never come faster.
    if (std::int64_t slept = wait.clock.Tick() - now; slept < ms) {
      wait.clock.Sleep(static_cast<int>(ms - slept));
    }
    err = TryLock(dosName);
    if (err != kDosLockViolation) return err;
    if (wait.clock.Tick() - start >= kLockQuickWaitMs) {
      retryMs = std::min(retryMs * 2, kLockRetryMaxMs);
    }
  }
}

void FileLock::Release() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace brimwold
