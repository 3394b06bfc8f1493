// The caller's line as the serial hardware gave it: bytes in and out without blocking, the
// carrier, CTS, and the DTR and RTS controls. Lines are a terminal device, standard input and
// output, or an inherited descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/clock.h"

namespace brimwold {

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // Never block: the bytes taken or given, 0 when the line has none or no room now.
  virtual std::size_t Write(const std::uint8_t* data, std::size_t size) = 0;
  virtual std::size_t Read(std::uint8_t* data, std::size_t size) = 0;
  // Two pieces one after the other (the send ring across its wrap), as one write where the line
  // can; the bytes taken from the start of the first. By default it is two Writes.
  virtual std::size_t WriteGathered(const std::uint8_t* first, std::size_t firstSize,
                                    const std::uint8_t* second, std::size_t secondSize) {
    std::size_t taken = Write(first, firstSize);
    if (taken < firstSize || secondSize == 0) return taken;
    return taken + Write(second, secondSize);
  }
  virtual bool Carrier() = 0;  // DCD, or "the other end has not hung up"
  virtual bool Cts() = 0;      // true where the line has no modem control
  virtual void SetDtr(bool high) = 0;  // low hangs up
  virtual void SetRts(bool high) = 0;
  // Ready when bytes (or a hang-up) arrived / when there is room to send.
  virtual Waitable& ReadWaiter() = 0;
  virtual Waitable& WriteWaiter() = 0;
  // Gives the line back in the modes it was found in (the driver's close). It stays usable, as
  // the port stays usable through the BIOS after the interrupt driver is gone; destroying the
  // line restores it too.
  virtual void Restore() {}
  // A connection over the network (a TCP socket): the caller's end is a telnet client.
  virtual bool NetworkConnection() const { return false; }
};

// Opens the line named by the value of TSLCOM1 / TSLCOM2 (a device path, "stdio" or "fd:N").
// On failure returns nullptr and sets `error` to a text that begins with the line's name and
// says why ("fd:3 is a regular file, not a terminal or socket"). A device must be a terminal;
// "fd:N" a terminal or a connected socket, open both ways; standard input and output anything
// but a regular file or a folder (a board may run its doors on two pipes).
//
// A device path is opened here (O_NOCTTY, non-blocking) and closed when the line is destroyed.
// "stdio" (descriptor 0 in, 1 out) and "fd:N" (which must be open for reading and writing)
// belong to the BBS: they are made non-blocking and, when terminals, put in raw mode, and both
// are put back when the line is destroyed, but the descriptors stay open. Raw mode leaves the
// control modes (speed, data format) as they were.
// Carrier is DCD where TIOCMGET works; otherwise it lasts until hang-up, end of file, a reset
// connection or a vanished reader. Once the caller is gone, Write takes and discards everything
// (a UART sends into a dead modem just the same) and the waiters have nothing to poll.
// DTR low without modem control shuts a socket down, closes a device opened here, and otherwise
// stops using the BBS's descriptor. Writes never raise SIGPIPE: sockets use MSG_NOSIGNAL, pipes
// hold the signal back for the one write; terminals and other devices cannot raise it.
std::unique_ptr<SerialLine> OpenSerialLine(const std::string& name, std::string& error);

// The line name for port 0 or 1: `setting` (the value of TSLCOM1 / TSLCOM2) when not empty,
// else /dev/ttyS0 or /dev/ttyS1; empty for any other port.
std::string SerialLineName(int port, const std::string& setting);

}  // namespace brimwold
