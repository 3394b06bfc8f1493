/*
 * Writes text to a descriptor and tells what a descriptor or the environment's locale is. The
 * write loop keeps no state but the unwritten rest of the text: each pass looks at the caller's
 * signal flag, writes what fits, and either shortens the rest or waits for room. The descriptor
 * queries ask the system afresh on each call.
 */
#include "platform/base/descriptor_io.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace brimwold {

namespace {

bool WritableWithin(int fd, int ms) {
  pollfd p{fd, POLLOUT, 0};
  // An error or hang-up also makes poll return a positive count, so the POLLOUT bit itself has to
  // be tested.
  return ::poll(&p, 1, ms) > 0 && (p.revents & POLLOUT) != 0;
}

}  // namespace

bool WriteAllTo(int fd, std::string_view text, const volatile int* interrupted) {
  while (!text.empty()) {
    // A signal ends a blocked write early, with EINTR or with the bytes it had taken.
    if (interrupted != nullptr && *interrupted != 0 &&
        !WritableWithin(fd, kInterruptedWriteWaitMs)) {
      return false;
    }
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      // EINTR only ends this unlimited wait: the loop goes back to its top, where a flag set by
      // the signal makes the next wait a limited one.
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      // A write that takes 0 bytes ends here too, so the loop cannot spin without progress.
      return false;
    }
  }
  return true;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

DescriptorType TypeOfDescriptor(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return DescriptorType::Closed;
  if (S_ISREG(st.st_mode)) return DescriptorType::RegularFile;
  if (S_ISDIR(st.st_mode)) return DescriptorType::Folder;
  if (S_ISFIFO(st.st_mode)) return DescriptorType::Pipe;
  if (S_ISSOCK(st.st_mode)) return DescriptorType::Socket;
  if (S_ISCHR(st.st_mode) && IsTerminal(fd)) return DescriptorType::Terminal;
  return DescriptorType::Device;
}

std::string DescribedType(DescriptorType type) {
  switch (type) {
    case DescriptorType::Closed: return "not open";
    case DescriptorType::RegularFile: return "a regular file";
    case DescriptorType::Folder: return "a folder";
    case DescriptorType::Pipe: return "a pipe";
    case DescriptorType::Socket: return "a socket";
    case DescriptorType::Terminal: return "a terminal";
    case DescriptorType::Device: return "a device";
  }
  return "a device";
}

bool LocaleIsUtf8() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    value = std::getenv(name);
    // An empty variable counts as unset: LC_ALL="" with LANG="en_US.UTF-8" gives true, while
    // LC_ALL="C" hides that LANG.
    if (value && *value) break;
  }
  if (!value) return false;
  std::string v(value);
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
}

}  // namespace brimwold
