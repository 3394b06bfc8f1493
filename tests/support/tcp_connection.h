// A real TCP connection over the loopback interface, as a telnet server hands a door its caller:
// one end for the door, one for the test playing the caller's telnet client; and the ports that
// programs listen on.
#pragma once

#include <string>

#include "tests/support/program_run.h"

namespace brimwold::testing {

class TcpConnection final : public CallerEnd {
 public:
  TcpConnection();  // throws when the loopback interface refuses
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  int Door() const { return door_; }
  int Caller() const { return caller_; }
  void CloseDoor() { CloseDescriptor(door_); }      // the test's copy, once the program has its own
  void CloseCaller() { CloseDescriptor(caller_); }  // the caller hangs up
  void Write(const std::string& bytes) override { WriteAllBytes(caller_, bytes); }
  bool ReadUntil(const std::string& text, int timeoutMs, std::size_t from = 0) override {
    return ReadInto(caller_, received_, text, timeoutMs, AtEnd::Stop, from);
  }
  const std::string& Output() const override { return received_; }

 private:
  int door_ = -1;
  int caller_ = -1;
  std::string received_;
};

// A TCP port of the loopback interface that nothing listens on now.
int FreeTcpPort();
// Waits until a program listens on `port` (without connecting, which would start a door);
// false after `timeoutMs`.
bool WaitForTcpListener(int port, int timeoutMs);

}  // namespace brimwold::testing
