// The caller's line as the door layer holds it for the visit: the line itself (with its telnet
// and UTF-8 translations) and the serial driver over it. It is opened at start-up; while the
// caller is local, or before it is opened, it holds nothing.
#pragma once

#include <memory>

#include "door/serial_driver.h"
#include "platform/base/clock.h"
#include "platform/line/serial_line.h"
#include "platform/line/utf8_line.h"

namespace brimwold {

struct CallerLine {
  std::unique_ptr<SerialLine> line;
  // The local keyboard as the driver's waits see it; declared before the driver, which keeps a
  // pointer to it, so that it outlives the driver.
  std::unique_ptr<RehookedWaitable> keysDuringOutput;
  std::unique_ptr<SerialDriver> driver;
  Utf8Line* utf8 = nullptr;  // within `line`, when the caller may be on a UTF-8 terminal
  bool askUtf8 = false;      // ask the caller's terminal before the first screen
  bool modesKept = false;    // the fatal path gives the line's modes back only at the end

  SerialDriver* Driver() const { return driver.get(); }
  bool DriverEchoes() const { return driver && driver->EchoesLocally(); }
  bool Utf8() const { return utf8 != nullptr && utf8->On(); }
};

}  // namespace brimwold
