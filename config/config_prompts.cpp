/*
 * Holds the rule for each configuration line and applies it to the sysop's answer and the old
 * file's line. A ConfigPass walks the lines in order: Asked decides whether a prompt is due, and
 * Take settles the value and steps on. Take hands asked lines to ConfigLineValue, which applies
 * the rule for the line's form. The value settled for the points line decides whether the lines
 * that depend on it are asked.
 */
#include "config/config_prompts.h"

#include <algorithm>

#include "platform/base/text_utils.h"

namespace brimwold {
namespace {

// Rows must stay in line order without gaps, since ConfigLineFor finds a rule by its position and
// not by its `line` field.
constexpr std::array<ConfigLineRule, kConfigLineCount> kLines{{
    {1, LineForm::UpperText, "Driver: Interrupt,Hardware,Bios", "", false},
    {2, LineForm::Text, "BBS Name ", "", false},
    {3, LineForm::Text, "Sysops First Name", "", false},
    {4, LineForm::Text, "Sysops Last Name", "", false},
    {5, LineForm::Reserved, "", "", false},
    {6, LineForm::Text, "name of the Vorn user file (Default: VORN.USR", "VORN.USR", false},
    {7, LineForm::Text, "Path/Name of the Bulletin", "", false},
    {8, LineForm::YesNo, "Do you want a Log file created  (y/N)", "N", false},
    {9, LineForm::Number, "How many chances do the users get (Default: 3)", "3", false},
    {10, LineForm::YesNo, "Do you want Points in effect (y/N)", "N", false},
    {11, LineForm::Number, "How many minutes do they get to answer (Default: 3)", "3", false},
    {12, LineForm::YesNo, "Do you want the Zell option in effect?  (Y/n)", "Y", false},
    {13, LineForm::YesNo, "Do you want to show the user the correct answer? (y/N) ", "N", false},
    {14, LineForm::YesNo,
     "Do you want to increment the next question ONLY when it is answered? (y/N) ", "N", false},
    {15, LineForm::YesNo,
     "Do you want to reset the times challenged & time lost each time  (y/N) ", "N", false},
    {16, LineForm::YesNo,
     "Do you want to allow the person in the 1st position to earn more points? (y/N) ", "N",
     true},
    {17, LineForm::Number, "How many extra points the the 1st place person earn?", "0", true},
    {18, LineForm::YesNo,
     "Do you want to decrease the point value for each wrong answer? (y/N)", "N", true},
    {19, LineForm::Number, "What is the point value to decrease the points by?", "0", true},
    {20, LineForm::Reserved, "", "", false},
    {21, LineForm::UpperText,
     "What is the Path/Name of the Question file (Default: QUESTION.DAT)", "QUESTION.DAT", false},
    {22, LineForm::UpperText,
     "What is the Path/Name of the New Question file (Default: NEW_QUES.DAT)", "NEW_QUES.DAT",
     false},
}};

constexpr int kMinutesLine = 11;
constexpr int kPointsLine = 10;

std::string NumberText(std::string_view value) { return IntToText(TextToInt(value)); }

// "Y" or "N": the letter that is not the default counts only when it is the whole answer.
std::string YesNoValue(std::string_view value, std::string_view whenEmpty) {
  std::string other = whenEmpty == "Y" ? "N" : "Y";
  // With default "N", "y" gives "Y" but "yes" gives "N".
  return UpperAnswer(value) == other ? other : std::string(whenEmpty);
}

std::string NumberValue(int line, std::string_view value, std::string_view oldValue,
                        std::string_view whenEmpty) {
  std::string number = NumberText(value);
  // The minutes fall back on the old file before the default: an answer of 0 means "keep".
  if (number == "0" && line == kMinutesLine) number = NumberText(oldValue);
  if (number == "0") number = whenEmpty;
  return number;
}

}  // namespace

const std::array<ConfigLineRule, kConfigLineCount>& ConfigLineTable() { return kLines; }

const ConfigLineRule& ConfigLineFor(int line) {
  return kLines[static_cast<std::size_t>(std::clamp(line, 1, kConfigLineCount) - 1)];
}

std::string UpperAnswer(std::string_view text) {
  std::string out(text.substr(0, std::min(text.size(), kUpperAnswerLength)));
  UpperCase(out);
  return out;
}

std::string ConfigLineValue(int line, std::string_view answer, std::string_view oldValue) {
  const ConfigLineRule& rule = ConfigLineFor(line);
  // The old value goes through the same form rule as a typed answer, so Enter can still change it:
  // an old upper-text line of 50 characters is cut to 40.
  std::string_view value = answer.empty() ? oldValue : answer;
  switch (rule.form) {
    case LineForm::Text:
      return value.empty() ? std::string(rule.whenEmpty) : std::string(value);
    case LineForm::UpperText: {
      std::string upper = UpperAnswer(value);
      return upper.empty() ? std::string(rule.whenEmpty) : upper;
    }
    case LineForm::YesNo:
      return YesNoValue(value, rule.whenEmpty);
    case LineForm::Number:
      return NumberValue(line, value, oldValue, rule.whenEmpty);
    case LineForm::Reserved:
      break;
  }
  return std::string(oldValue);
}

bool ConfigPass::Asked() const {
  if (Done()) return false;
  const ConfigLineRule& rule = ConfigLineFor(line_);
  return rule.form != LineForm::Reserved && (points_ || !rule.askedOnlyWithPoints);
}

std::string ConfigPass::Take(std::string_view answer, std::string_view oldValue) {
  if (Done()) return {};
  const ConfigLineRule& rule = ConfigLineFor(line_);
  std::string value;
  // Tested before Asked, which is false for reserved lines too; the next branch would replace
  // their old text with an empty default.
  if (rule.form == LineForm::Reserved) {
    value = oldValue;
  } else if (!Asked()) {
    value = rule.whenEmpty;
  } else {
    value = ConfigLineValue(line_, answer, oldValue);
  }
  // Uses the settled value, not the answer, so Enter over an old "Y" turns points on. It has to
  // run before the step to the next line.
  if (line_ == kPointsLine) points_ = value == "Y";
  ++line_;
  return value;
}

}  // namespace brimwold
