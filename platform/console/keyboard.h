// The local keyboard as the BIOS keyboard service gave it: an ordinary key is its character
// code (a typed character in the PC character set), an extended key is 0 followed by its scan
// code.
#pragma once

#include "platform/base/clock.h"

namespace brimwold {

// The code of a character typed on a UTF-8 terminal that the PC character set has no form for
// (or bytes that were no character at all). No PC key has it: each program decides what such a
// key does (a field refuses it with the bell, a typed line takes "?").
inline constexpr int kNoPcCharacter = 0x100;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool KeyWaiting() = 0;  // never blocks
  // The next code; blocks only when no key is waiting (callers ask KeyWaiting first). A
  // keyboard that can never give a key returns 0 at once.
  virtual int ReadKey() = 0;
  // What a wait for a local key blocks on; nullptr when no key can ever arrive.
  virtual Waitable* KeyWaiter() = 0;
};

// No local keyboard (headless, or the caller's line on standard input).
class NoKeyboard final : public Keyboard {
 public:
  bool KeyWaiting() override { return false; }
  int ReadKey() override { return 0; }
  Waitable* KeyWaiter() override { return nullptr; }
};

}  // namespace brimwold
