#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/config_prompts.h"
#include "door/serial_driver.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

struct ValueCase {
  int line;
  std::string answer;
  std::string oldValue;
  std::string value;
};

TEST(ConfigLineValue, FormRulesAndDefaults) {
  const std::vector<ValueCase> cases = {
      // text: as given, an empty answer keeps the old value; the player file has a default
      {2, "My Board ", "", "My Board "},
      {2, "", "Old Board", "Old Board"},
      {6, "", "", "VORN.USR"},
      {6, "players.dat", "VORN.USR", "players.dat"},
      {7, "", "", ""},
      // upper text: a-z upper-cased, 40 characters; the question files have defaults
      {1, "interrupt", "", "INTERRUPT"},
      {21, "c:\\q\\question.dat", "", "C:\\Q\\QUESTION.DAT"},
      {21, "", "", "QUESTION.DAT"},
      {22, "", "", "NEW_QUES.DAT"},
      {22, "", "d:\\new.dat", "D:\\NEW.DAT"},
      {21, std::string(45, 'p'), "", std::string(40, 'P')},
      // yes/no: only the single letter counts
      {8, "y", "", "Y"},
      {8, "yes", "", "N"},
      {8, "", "", "N"},
      {10, "", "y", "Y"},
      {13, "", "yes", "N"},
      {12, "", "", "Y"},
      {12, "no", "", "Y"},
      {12, "n", "", "N"},
      {12, "", "N", "N"},
      // number: digits only, no leading zeros
      {9, "1,000", "", "1000"},
      {9, "-5", "", "5"},
      {9, "", "007", "7"},
      {9, "abc", "", "3"},
      {9, "0", "8", "3"},
      {17, "abc", "", "0"},
      {19, "abc", "", "0"},
      {19, "", "", "0"},
      {17, "750", "", "750"},
      // the minutes fall back on the old value before the default
      {11, "abc", "6", "6"},
      {11, "0", "06", "6"},
      {11, "abc", "", "3"},
      {11, "0", "0", "3"},
      {11, "", "", "3"},
      {11, "4", "6", "4"},
      // reserved lines are carried over whatever the answer
      {5, "typed", "kept as it was ", "kept as it was "},
      {20, "", "", ""},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(ConfigLineValue(c.line, c.answer, c.oldValue), c.value)
        << "line " << c.line << " answer \"" << c.answer << "\" old \"" << c.oldValue << "\"";
  }
}

// Runs the pass as VORNCFG does: one answer per asked line, the old file's line for every line.
// Returns the values written and records which lines were asked.
std::vector<std::string> RunPass(const std::vector<std::string>& answers,
                                 const std::vector<std::string>& oldLines,
                                 std::vector<int>* asked = nullptr) {
  ConfigPass pass;
  std::vector<std::string> written;
  std::size_t nextAnswer = 0;
  while (!pass.Done()) {
    std::size_t index = static_cast<std::size_t>(pass.Line() - 1);
    std::string oldValue = index < oldLines.size() ? oldLines[index] : "";
    std::string answer;
    if (pass.Asked()) {
      EXPECT_FALSE(pass.Prompt().empty()) << "line " << pass.Line();
      if (asked) asked->push_back(pass.Line());
      if (nextAnswer < answers.size()) answer = answers[nextAnswer++];
    }
    written.push_back(pass.Take(answer, oldValue));
  }
  return written;
}

TEST(ConfigPass, EnterOnEveryPromptWithoutOldFile) {
  std::vector<int> asked;
  std::vector<std::string> written = RunPass({}, {}, &asked);
  const std::vector<std::string> expected = {"", "", "", "", "", "VORN.USR", "", "N", "3", "N",
                                             "3", "Y", "N", "N", "N", "N", "0", "N", "0", "",
                                             "QUESTION.DAT", "NEW_QUES.DAT"};
  EXPECT_EQ(written, expected);
  // Reserved lines and, with points off, lines 16-19 are not asked.
  const std::vector<int> expectedAsked = {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 21, 22};
  EXPECT_EQ(asked, expectedAsked);
}

TEST(ConfigPass, EnterOnEveryPromptKeepsTheOldFile) {
  const std::vector<std::string> old = {
      "INTERRUPT", "The Board", "Ann",   "Sysop", "five as it was", "vorn.usr",
      "C:\\BULL",  "Y",         "4",     "Y",     "5",              "N",
      "Y",         "N",         "Y",     "Y",     "750",            "Y",
      "250",       " twenty ",  "Q.DAT", "NQ.DAT"};
  std::vector<int> asked;
  EXPECT_EQ(RunPass({}, old, &asked), old);
  EXPECT_EQ(asked.size(), 20u);  // points are on: 16-19 asked too

  // Old values not in their normal form come back normalised.
  std::vector<std::string> odd = old;
  odd[7] = "yes";
  odd[8] = "007";
  odd[20] = "q.dat";
  std::vector<std::string> written = RunPass({}, odd);
  EXPECT_EQ(written[7], "N");
  EXPECT_EQ(written[8], "7");
  EXPECT_EQ(written[20], "Q.DAT");
}

TEST(ConfigPass, PointsOffWritesFixedLinesWhateverTheOldFileHeld) {
  const std::vector<std::string> old = {"", "", "", "", "", "", "", "", "", "Y", "", "",
                                        "", "", "", "Y", "900", "Y", "100", "", "", ""};
  // Answers for lines 1-4, 6-9, then "N" for points; Enter for the rest.
  std::vector<int> asked;
  std::vector<std::string> written =
      RunPass({"", "", "", "", "", "", "", "", "n"}, old, &asked);
  EXPECT_EQ(written[9], "N");
  EXPECT_EQ(written[15], "N");
  EXPECT_EQ(written[16], "0");
  EXPECT_EQ(written[17], "N");
  EXPECT_EQ(written[18], "0");
  EXPECT_EQ(std::count(asked.begin(), asked.end(), 16), 0);

  // Points taken from the old value by Enter ask 16-19 and keep their old values.
  std::vector<std::string> kept = RunPass({}, old);
  EXPECT_EQ(kept[15], "Y");
  EXPECT_EQ(kept[16], "900");
  EXPECT_EQ(kept[17], "Y");
  EXPECT_EQ(kept[18], "100");
}

TEST(ConfigPass, ShortOldFileGivesDefaultsAndEmptyReservedLine) {
  const std::vector<std::string> old = {"BIOS", "Board", "Ann", "Sysop", "five",
                                        "p.usr", "bull", "Y", "5", "N"};
  std::vector<std::string> written = RunPass({}, old);
  ASSERT_EQ(written.size(), 22u);
  for (std::size_t i = 0; i < old.size(); ++i) EXPECT_EQ(written[i], old[i]) << "line " << i + 1;
  EXPECT_EQ(written[10], "3");
  EXPECT_EQ(written[11], "Y");
  EXPECT_EQ(written[19], "");
  EXPECT_EQ(written[20], "QUESTION.DAT");
  EXPECT_EQ(written[21], "NEW_QUES.DAT");
}

TEST(ConfigPass, WrittenFileReadsBackAsTheDoorExpects) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.Path());
  std::vector<std::string> written =
      RunPass({"p", "Board", "Ann", "Sysop", "", "", "y", "15", "y", "0", "no", "y", "x", "y",
               "y", "1,500", "y", "250", "", ""},
              {});
  std::string text;
  for (const std::string& line : written) text += line + "\r\n";
  dir.Write("VORN.CNF", text);

  GameSettings s = SettingsFromLines(ReadConfigLines("VORN.CNF"));
  EXPECT_EQ(DriverFromConfigLine(s.Driver), DriverKind::BiosEcho);
  EXPECT_EQ(s.PlayerFileName, "VORN.USR");
  EXPECT_TRUE(s.LogEnabled);
  EXPECT_EQ(s.Chances, 10);
  EXPECT_TRUE(s.PointsInEffect);
  EXPECT_EQ(s.AnswerMinutes, 3);
  EXPECT_TRUE(s.ZellOption);
  EXPECT_TRUE(s.ShowAnswer);
  EXPECT_FALSE(s.AdvanceOnlyWhenAnswered);
  EXPECT_TRUE(s.ResetChallengeCounts);
  EXPECT_TRUE(s.TopEarnsExtra);
  EXPECT_EQ(s.TopExtraPoints, "1500");
  EXPECT_TRUE(s.WrongGuessPenalty);
  EXPECT_EQ(s.WrongGuessPoints, 250);
  EXPECT_EQ(s.QuestionFileName, "QUESTION.DAT");
  EXPECT_EQ(s.NewQuestionFileName, "NEW_QUES.DAT");
}

TEST(UpperAnswer, UpperCasesLettersAndCutsAt40) {
  EXPECT_EQ(UpperAnswer("y"), "Y");
  EXPECT_EQ(UpperAnswer("a1\x84z"), "A1\x84Z");
  EXPECT_EQ(UpperAnswer(std::string(41, 'y')), std::string(40, 'Y'));
}

}  // namespace
}  // namespace brimwold
