/*
 * Sends text to a printer by one of two routes, fixed when a Printout is built. With a non-empty
 * LPTn variable, the first Print opens that file or device and text is written as it comes.
 * Otherwise the text gathers in memory until Finish passes it to lp through a temporary file, so
 * without Finish nothing spooled is printed.
 */
#include "platform/dos/printer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/descriptor_io.h"
#include "platform/dos/child_process.h"
#include "platform/dos/dos_error.h"

namespace brimwold {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

bool PrintThroughSpooler(std::string_view bytes, std::string* reason) {
  char path[] = "/tmp/brimwold-print-XXXXXX";
  Descriptor spool(::mkstemp(path));
  if (spool.Get() < 0) {
    if (reason) *reason = std::strerror(errno);
    return false;
  }
  ::unlink(path);  // the open descriptor keeps it until lp has read it
  // Writing leaves the file offset at the end, so it goes back to 0; otherwise lp, given this same
  // descriptor, would find nothing to read.
  if (!WriteAllTo(spool.Get(), bytes) || ::lseek(spool.Get(), 0, SEEK_SET) != 0) {
    if (reason) *reason = "cannot write the print file";
    return false;
  }
  char lp[] = "lp";
  char silent[] = "-s";
  char* argv[] = {lp, silent, nullptr};
  int status = RunChildProgram(argv, spool.Get(), /*quiet=*/true);
  if (status != 0) {
    if (reason) *reason = status < 0 ? "lp not found" : "lp failed";
    return false;
  }
  return true;
}

}  // namespace

bool PrintToPrinter(int lptNumber, std::string_view bytes, std::string* reason) {
  Printout printout(lptNumber);
  int error = printout.Print(bytes);
  if (error == 0) error = printout.Finish();
  if (error != 0 && reason) *reason = printout.Reason();
  return error == 0;
}

bool PrinterAvailable(int lptNumber) {
  std::string name = "LPT" + std::to_string(lptNumber);
  if (const char* device = ::getenv(name.c_str()); device && *device) return true;
  // The search the spooler's start makes: PATH, or the system's path without one.
  std::string path;
  if (const char* value = ::getenv("PATH")) {
    path = value;
  } else if (std::size_t size = ::confstr(_CS_PATH, nullptr, 0); size > 0) {
    path.resize(size);
    ::confstr(_CS_PATH, path.data(), size);
    // The size confstr reports counts the closing NUL, which would otherwise become part of the
    // last folder's name.
    path.resize(size - 1);
  }
  // The bound includes path.size() so that an empty last entry is still tried as the current
  // folder: for "/bin:" (5 characters) the second pass starts at 5 and tests "./lp", then at
  // becomes 6 and the loop ends.
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find(':', at);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(at, end - at);
    std::string lp = (dir.empty() ? std::string(".") : dir) + "/lp";
    struct stat st {};
    if (::stat(lp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(lp.c_str(), X_OK) == 0) {
      return true;
    }
    at = end + 1;
  }
  return false;
}

Printout::Printout(int lptNumber) {
  std::string name = "LPT" + std::to_string(lptNumber);
  const char* device = ::getenv(name.c_str());
  if (device && *device) device_ = device;
}

Printout::~Printout() {
  if (fd_ >= 0) ::close(fd_);
}

int Printout::Print(std::string_view bytes) {
  if (device_.empty()) {
    spooled_.append(bytes);
    return 0;
  }
  if (fd_ < 0) {
    fd_ = ::open(device_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      int err = errno;
      reason_ = device_ + ": " + std::strerror(err);
      // The open creates the file, so a missing name can only be a missing folder.
      return err == ENOENT ? kDosPathNotFound : DosErrorFromErrno(err);
    }
  }
  if (!WriteAllTo(fd_, bytes, interrupted_)) {
    if (interrupted_ != nullptr && *interrupted_ != 0) return 0;  // the program is ending
    reason_ = device_ + ": " + std::strerror(errno);
    return kRunErrorWrite;
  }
  return 0;
}

int Printout::Finish() {
  if (fd_ >= 0) {
    int closed = ::close(fd_);
    // Reset before the result is checked, so neither the destructor nor a second Finish closes the
    // number again, even after a failed close.
    fd_ = -1;
    if (closed != 0) {
      reason_ = device_ + ": " + std::strerror(errno);
      return kRunErrorWrite;
    }
    return 0;
  }
  if (spooled_.empty()) return 0;
  std::string job = std::move(spooled_);
  // A moved-from string may still hold text; emptied, it lets a second Finish return 0 without
  // another job.
  spooled_.clear();
  return PrintThroughSpooler(job, &reason_) ? 0 : kRunErrorWrite;
}

}  // namespace brimwold
