#include "platform/line/serial_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/base/descriptor_io.h"

namespace brimwold {
namespace {

// A terminal put in raw mode for the visit and given back its old settings. The control modes
// (speed, data bits, parity, HUPCL) are left as the BBS set them: the door does not touch the
// port's speed or data format.
class RawTerminal {
 public:
  RawTerminal() = default;
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  ~RawTerminal() { Restore(); }

  void Take(int fd) {
    termios old;
    if (tcgetattr(fd, &old) != 0) return;
    termios raw = old;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // VMIN 1: a non-blocking read with nothing there is EAGAIN, not a false end of file.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &raw) != 0) return;
    fd_ = fd;
    saved_ = old;
  }

  void Restore() {
    if (fd_ < 0) return;
    tcsetattr(fd_, TCSANOW, &saved_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  termios saved_{};
};

// Descriptor status flags changed for the visit (O_NONBLOCK on a descriptor the BBS shares with
// us) and put back at the end.
class SavedStatusFlags {
 public:
  SavedStatusFlags() = default;
  SavedStatusFlags(const SavedStatusFlags&) = delete;
  SavedStatusFlags& operator=(const SavedStatusFlags&) = delete;
  ~SavedStatusFlags() { Restore(); }

  void SetNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return;
    if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    fd_ = fd;
    saved_ = flags;
  }

  void Restore() {
    if (fd_ < 0) return;
    fcntl(fd_, F_SETFL, saved_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int saved_ = 0;
};

bool IsSocket(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool IsTcpSocket(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return false;
  return address.ss_family == AF_INET || address.ss_family == AF_INET6;
}

// Only a pipe or a socket raises SIGPIPE when its reader is gone.
bool CanRaiseSigpipe(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

bool SameFile(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino && sa.st_rdev == sb.st_rdev;
}

bool HasModemControl(int fd) {
  int bits = 0;
  return ioctl(fd, TIOCMGET, &bits) == 0;
}

bool IsHangUpError(int error) {
  return error == EIO || error == ECONNRESET || error == EPIPE || error == ENOTCONN ||
         error == EBADF || error == ENXIO;
}

class PosixSerialLine;

class LineWaiter final : public Waitable {
 public:
  LineWaiter(const PosixSerialLine& line, bool forWriting) : line_(line), forWriting_(forWriting) {}
  int WaitDescriptor() const override;
  short WaitEvents() const override { return forWriting_ ? POLLOUT : POLLIN; }

 private:
  const PosixSerialLine& line_;
  bool forWriting_;
};

// How the line was named decides what it owns: a device path is opened and closed here;
// "stdio" and "fd:N" belong to the BBS, so only their modes are changed and put back.
struct LineSetup {
  int inFd = -1;
  int outFd = -1;
  bool ownsDescriptor = false;
};

class PosixSerialLine final : public SerialLine {
 public:
  explicit PosixSerialLine(LineSetup setup)
      : inFd_(setup.inFd),
        outFd_(setup.outFd),
        owns_(setup.ownsDescriptor),
        socket_(IsSocket(setup.inFd)),
        network_(socket_ && IsTcpSocket(setup.inFd)),
        modemControl_(!socket_ && HasModemControl(setup.inFd)),
        sigpipeGuard_(!socket_ && CanRaiseSigpipe(setup.outFd)),
        readWaiter_(*this, false),
        writeWaiter_(*this, true) {
    inTerminal_.Take(inFd_);
    inFlags_.SetNonBlocking(inFd_);
    if (outFd_ != inFd_) {
      if (!SameFile(inFd_, outFd_)) outTerminal_.Take(outFd_);
      outFlags_.SetNonBlocking(outFd_);
    }
  }

  PosixSerialLine(const PosixSerialLine&) = delete;
  PosixSerialLine& operator=(const PosixSerialLine&) = delete;
  ~PosixSerialLine() override { Release(); }

  std::size_t Write(const std::uint8_t* data, std::size_t size) override {
    // A line without a caller takes everything, as a UART goes on sending into a dead modem;
    // otherwise a dropped caller would hold every send of the closing lines.
    if (size == 0) return 0;
    if (hungUp_) return size;
    // Given back, the descriptor may block again: write only what it is ready for.
    if (restored_) {
      if (!Ready(outFd_, POLLOUT)) return 0;
      size = std::min<std::size_t>(size, 256);
    }
    iovec part{const_cast<std::uint8_t*>(data), size};
    return Send(&part, 1, size);
  }

  std::size_t WriteGathered(const std::uint8_t* first, std::size_t firstSize,
                            const std::uint8_t* second, std::size_t secondSize) override {
    if (hungUp_ || restored_ || firstSize == 0 || secondSize == 0) {
      return SerialLine::WriteGathered(first, firstSize, second, secondSize);
    }
    iovec parts[2] = {{const_cast<std::uint8_t*>(first), firstSize},
                      {const_cast<std::uint8_t*>(second), secondSize}};
    return Send(parts, 2, firstSize + secondSize);
  }

  std::size_t Read(std::uint8_t* data, std::size_t size) override {
    if (hungUp_ || size == 0) return 0;
    if (restored_ && !Ready(inFd_, POLLIN)) return 0;
    ssize_t n = read(inFd_, data, size);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0 || IsHangUpError(errno)) hungUp_ = true;
    return 0;
  }

  bool Carrier() override {
    if (hungUp_) return false;
    if (modemControl_) {
      int bits = 0;
      if (ioctl(inFd_, TIOCMGET, &bits) != 0) {
        hungUp_ = true;
        return false;
      }
      return (bits & TIOCM_CAR) != 0;
    }
    if (PeerHungUp()) hungUp_ = true;
    return !hungUp_;
  }

  bool Cts() override {
    if (!modemControl_ || hungUp_) return true;
    int bits = 0;
    if (ioctl(inFd_, TIOCMGET, &bits) != 0) return true;
    return (bits & TIOCM_CTS) != 0;
  }

  void SetDtr(bool high) override {
    if (modemControl_ && !hungUp_) {
      int bit = TIOCM_DTR;
      ioctl(inFd_, high ? TIOCMBIS : TIOCMBIC, &bit);
      return;
    }
    if (high || hungUp_) return;
    // No modem to hang up: end the connection itself. A socket is shut down for every holder;
    // a device opened here is given back and closed; a pipe or terminal of the BBS can only be
    // abandoned, the BBS sees the end when the door exits.
    if (socket_) shutdown(inFd_, SHUT_RDWR);
    hungUp_ = true;
    if (owns_) Release();
  }

  void SetRts(bool high) override {
    if (!modemControl_ || hungUp_) return;
    int bit = TIOCM_RTS;
    ioctl(inFd_, high ? TIOCMBIS : TIOCMBIC, &bit);
  }

  Waitable& ReadWaiter() override { return readWaiter_; }
  Waitable& WriteWaiter() override { return writeWaiter_; }
  bool NetworkConnection() const override { return network_; }

  void Restore() override {
    outTerminal_.Restore();
    inTerminal_.Restore();
    outFlags_.Restore();
    inFlags_.Restore();
    restored_ = true;
  }

  // A dead line has nothing to wait for; polling it would report the hang-up again and again.
  int WaitDescriptor(bool forWriting) const {
    if (hungUp_) return -1;
    return forWriting ? outFd_ : inFd_;
  }

 private:
  // Hang-up, end of file, a reset connection or a reader gone from the output side.
  bool PeerHungUp() const {
    pollfd fds[2] = {{inFd_, POLLRDHUP, 0}, {outFd_, 0, 0}};
    nfds_t count = outFd_ == inFd_ ? 1 : 2;
    if (poll(fds, count, 0) <= 0) return false;
    const short hangUp = POLLHUP | POLLERR | POLLNVAL;
    if ((fds[0].revents & (hangUp | POLLRDHUP)) != 0) return true;
    return count == 2 && (fds[1].revents & hangUp) != 0;
  }

  // The bytes the descriptor took of `total`; all of them once the caller is gone.
  std::size_t Send(iovec* parts, int count, std::size_t total) {
    ssize_t n;
    if (socket_) {
      msghdr message{};
      message.msg_iov = parts;
      message.msg_iovlen = static_cast<std::size_t>(count);
      n = sendmsg(outFd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    } else if (sigpipeGuard_) {
      n = WritevWithoutSigpipe(parts, count);
    } else {
      n = writev(outFd_, parts, count);
    }
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    if (IsHangUpError(errno)) hungUp_ = true;
    return total;
  }

  // A pipe whose reader left raises SIGPIPE, which would end the program. The signal is held
  // back for the one write and a pending one taken away, so no process-wide disposition changes
  // (the sysop's DOS shell inherits none).
  ssize_t WritevWithoutSigpipe(const iovec* parts, int count) {
    sigset_t pipeOnly, old;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeOnly, &old);
    ssize_t n = writev(outFd_, parts, count);
    int error = errno;
    if (n < 0 && error == EPIPE && !sigismember(&old, SIGPIPE)) {
      timespec none{0, 0};
      sigtimedwait(&pipeOnly, nullptr, &none);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return n;
  }

  static bool Ready(int fd, short events) {
    pollfd p{fd, events, 0};
    return poll(&p, 1, 0) == 1;
  }

  void Release() {
    if (released_) return;
    released_ = true;
    Restore();
    if (owns_) close(inFd_);
  }

  int inFd_;
  int outFd_;
  bool owns_;
  bool socket_;
  bool network_;
  bool modemControl_;
  bool sigpipeGuard_;
  bool hungUp_ = false;
  bool restored_ = false;
  bool released_ = false;
  RawTerminal inTerminal_;
  RawTerminal outTerminal_;
  SavedStatusFlags inFlags_;
  SavedStatusFlags outFlags_;
  LineWaiter readWaiter_;
  LineWaiter writeWaiter_;
};

int LineWaiter::WaitDescriptor() const { return line_.WaitDescriptor(forWriting_); }

std::optional<int> ParseDescriptor(const std::string& digits) {
  if (digits.empty()) return std::nullopt;
  int fd = -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
  if (ec != std::errc() || end != digits.data() + digits.size() || fd < 0) return std::nullopt;
  return fd;
}

// An inherited descriptor is a caller's line when it is a terminal or a connected socket, open
// both ways; anything else (a file, one end of a pipe, a closed number) is refused with why.
bool CheckInherited(int fd, const std::string& name, std::string& error) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) {
    error = name + " is not an open descriptor";
    return false;
  }
  DescriptorType type = TypeOfDescriptor(fd);
  if (type != DescriptorType::Terminal && type != DescriptorType::Socket) {
    error = name + " is " + DescribedType(type) + ", not a terminal or socket";
    return false;
  }
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (type == DescriptorType::Socket &&
      getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) {
    error = name + " is a socket that is not connected";
    return false;
  }
  if ((flags & O_ACCMODE) != O_RDWR) {
    error = name + " is not open for reading and writing";
    return false;
  }
  return true;
}

// Standard input and output may also be the two pipes a board runs its doors on; a file or a
// folder is no line.
bool CheckStandard(int fd, const char* which, std::string& error) {
  DescriptorType type = TypeOfDescriptor(fd);
  if (type == DescriptorType::Closed) {
    error = std::string("stdio: standard ") + which + " is not open";
  } else if (type == DescriptorType::RegularFile || type == DescriptorType::Folder) {
    error = std::string("stdio: standard ") + which + " is " + DescribedType(type) +
            ", not a terminal, socket or pipe";
  }
  return error.empty();
}

}  // namespace

std::unique_ptr<SerialLine> OpenSerialLine(const std::string& name, std::string& error) {
  error.clear();
  if (name.empty()) {
    error = "no line named";
    return nullptr;
  }
  if (name == "stdio") {
    if (!CheckStandard(0, "input", error) || !CheckStandard(1, "output", error)) return nullptr;
    return std::make_unique<PosixSerialLine>(LineSetup{0, 1, false});
  }
  if (name.rfind("fd:", 0) == 0) {
    std::optional<int> fd = ParseDescriptor(name.substr(3));
    if (!fd) {
      error = name + " is not a descriptor number";
      return nullptr;
    }
    if (!CheckInherited(*fd, name, error)) return nullptr;
    return std::make_unique<PosixSerialLine>(LineSetup{*fd, *fd, false});
  }
  int fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = name + ": " + strerror(errno);
    return nullptr;
  }
  if (!IsTerminal(fd)) {
    error = name + " is " + DescribedType(TypeOfDescriptor(fd)) + ", not a terminal";
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixSerialLine>(LineSetup{fd, fd, true});
}

std::string SerialLineName(int port, const std::string& setting) {
  if (port != 0 && port != 1) return {};
  if (!setting.empty()) return setting;
  return port == 0 ? "/dev/ttyS0" : "/dev/ttyS1";
}

}  // namespace brimwold
