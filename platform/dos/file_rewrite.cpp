#include "platform/dos/file_rewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"

namespace brimwold {
namespace {

constexpr char kTempMarker[] = ".tmp-";
constexpr std::size_t kTempUnique = 6;  // the XXXXXX of mkstemp
constexpr int kCreateAttempts = 5;

// The temporary files of the rewrites under way, where a signal handler can reach them without
// allocating. A slot is marked used only once its path is complete.
struct TempSlot {
  volatile sig_atomic_t used = 0;
  char path[4096];
};
TempSlot tempSlots[8];

int RegisterTemp(const std::string& path) {
  if (path.size() >= sizeof tempSlots[0].path) return -1;
  for (int i = 0; i < static_cast<int>(std::size(tempSlots)); ++i) {
    TempSlot& slot = tempSlots[i];
    if (slot.used) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return i;
  }
  return -1;  // no room: a later rewrite of the same file clears it should it be left
}

void UnregisterTemp(int& slot) {
  if (slot >= 0) tempSlots[slot].used = 0;
  slot = -1;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TempPrefix(const std::string& targetName) { return "." + targetName + kTempMarker; }

bool SameFile(int fd, const std::string& path) {
  struct stat open, named;
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// A temporary file of this target that no program holds was left by a run that was killed.
void ClearLeftovers(const std::string& folder, const std::string& targetName) {
  std::string prefix = TempPrefix(targetName);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                          ::closedir);
  if (!dir) return;
  std::vector<std::string> candidates;
  while (dirent* e = ::readdir(dir.get())) {
    std::string name = e->d_name;
    if (name.size() == prefix.size() + kTempUnique && name.compare(0, prefix.size(), prefix) == 0)
      candidates.push_back(folder + name);
  }
  for (const std::string& path : candidates) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) ::unlink(path.c_str());
    ::close(fd);
  }
}

// The temporary file, created and locked; -1 with errno set when it cannot be made.
int CreateLockedTemp(const std::string& folder, const std::string& targetName, std::string& path) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string pattern = folder + TempPrefix(targetName) + std::string(kTempUnique, 'X');
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Only a clean-up of leftovers can hold it, and only for a moment.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    path = name.data();
    // Such a clean-up may have taken it between its creation and the lock: make another.
    if (SameFile(fd, path)) return fd;
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// The new file belongs to whoever the old one did and has its mode. Only root may give a file
// away; anyone else keeps at least the group (which its members may set) and the mode.
void TakeOverOwnerAndMode(int fd, const std::string& target) {
  struct stat old;
  if (::stat(target.c_str(), &old) != 0) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return;
  }
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // The new file stays the writer's own; its mode still follows the old one.
  }
  ::fchmod(fd, old.st_mode & 07777);  // after the owner: a change of owner clears set-id bits
}

}  // namespace

FileRewrite::~FileRewrite() { Abandon(); }

int FileRewrite::Begin(std::string_view dosName) {
  Abandon();
  error_ = 0;
  target_ = FollowLinks(ResolveDosPath(dosName));
  // A folder of that name would only be found out when the finished file is put in place.
  struct stat existing;
  if (::stat(target_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return kDosAccessDenied;
  std::string folder = FolderOf(target_);
  std::string name = NameOf(target_);
  ClearLeftovers(folder, name);
  int fd = CreateLockedTemp(folder, name, temp_);
  if (fd < 0) {
    int err = errno;
    temp_.clear();
    return err == ENOENT ? kDosPathNotFound : DosErrorFromErrno(err);
  }
  tempSlot_ = RegisterTemp(temp_);
  TakeOverOwnerAndMode(fd, target_);
  file_.Adopt(fd, temp_);
  return 0;
}

DosFile::Transfer FileRewrite::Write(const void* data, std::size_t size) {
  DosFile::Transfer t = file_.Write(data, size);
  if (t.error != 0 && error_ == 0) error_ = t.error;
  return t;
}

int FileRewrite::Commit() {
  if (!file_.IsOpen()) return 6;
  if (error_ != 0) {
    int err = error_;
    Abandon();
    return err;
  }
  int err = file_.Sync();
  // Renamed while still locked, so no clean-up can take it for a leftover in between.
  if (err == 0 && std::rename(temp_.c_str(), target_.c_str()) != 0) {
    err = DosErrorFromErrno(errno);
  }
  if (err != 0) ::unlink(temp_.c_str());
  file_.Close();
  UnregisterTemp(tempSlot_);
  temp_.clear();
  return err;
}

void FileRewrite::Abandon() {
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  file_.Close();
  UnregisterTemp(tempSlot_);
}

int LinkAsBackup(std::string_view dosName, std::string_view backupName) {
  const std::string source = FollowLinks(ResolveDosPath(dosName));
  const std::string target = FollowLinks(ResolveDosPath(backupName));
  struct stat existing;
  if (::stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return kDosAccessDenied;
  const std::string folder = FolderOf(target);
  ClearLeftovers(folder, NameOf(target));
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string temp = folder + TempPrefix(NameOf(target));
    for (std::size_t i = 0; i < kTempUnique; ++i) {
      temp += kLetters[static_cast<std::size_t>(::random()) % (sizeof kLetters - 1)];
    }
    if (::link(source.c_str(), temp.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return DosErrorFromErrno(errno);
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
      int err = errno;
      ::unlink(temp.c_str());
      return DosErrorFromErrno(err);
    }
    return 0;
  }
  return DosErrorFromErrno(EEXIST);
}

void RemoveTemporaryFilesNow() {
  for (TempSlot& slot : tempSlots) {
    if (!slot.used) continue;
    ::unlink(slot.path);
    slot.used = 0;
  }
}

}  // namespace brimwold
