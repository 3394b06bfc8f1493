/*
 * Makes connected loopback sockets for tests and finds out about listening ports. The constructor
 * plays both server and client in one thread: it listens, connects to itself, accepts, and drops
 * the listener, leaving one descriptor for each end. FreeTcpPort picks a number to hand to a
 * program, and WaitForTcpListener then watches the kernel's socket tables until that program is
 * listening.
 */
#include "tests/support/tcp_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace brimwold::testing {

TcpConnection::TcpConnection() {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port is still 0 at bind, so the kernel chooses one; getsockname writes it back into
  // `address`, which the connect below uses.
  bool ok = listener >= 0 &&
            ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener, 1) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  if (ok) {
    caller_ = ::socket(AF_INET, SOCK_STREAM, 0);
    ok = caller_ >= 0 &&
         ::connect(caller_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  // The connect has completed by now without an accept, because the kernel queues the connection
  // on the listener; that is why one thread is enough.
  if (ok) door_ = ::accept(listener, nullptr, nullptr);
  if (listener >= 0) ::close(listener);
  // Failure at any earlier step leaves door_ at -1. A constructor that throws gets no destructor
  // call, so the caller's end is closed here.
  if (door_ < 0) {
    CloseCaller();
    throw std::runtime_error("no loopback TCP connection");
  }
}

TcpConnection::~TcpConnection() {
  CloseDoor();
  CloseCaller();
}

int FreeTcpPort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bool ok = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  if (s >= 0) ::close(s);
  if (!ok) throw std::runtime_error("no free loopback port");
  return ntohs(address.sin_port);
}

namespace {

// The kernel's table of TCP sockets: a local address ending in the port, state 0A (LISTEN).
bool Listening(const char* table, int port) {
  // A colon and four upper-case hex digits, as the table writes ports: 2323 becomes ":0913".
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  std::ifstream in(table);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    // The table's heading line has no "0A" in the state column, so it falls through without
    // special handling.
    if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool WaitForTcpListener(int port, int timeoutMs) {
  // Counts only the pauses: a timeout of 120 gives three looks, and one of 0 gives none.
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    if (Listening("/proc/net/tcp", port) || Listening("/proc/net/tcp6", port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace brimwold::testing
