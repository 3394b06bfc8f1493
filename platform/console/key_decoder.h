// Terminal key sequences as PC key codes: an ordinary key is its character, an extended key 0
// followed by its scan code. Knows the sequences of xterm, tmux/screen, rxvt and the Linux
// console for the function keys, shifted function keys, Alt+letter, the cursor block and the
// Ctrl-cursor keys. On a UTF-8 terminal a typed character becomes its CP437 byte, or
// kNoPcCharacter when the PC set has none; on any other terminal a byte is its own code.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/console/keyboard.h"

namespace brimwold {

namespace scan {
constexpr int kF1 = 0x3B;       // F1-F10: 0x3B-0x44
constexpr int kShiftF1 = 0x54;  // Shift-F1-F10: 0x54-0x5D
constexpr int kHome = 0x47;
constexpr int kUp = 0x48;
constexpr int kPgUp = 0x49;
constexpr int kLeft = 0x4B;
constexpr int kRight = 0x4D;
constexpr int kEnd = 0x4F;
constexpr int kDown = 0x50;
constexpr int kPgDn = 0x51;
constexpr int kIns = 0x52;
constexpr int kDel = 0x53;
constexpr int kCtrlLeft = 0x73;
constexpr int kCtrlRight = 0x74;
constexpr int kCtrlEnd = 0x75;
constexpr int kCtrlHome = 0x77;
constexpr int kShiftTab = 0x0F;
}  // namespace scan

// The PC scan code of Alt with a letter or digit; 0 for other characters.
int AltScanCode(char ch);

// Appends the codes of the keys in `bytes` and returns how many bytes it used. A sequence cut
// short at the end is left unused for the next call, unless `final` says no more bytes came in
// time: then a lone ESC is the Esc key. Unknown sequences are dropped whole. `utf8`: the
// terminal's characters are UTF-8, as the locale says.
std::size_t DecodeKeys(std::string_view bytes, bool final, std::vector<int>& codes,
                       bool utf8 = true);

// The same for the keys of a remote caller's terminal: the CSI and SS3 sequences of its cursor
// and function keys are extended keys, each the one code kCallerExtendedKey + its scan code (a
// NUL the caller sends is the key 0); ESC followed by anything else is the Esc key and that
// byte, and bytes from 128 up are the characters the line delivered.
inline constexpr int kCallerExtendedKey = 0x200;
std::size_t DecodeCallerKeys(std::string_view bytes, bool final, std::vector<int>& codes);

}  // namespace brimwold
