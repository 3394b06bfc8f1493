/*
 * Turns the ladder and the player records into fixed-width text lines ending in CR LF, and writes
 * them as a plain file and a coloured twin. Names are joined into pyramid rows, which serve both
 * the ladder bulletin and the standings screen. One builder makes both ladder bulletins, and a
 * null colour function leaves the escapes out. The two writers stop at the first failure and
 * return it; neither takes a lock.
 */
#include "game/standings.h"

#include <array>

#include "platform/base/text_utils.h"

namespace brimwold {
namespace {

constexpr std::size_t kNameWidth = 10;
constexpr std::size_t kFullNameWidth = 30;
constexpr std::size_t kPointsWidth = 8;
constexpr std::array<int, kPyramidRows> kRowColours = {1, 7, 6, 2, 3, 5, 8};
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kPointsTitle = "Brimwold - Point Standings";

std::string Line(std::string_view text) { return std::string(text) + std::string(kLineEnd); }

// The rows above hold row * (row - 1) / 2 entries in all, so row 4 starts at 4 * 3 / 2 + 1 = 7,
// and row 7 at 22, ending at 28.
int FirstEntryOfRow(int row) { return row * (row - 1) / 2 + 1; }

std::string PointsField(std::int32_t points) {
  std::string digits = std::to_string(points);
  // Eight or more characters, a minus sign included, go out whole, so the line grows rather than
  // losing digits; 1250 gets four blanks in front.
  if (digits.size() >= kPointsWidth) return digits;
  return std::string(kPointsWidth - digits.size(), ' ') + digits;
}

std::string PaddedFullName(const PlayerRecord& player) {
  std::string name = ShownName(player.FullName);
  name.resize(kFullNameWidth, ' ');
  return name;
}

// The ladder bulletin's lines; `colour` is asked for the escape in front of each text line, the
// lines holding one blank carry none.
std::string LadderBulletin(const Ladder& ladder, std::string_view bbsName, bool zellOption,
                           const ColourFn* colour) {
  // The text is centred before the escape goes in front, so the escape does not count towards the
  // width.
  auto text = [&](int slot, std::string_view t) {
    return Line((colour ? (*colour)(slot) : std::string()) + Centre(t));
  };
  std::string out = text(6, std::string(bbsName) + " presents");
  out += text(7, LadderTitle(ladder, zellOption));
  out += Line(" ");
  for (int row = 1; row <= kPyramidRows; ++row) {
    // The row is centred already.
    out += Line((colour ? (*colour)(PyramidRowColour(row)) : std::string()) +
                PyramidRow(ladder, row));
    out += Line(" ");
  }
  out += Line(" ");
  out += colour ? text(2, "Have your tried your luck lately!")
                : text(2, "Have you tried your luck lately!");
  return out;
}

}  // namespace

std::string PyramidName(const Ladder& ladder, int entry) {
  std::string name;
  // Entries past PlayerCount are not read; their name stays empty and becomes underscores below.
  if (entry >= 1 && entry <= ladder.PlayerCount) {
    name = ShownName(ladder.Entry(entry).LastName);
  }
  if (name.empty()) name = std::string(kNameWidth, '_');
  // Pads a short name and cuts a long one: LastName holds up to 15 characters, of which 10 are
  // shown.
  name.resize(kNameWidth, ' ');
  return name;
}

std::string PyramidRow(const Ladder& ladder, int row) {
  std::string joined;
  int first = FirstEntryOfRow(row);
  // Row 3 joins entries 4, 5 and 6 to 3 * 10 + 2 = 32 characters; row 7 comes to 76.
  for (int entry = first; entry < first + row; ++entry) {
    if (entry > first) joined += ' ';
    joined += PyramidName(ladder, entry);
  }
  return Centre(joined);
}

// Needs a row from 1 to 7, as the index is not checked.
int PyramidRowColour(int row) { return kRowColours[static_cast<std::size_t>(row - 1)]; }

std::string_view LadderTitle(const Ladder& ladder, bool zellOption) {
  // The count is tested before entry 1 is read, so an empty ladder gets the usual title.
  if (zellOption && ladder.PlayerCount >= 1 && ladder.Entry(1).Sex == 'F') return "Larkmere";
  return "Brimwold";
}

std::string PointsBulletinLine(const PlayerRecord& player) {
  return PaddedFullName(player) + PointsField(player.Points.Get());
}

std::string PlainPointsBulletin(std::span<const PlayerRecord> players) {
  std::string out = Line(kPointsTitle);
  for (const PlayerRecord& p : players) out += Line(PointsBulletinLine(p));
  return out;
}

std::string AnsiPointsBulletin(std::span<const PlayerRecord> players, const ColourFn& colour) {
  std::string out = Line(colour(3) + std::string(kPointsTitle));
  for (const PlayerRecord& p : players) {
    std::string line = colour(2) + PaddedFullName(p);
    // The second escape is asked for in a statement of its own, because C++ does not fix the order
    // in which the operands of one + expression are evaluated.
    line += colour(7) + PointsField(p.Points.Get());
    out += Line(line);
  }
  return out;
}

FileFailure WritePointsBulletin(LayerFiles& files, std::string_view playerFileName,
                                const ColourFn& colour, std::string_view plainName,
                                std::string_view ansiName) {
  DosFile in;
  if (FileFailure f = OpenExisting(files, in, playerFileName); f.Failed()) return f;
  std::vector<PlayerRecord> players;
  if (FileFailure f = ReadPlayerRecords(files, in, playerFileName, players); f.Failed()) return f;
  // The records are in memory now, so the player file is closed before either bulletin is written.
  in.Close();
  if (FileFailure f = RewriteWholeFile(plainName, PlainPointsBulletin(players)); f.Failed()) {
    return f;
  }
  return RewriteWholeFile(ansiName, AnsiPointsBulletin(players, colour));
}

std::string PlainLadderBulletin(const Ladder& ladder, std::string_view bbsName, bool zellOption) {
  return LadderBulletin(ladder, bbsName, zellOption, nullptr);
}

std::string AnsiLadderBulletin(const Ladder& ladder, std::string_view bbsName, bool zellOption,
                               const ColourFn& colour) {
  return LadderBulletin(ladder, bbsName, zellOption, &colour);
}

FileFailure WriteLadderBulletin(const Ladder& ladder, std::string_view bulletinPath,
                                std::string_view bbsName, bool zellOption,
                                const ColourFn& colour) {
  std::string plain = PlainLadderBulletin(ladder, bbsName, zellOption);
  if (FileFailure f = RewriteWholeFile(bulletinPath, plain); f.Failed()) return f;
  std::string ansiPath = std::string(bulletinPath) + "G";
  return RewriteWholeFile(ansiPath, AnsiLadderBulletin(ladder, bbsName, zellOption, colour));
}

}  // namespace brimwold
