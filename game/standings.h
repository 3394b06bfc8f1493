// The views of the ladder: the standings pyramid of the top 28 last names, the points bulletin
// ("Vornpts" and the ANSI "Vornptsg") and the ladder bulletin at BulletinPath and BulletinPath
// + "G". The builders give the files' bytes; the writers replace the files whole.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "door/file_access.h"
#include "game/game_files.h"
#include "game/ladder.h"

namespace brimwold {

inline constexpr int kPyramidRows = 7;
inline constexpr std::string_view kPointsBulletinName = "Vornpts";
inline constexpr std::string_view kPointsBulletinAnsiName = "Vornptsg";

// The colour escape the door would send for a colour slot at that moment (the layer's Colour):
// the ANSI files are built by calling it in the order their escapes appear.
using ColourFn = std::function<std::string(int)>;

// Entry i's last name, or ten underscores for an empty or unused entry, exactly 10 characters.
std::string PyramidName(const Ladder& ladder, int entry);
// Row r (1-7) of the pyramid: its r names joined by a blank, centred.
std::string PyramidRow(const Ladder& ladder, int row);
int PyramidRowColour(int row);

// "Larkmere" with the Zell option on and a woman on top, "Brimwold" otherwise.
std::string_view LadderTitle(const Ladder& ladder, bool zellOption);

// One line of the points bulletin: the full name in 30 columns, the points right-aligned in 8.
std::string PointsBulletinLine(const PlayerRecord& player);
std::string PlainPointsBulletin(std::span<const PlayerRecord> players);
std::string AnsiPointsBulletin(std::span<const PlayerRecord> players, const ColourFn& colour);

// Both points bulletins from the player file as last saved, one line per record.
FileFailure WritePointsBulletin(LayerFiles& files, std::string_view playerFileName,
                                const ColourFn& colour,
                                std::string_view plainName = kPointsBulletinName,
                                std::string_view ansiName = kPointsBulletinAnsiName);

std::string PlainLadderBulletin(const Ladder& ladder, std::string_view bbsName, bool zellOption);
std::string AnsiLadderBulletin(const Ladder& ladder, std::string_view bbsName, bool zellOption,
                               const ColourFn& colour);

// The plain bulletin at `bulletinPath`, the ANSI one at `bulletinPath` + "G".
FileFailure WriteLadderBulletin(const Ladder& ladder, std::string_view bulletinPath,
                                std::string_view bbsName, bool zellOption,
                                const ColourFn& colour);

}  // namespace brimwold
