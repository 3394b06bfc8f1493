// The control bytes of the PC character set that the programs act on, by name: in texts, in
// files and as keys (a control key arrives as its byte).
#pragma once

#include <cstdint>

namespace brimwold {

inline constexpr std::uint8_t kNul = 0;
inline constexpr std::uint8_t kCtrlC = 3;
inline constexpr std::uint8_t kCtrlE = 5;
inline constexpr std::uint8_t kBel = 7;
inline constexpr std::uint8_t kBs = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLf = 10;
inline constexpr std::uint8_t kCtrlK = 11;
inline constexpr std::uint8_t kFf = 12;
inline constexpr std::uint8_t kCr = 13;
inline constexpr std::uint8_t kCtrlS = 19;
inline constexpr std::uint8_t kCan = 24;
inline constexpr std::uint8_t kCtrlZ = 26;  // the end-of-file mark of DOS text files
inline constexpr std::uint8_t kEsc = 27;
inline constexpr std::uint8_t kRubout = 127;  // DEL, which a terminal's Backspace key sends

}  // namespace brimwold
