// The one-byte key codes of the sysop programs' screens: an ordinary key is its character, an
// extended key (0 and a scan code from the keyboard) its scan code + 142, kept to 8 bits.
#pragma once

#include <cstdint>

#include "platform/base/control_bytes.h"

namespace brimwold {

using KeyCode = std::uint8_t;

namespace keycode {
// The control keys are their control bytes.
using brimwold::kCtrlC;  // Ctrl-End arrives as this too (scan 117 + 142)
using brimwold::kCtrlE;
using brimwold::kEsc;
inline constexpr KeyCode kBackspace = kBs;
inline constexpr KeyCode kEnter = kCr;
inline constexpr KeyCode kF1 = 201;
inline constexpr KeyCode kF10 = 210;
inline constexpr KeyCode kHome = 213;
inline constexpr KeyCode kUp = 214;
inline constexpr KeyCode kPgUp = 215;
inline constexpr KeyCode kLeft = 217;
inline constexpr KeyCode kRight = 219;
inline constexpr KeyCode kEnd = 221;
inline constexpr KeyCode kDown = 222;
inline constexpr KeyCode kPgDn = 223;
inline constexpr KeyCode kIns = 224;
inline constexpr KeyCode kDel = 225;
}  // namespace keycode

inline constexpr int kExtendedKeyOffset = 142;

}  // namespace brimwold
