#include "tests/support/tcp_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace brimwold::testing {

namespace {

long long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

TcpConnection::TcpConnection() {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bool ok = listener >= 0 &&
            ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener, 1) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  if (ok) {
    caller_ = ::socket(AF_INET, SOCK_STREAM, 0);
    ok = caller_ >= 0 &&
         ::connect(caller_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  if (ok) door_ = ::accept(listener, nullptr, nullptr);
  if (listener >= 0) ::close(listener);
  if (door_ < 0) {
    CloseCaller();
    throw std::runtime_error("no loopback TCP connection");
  }
}

TcpConnection::~TcpConnection() {
  CloseDoor();
  CloseCaller();
}

void TcpConnection::CloseDoor() {
  if (door_ >= 0) ::close(door_);
  door_ = -1;
}

void TcpConnection::CloseCaller() {
  if (caller_ >= 0) ::close(caller_);
  caller_ = -1;
}

void TcpConnection::Write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(caller_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void TcpConnection::ReadFor(int ms) { ReadUntil(std::string(1, '\0') + "never", ms); }

bool TcpConnection::ReadUntil(const std::string& text, int timeoutMs) {
  long long end = NowMs() + timeoutMs;
  for (;;) {
    if (received_.find(text) != std::string::npos) return true;
    long long left = end - NowMs();
    if (left <= 0 || caller_ < 0) return false;
    pollfd p{caller_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::recv(caller_, buffer, sizeof buffer, 0);
    if (n <= 0) {  // the door hung up: nothing more will come
      CloseCaller();
      return false;
    }
    received_.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace brimwold::testing
