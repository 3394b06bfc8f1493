// VORNCFG's prompts: what it shows for each line of the configuration file, and how it turns the
// sysop's answer and the old file's line into the value it writes.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "config/config_file.h"

namespace brimwold {

enum class LineForm {
  Text,       // unchanged
  UpperText,  // a-z upper-cased, at most 40 characters
  YesNo,      // "Y" or "N"
  Number,     // decimal digits, no leading zeros
  Reserved,   // carried over from the old file
};

struct ConfigLineRule {
  int line;  // 1 to 22
  LineForm form;
  std::string_view prompt;     // empty for the reserved lines
  std::string_view whenEmpty;  // written when neither answer nor old value gives anything
  bool askedOnlyWithPoints;    // lines 16-19: written as `whenEmpty` unasked when points are off
};

const std::array<ConfigLineRule, kConfigLineCount>& ConfigLineTable();
const ConfigLineRule& ConfigLineFor(int line);

// a-z upper-cased, cut to 40 characters: how VORNCFG upper-cases answers and upper-text lines.
inline constexpr std::size_t kUpperAnswerLength = 40;
std::string UpperAnswer(std::string_view text);

// The value of an asked line: an empty answer takes the old value, then the line's form rule and
// default apply.
std::string ConfigLineValue(int line, std::string_view answer, std::string_view oldValue);

// The 22 lines in order. For each line the program shows `Prompt()` when `Asked()`, and hands
// the answer (ignored for an unasked line) and the old file's line to `Take`, which gives the
// value to write and moves on to the next line.
class ConfigPass {
 public:
  bool Done() const { return line_ > kConfigLineCount; }
  int Line() const { return line_; }
  bool Asked() const;
  std::string_view Prompt() const { return ConfigLineFor(line_).prompt; }
  std::string Take(std::string_view answer, std::string_view oldValue);
  bool PointsInEffect() const { return points_; }

 private:
  int line_ = 1;
  bool points_ = false;  // set by the value written for line 10
};

// VORNCFG's screen: texts and their colour slots.
struct ShownText {
  int slot;
  std::string_view text;
};
inline constexpr ShownText kCfgTitle{
    7, "This program will create a new Configuration file for Brimwold"};
inline constexpr ShownText kCfgVersion{3, "This program is for version 7.08 ONLY!"};
inline constexpr ShownText kCfgContinue{6, "Do you want to continue ? (y/N)"};
inline constexpr ShownText kCfgCapsNote{7, "The default for Yes / No prompts are shown in CAPS"};
inline constexpr ShownText kCfgNamePrompt{2, "Enter configuration file name "};
inline constexpr ShownText kCfgNameDefault{7, "Default is VORN.CNF"};
inline constexpr ShownText kCfgBackingUp{1, "Backing up "};  // followed by the file name
inline constexpr ShownText kCfgBackupDone{7, "......Done"};
inline constexpr ShownText kCfgOld{2, "OLD> "};  // followed by the old value
inline constexpr ShownText kCfgNew{7, "NEW> "};
inline constexpr ShownText kCfgThanks{7, "Thank you!"};
inline constexpr int kCfgPromptSlot = 6;
inline constexpr std::string_view kConfigBackupFile = "VORNCNF.bak";

}  // namespace brimwold
