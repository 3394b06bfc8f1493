/*
 * Builds a file's new content in a temporary sibling and renames it over the target at the end.
 * Begin creates and opens the sibling, Write remembers the first failure, and Commit renames only
 * after a clean sync. A non-empty temp_ marks a sibling that Abandon must still delete.
 */
#include "platform/file_rewrite.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_path.h"

namespace brimwold {

FileRewrite::~FileRewrite() { Abandon(); }

int FileRewrite::Begin(std::string_view dosName) {
  Abandon();
  error_ = 0;
  target_ = ResolveDosPath(dosName);
  // A folder of that name would only be found out when the finished file is put in place.
  struct stat existing;
  if (stat(target_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return kDosAccessDenied;
  std::size_t slash = target_.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // The same directory keeps the rename within one filesystem: "save/a.dat" gives
  // "save/.a.dat.XXXXXX", whose X's mkstemp overwrites in place.
  std::string pattern = dir + "." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) return kDosPathNotFound;
    return DosErrorFromErrno(err);
  }
  temp_ = name.data();
  // The new file keeps the old one's permissions; a new file gets the usual ones.
  struct stat st;
  // umask() reports the mask only by replacing it, so it is put back at once. With 022 a new file
  // gets 0644, not mkstemp's 0600.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~mask));
  ::close(fd);
  int err = file_.OpenNative(temp_, OpenMode::ReadWrite);
  if (err != 0) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  return err;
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
  // Synced before the rename, so the target's name never moves to content whose sync failed.
  int err = file_.Sync();
  file_.Close();
  if (err == 0 && std::rename(temp_.c_str(), target_.c_str()) != 0) {
    err = DosErrorFromErrno(errno);
  }
  if (err != 0) {
    ::unlink(temp_.c_str());
  }
  // After a rename the temporary name is gone, so a later Abandon must not unlink it.
  temp_.clear();
  return err;
}

void FileRewrite::Abandon() {
  file_.Close();
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace brimwold
