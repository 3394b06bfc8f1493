/*
 * Gives DOS-style file calls over one owned POSIX descriptor, with failures turned into DOS error
 * numbers. Open, OpenNative and Create all end in OpenPath, which alone decides what may be
 * opened; the calls that take a DOS name pass it through ResolveDosPath first. An fd_ of -1 means
 * closed, and the calls that need a descriptor test for it before they touch the system. Reads,
 * writes and TruncateHere share the descriptor's own position, so their order matters.
 */
#include "platform/dos/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"

namespace brimwold {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT for a file whose folder is missing is DOS's "dir not found".
int ErrorForPath(int err, const std::string& path) {
  // With no folder "data", "data/users.dat" gives 3; with the folder there but not the file, 2. A
  // name without a slash, or directly under the root, has a folder that needs no check.
  if (err == ENOENT) {
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !IsFolder(path.substr(0, slash))) {
      return kDosPathNotFound;
    }
  }
  return DosErrorFromErrno(err);
}

}  // namespace

DosFile::DosFile(DosFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  // The moved-from object must give up the descriptor, or its destructor would close it under the
  // new owner.
  other.fd_ = -1;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

DosFile::~DosFile() { Close(); }

// Opened without blocking: a pipe without a writer, or a device waiting for its carrier, would
// hold open() for ever. A regular file then works as always; any other file stays
// non-blocking, so no read or write of it holds the program either.
int DosFile::OpenPath(const std::string& path, int flags) {
  // The old file is closed before anything can fail, so after an error the object is closed,
  // though path_ still holds the earlier path.
  Close();
  if ((flags & O_ACCMODE) != O_RDONLY && IsFolder(path)) return kDosAccessDenied;
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrorForPath(errno, path);
  struct stat st;
  // Linux opens a folder for reading without complaint, so the type is checked on the descriptor
  // itself.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kDosAccessDenied;
  }
  if (S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  path_ = path;
  return 0;
}

bool DosFile::IsRegularFile() const {
  struct stat st;
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

int DosFile::Open(std::string_view dosName, OpenMode mode) {
  return OpenNative(ResolveDosPath(dosName), mode);
}

int DosFile::OpenNative(const std::string& path, OpenMode mode) {
  int flags = mode == OpenMode::Read ? O_RDONLY : mode == OpenMode::Write ? O_WRONLY : O_RDWR;
  return OpenPath(path, flags);
}

int DosFile::Create(std::string_view dosName) {
  return OpenPath(ResolveDosPath(dosName), O_RDWR | O_CREAT | O_TRUNC);
}

// The descriptor belongs to this object from here on and Close will close it. It must not be the
// one already held, which is closed first.
void DosFile::Adopt(int fd, const std::string& path) {
  Close();
  fd_ = fd;
  path_ = path;
}

DosFile::Transfer DosFile::Read(void* buffer, std::size_t size) {
  Transfer t;
  if (fd_ < 0) {
    t.error = 6;  // invalid handle
    return t;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  // One read may bring less than asked, so it goes on until the buffer is full. With 300 bytes
  // left and 512 asked, the reads return 300 and then 0: count is 300 and error 0, so the end of
  // the file shows only in the count.
  while (t.count < size) {
    ssize_t n = ::read(fd_, out + t.count, size - t.count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      t.error = DosErrorFromErrno(errno);
      break;
    }
    if (n == 0) break;
    t.count += static_cast<std::size_t>(n);
  }
  return t;
}

DosFile::Transfer DosFile::Write(const void* data, std::size_t size) {
  Transfer t;
  if (fd_ < 0) {
    t.error = 6;
    return t;
  }
  const auto* in = static_cast<const unsigned char*>(data);
  while (t.count < size) {
    ssize_t n = ::write(fd_, in + t.count, size - t.count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so it gets a number of its own; stopping here also
      // keeps the loop from running for ever.
      t.error = n < 0 ? DosErrorFromErrno(errno) : kRunErrorWrite;
      break;
    }
    t.count += static_cast<std::size_t>(n);
  }
  return t;
}

int DosFile::Seek(std::int64_t offset) {
  if (fd_ < 0) return 6;
  return ::lseek(fd_, offset, SEEK_SET) < 0 ? DosErrorFromErrno(errno) : 0;
}

int DosFile::SeekEnd() {
  if (fd_ < 0) return 6;
  return ::lseek(fd_, 0, SEEK_END) < 0 ? DosErrorFromErrno(errno) : 0;
}

std::int64_t DosFile::Position() const { return fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_CUR); }

std::int64_t DosFile::Size() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

int DosFile::Sync() {
  if (fd_ < 0) return 6;
  return ::fsync(fd_) != 0 ? DosErrorFromErrno(errno) : 0;
}

int DosFile::TruncateHere() {
  if (fd_ < 0) return 6;
  off_t here = ::lseek(fd_, 0, SEEK_CUR);
  // If the position lies past the end, ftruncate lengthens the file with zero bytes up to it.
  if (here < 0 || ::ftruncate(fd_, here) != 0) return DosErrorFromErrno(errno);
  return 0;
}

void DosFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool DosFile::Exists(std::string_view dosName) {
  struct stat st;
  std::string path = ResolveDosPath(dosName);
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int DosFile::Delete(std::string_view dosName) {
  std::string path = ResolveDosPath(dosName);
  if (IsFolder(path)) return kDosAccessDenied;
  return ::unlink(path.c_str()) != 0 ? ErrorForPath(errno, path) : 0;
}

int DosFile::Rename(std::string_view from, std::string_view to) {
  std::string source = ResolveDosPath(from);
  std::string target = ResolveDosPath(to);
  // Exists is false for a folder, so a folder is refused here as not found.
  if (!Exists(from)) return kDosFileNotFound;
  // DOS does not rename over an existing file.
  if (Exists(to) && source != target) return kDosAccessDenied;
  // The source was just found, so a missing folder is looked for on the target's side.
  return std::rename(source.c_str(), target.c_str()) != 0 ? ErrorForPath(errno, target) : 0;
}

}  // namespace brimwold
