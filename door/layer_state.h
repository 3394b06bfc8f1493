// The door layer's shared state for one visit: what the game reads (VisitOver, GraphicsMode,
// CallerName, ...), the caller's picture from the BBS's files, and the flags the layer's parts
// set for one another (the keys typed ahead, the sysop's switches, the visit's phases and what
// the guards found). Each part of the layer keeps its own workings to itself; only this is
// shared.
#pragma once

#include <cstdint>
#include <string>

#include "door/pcboard_files.h"
#include "door/records/pcboard_records.h"

namespace brimwold {

inline constexpr const char* kVersionText = "3.0 of 06-02-89";
inline constexpr int kNoKey = 255;  // a key that is none: a sysop's key, a refused sequence
inline constexpr std::int16_t kLinesStopped = 2000;
// Where counting line ends stops: above it only an abort (2000) takes the count, so a caller who
// is never paused gets a file of any length whole. Non-stop (-30000) is not counted at all.
inline constexpr std::int16_t kLinesCountedAtMost = 1000;
inline constexpr std::int16_t kNonStop = -30000;

struct LayerState {
  // --- what the game reads ---------------------------------------------------------------
  bool VisitOver = false;
  bool GraphicsMode = false;
  std::string CallerName;
  std::string CallerFirstName;
  int KeyboardTimeout = 0;
  std::int16_t LineCount = 0;
  std::string InputText;
  std::string DoorName;

  // --- the visit as the BBS started it -----------------------------------------------------
  bool LocalCaller = true;
  bool LocalMode = false;
  std::string ConnectSpeed;
  std::string ConfigFileName;
  std::string SystemDir;
  char RunMode = '-';
  bool NoPaging = false;
  int Port = -1;
  // The caller's picture: PCBoard's records, or what a drop file stands for.
  PcboardSys Pcb{};
  UserRecord User{};
  PcboardDat Dat{};

  // --- what the parts set for one another ----------------------------------------------------
  std::string TypeAhead;       // keys waiting to be read: the sysop's, a macro, an abort's Enter
  bool LastKeyRemote = false;  // the last key read came from the caller's line
  bool ChatActive = false;
  bool PrinterEcho = false;  // caller output also goes to the printer (Alt-P)
  bool StatusShown = false;  // the status lines are on rows 24 and 25
  char ActivityCode = '0';   // the status line's activity letter
  bool Started = false;      // DoorStart has run
  bool SignedOff = false;    // a cut-short visit has been booked: no carrier check any more
  // Output waited the keyboard time-out without the line taking a byte: the caller is gone.
  bool LineTakesNothing = false;
};

}  // namespace brimwold
