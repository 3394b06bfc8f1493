// VORNFIX: backs up the player file to "VORN.bak" and rewrites it with every player's standing
// cleared, names and sex kept.
#pragma once

#include <iosfwd>
#include <optional>
#include <string_view>

#include "game/records/player_record.h"
#include "platform/base/clock.h"
#include "platform/runtime/run_time_error.h"

namespace brimwold {

inline constexpr std::string_view kFixPrompt = "Enter user file name (Default = VORN.USR)";
inline constexpr std::string_view kFixDefaultFile = "vorn.usr";
inline constexpr std::string_view kFixBackupFile = "VORN.bak";
inline constexpr std::string_view kFixNotFound = "User file not found or access denied";
inline constexpr std::string_view kFixInUse =
    "User file in use by a game on another node or by VORNUTIL: nothing was changed";

// LastOn emptied (its character bytes kept), Position, TimesChallenged, TimesLost,
// LostOnQuestion and Points 0; everything else as it was.
void ClearStanding(PlayerRecord& record);

struct FixResult {
  bool notFound = false;              // the player file could not be opened; nothing written
  bool inUse = false;                 // another program holds its lock; nothing written
  std::optional<RunTimeError> fault;  // what stopped the tool part-way
};

// Backs up and clears the named player file, holding its lock from the read to the write. A
// door saving a turn holds it for a moment: the tool waits for it on `clock`, and says the file
// is in use only when it stays held for the whole wait (a program that hangs).
FixResult FixPlayerFile(std::string_view name, Clock& clock);

// The whole dialogue: the prompt on `out`, the name from a line of `in`, the message when the
// file cannot be opened or is in use. nullopt for an orderly end.
std::optional<RunTimeError> RunPlayerFix(std::istream& in, std::ostream& out, Clock& clock);

}  // namespace brimwold
