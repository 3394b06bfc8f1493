// The door's configuration file: 22 text lines, one setting per line in a fixed order, and the
// settings the door takes from them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos/dos_file.h"

namespace brimwold {

inline constexpr int kConfigLineCount = 22;
inline constexpr std::string_view kDefaultConfigFile = "VORN.CNF";

struct ConfigLines {
  std::array<std::string, kConfigLineCount> lines;  // a line missing from the file is empty
  int error = 0;  // the DOS error of a failed open or read, 0 when none

  const std::string& Line(int number) const { return lines[static_cast<std::size_t>(number - 1)]; }
};

// Reads the 22 lines of the named text file, or of an open one, by the text file line rules.
ConfigLines ReadConfigLines(std::string_view name);
ConfigLines ReadConfigLines(DosFile& file);

struct GameSettings {
  std::string Driver;          // line 1, as read
  std::string BbsName;
  std::string SysopFirstName;
  std::string SysopLastName;
  std::string PlayerFileName;  // case unchanged
  std::string BulletinPath;
  bool LogEnabled = false;
  int Chances = 0;             // at most 10
  bool PointsInEffect = false;
  int AnswerMinutes = 0;
  bool ZellOption = false;
  bool ShowAnswer = false;
  bool AdvanceOnlyWhenAnswered = true;
  bool ResetChallengeCounts = false;
  bool TopEarnsExtra = false;
  std::string TopExtraPoints;  // as written; its number is the top player's stake
  bool WrongGuessPenalty = false;
  int WrongGuessPoints = 0;
  std::string QuestionFileName;
  std::string NewQuestionFileName;
};

inline constexpr int kMaxChances = 10;

GameSettings SettingsFromLines(const ConfigLines& config);

}  // namespace brimwold
