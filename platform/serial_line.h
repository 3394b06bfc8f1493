// The caller's line as the serial hardware gave it: bytes in and out without blocking, the
// carrier, CTS, and the DTR and RTS controls. Lines are a terminal device, standard input and
// output, or an inherited descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"

namespace brimwold {

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // Never block: the bytes taken or given, 0 when the line has none or no room now.
  virtual std::size_t Write(const std::uint8_t* data, std::size_t size) = 0;
  virtual std::size_t Read(std::uint8_t* data, std::size_t size) = 0;
  virtual bool Carrier() = 0;  // DCD, or "the other end has not hung up"
  virtual bool Cts() = 0;      // true where the line has no modem control
  virtual void SetDtr(bool high) = 0;  // low hangs up
  virtual void SetRts(bool high) = 0;
  // Ready when bytes (or a hang-up) arrived / when there is room to send.
  virtual Waitable& ReadWaiter() = 0;
  virtual Waitable& WriteWaiter() = 0;
};

// Opens the line named by the value of TSLCOM1 / TSLCOM2 (a device path, "stdio" or "fd:N").
// On failure returns nullptr and sets `error` to a text naming the reason.
std::unique_ptr<SerialLine> OpenSerialLine(const std::string& name, std::string& error);

// The line name for port 0 or 1: the environment variable, else /dev/ttyS0 or /dev/ttyS1.
std::string SerialLineName(int port);

}  // namespace brimwold
