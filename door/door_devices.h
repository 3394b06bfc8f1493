// What the door layer runs on, and how the door program ends. The program's main passes the real
// devices; tests pass stand-ins.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/clock.h"
#include "platform/console/keyboard.h"
#include "platform/console/local_screen.h"
#include "platform/line/serial_line.h"

namespace brimwold {

// How the program ends: DoorEnd and FatalError finish their work and then unwind to the
// program's main with the exit code, so every file, descriptor and terminal mode is released
// on the way out.
struct DoorExit {
  int code;
};

struct DoorDevices {
  Clock* clock = nullptr;
  LocalScreen* screen = nullptr;
  Keyboard* keyboard = nullptr;
  // Opens the caller's line of this name (a device, "stdio" or "fd:N"); nullptr when it fails,
  // with `reason` saying why (a text that begins with the name), or left empty.
  std::function<std::unique_ptr<SerialLine>(const std::string& name, std::string& reason)>
      openLine;
  // Takes a line for standard error, for the BBS's log: why the door did not start, or a
  // failure the visit goes on past (a web ladder that could not be written).
  std::function<void(std::string_view)> errorLine;
  // The environment (TSLDEBUG, COMSPEC, ...): empty when a variable is not set.
  std::function<std::string(const std::string&)> environment;
  // Set by SIGTERM / SIGHUP: the BBS took the node down; treated as a lost carrier.
  const volatile int* hangupSignal = nullptr;
  // Prints a text on printer "LPT" + number (the sysop's printer); false when it cannot.
  std::function<bool(const std::string& device, std::string_view text)> print;
  // Runs the sysop's DOS shell with the terminal in its normal mode.
  std::function<void(const std::string& program)> runShell;

  bool HangupSignalled() const { return hangupSignal != nullptr && *hangupSignal != 0; }
  std::string Environment(const std::string& name) const {
    return environment ? environment(name) : std::string();
  }
};

}  // namespace brimwold
