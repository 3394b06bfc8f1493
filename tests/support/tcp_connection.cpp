#include "tests/support/tcp_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace brimwold::testing {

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

}  // namespace brimwold::testing
