/*
 * Checks how a configuration file becomes game settings, in two stages: ReadConfigLines splits a
 * file into numbered lines or gives a DOS error, and SettingsFromLines turns those lines into
 * typed values. The file tests write small files into a temporary folder made the current one,
 * while the conversion tests fill ConfigLines directly and need no disk. FullFile is the shared
 * sample, and its order is the line numbering, counted from 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_file.h"
#include "door/serial_driver.h"
#include "platform/dos/dos_error.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ScopedCwd;
using testing::TempDir;

// The last line gets its line end too, so no file built here stops in the middle of a line.
std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A full file as VORNCFG writes it, points in effect.
std::vector<std::string> FullFile() {
  // The mixed case matters: the tests tell by it which lines are upper-cased and which are kept as
  // written. A changed entry must be matched in the tests that use this sample.
  return {"Interrupt", "The Board", "Ann", "Sysop", "reserved five", "Data\\Vorn.Usr",
          "c:\\pcb\\bull7", "y", "4", "Y", "5", "N", "Y", "N", "Y", "Y", "750 bonus", "Y", "250",
          "twenty", "c:\\q\\question.dat", "new_ques.dat"};
}

TEST(ReadConfigLines, FullFileGivesEverySetting) {
  TempDir dir;
  // Declared after dir and so destroyed before it, while the folder still exists.
  ScopedCwd cwd(dir.Path());
  dir.Write("VORN.CNF", CrLfLines(FullFile()));

  // The file was written as VORN.CNF, so this also checks that the case of a name does not matter.
  ConfigLines config = ReadConfigLines("vorn.cnf");
  ASSERT_EQ(config.error, 0);
  EXPECT_EQ(config.Line(5), "reserved five");
  EXPECT_EQ(config.Line(20), "twenty");

  GameSettings s = SettingsFromLines(config);
  EXPECT_EQ(s.Driver, "Interrupt");
  EXPECT_EQ(s.BbsName, "The Board");
  EXPECT_EQ(s.SysopFirstName, "Ann");
  EXPECT_EQ(s.SysopLastName, "Sysop");
  // The player file keeps its case, while the bulletin path on the next line is upper-cased.
  EXPECT_EQ(s.PlayerFileName, "Data\\Vorn.Usr");
  EXPECT_EQ(s.BulletinPath, "C:\\PCB\\BULL7");
  EXPECT_TRUE(s.LogEnabled);
  EXPECT_EQ(s.Chances, 4);
  EXPECT_TRUE(s.PointsInEffect);
  EXPECT_EQ(s.AnswerMinutes, 5);
  EXPECT_FALSE(s.ZellOption);
  EXPECT_TRUE(s.ShowAnswer);
  EXPECT_FALSE(s.AdvanceOnlyWhenAnswered);
  EXPECT_TRUE(s.ResetChallengeCounts);
  EXPECT_TRUE(s.TopEarnsExtra);
  EXPECT_EQ(s.TopExtraPoints, "750 bonus");
  EXPECT_TRUE(s.WrongGuessPenalty);
  EXPECT_EQ(s.WrongGuessPoints, 250);
  EXPECT_EQ(s.QuestionFileName, "C:\\Q\\QUESTION.DAT");
  EXPECT_EQ(s.NewQuestionFileName, "NEW_QUES.DAT");
}

TEST(ReadConfigLines, ShortFileLeavesTheStartingStates) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  std::vector<std::string> lines = FullFile();
  lines.resize(13);
  dir.Write("short.cnf", CrLfLines(lines));

  ConfigLines config = ReadConfigLines("short.cnf");
  ASSERT_EQ(config.error, 0);
  for (int n = 14; n <= kConfigLineCount; ++n) EXPECT_EQ(config.Line(n), "") << "line " << n;

  GameSettings s = SettingsFromLines(config);
  EXPECT_TRUE(s.ShowAnswer);  // line 13 is still there
  EXPECT_TRUE(s.AdvanceOnlyWhenAnswered);
  EXPECT_FALSE(s.ResetChallengeCounts);
  EXPECT_FALSE(s.TopEarnsExtra);
  EXPECT_EQ(s.TopExtraPoints, "");
  EXPECT_FALSE(s.WrongGuessPenalty);
  EXPECT_EQ(s.WrongGuessPoints, 0);
  EXPECT_EQ(s.QuestionFileName, "");
  EXPECT_EQ(s.NewQuestionFileName, "");

  // A file with no lines at all: every flag in its starting state.
  GameSettings none = SettingsFromLines(ConfigLines{});
  EXPECT_FALSE(none.LogEnabled || none.PointsInEffect || none.ZellOption || none.ShowAnswer);
  EXPECT_TRUE(none.AdvanceOnlyWhenAnswered);
  EXPECT_EQ(none.Chances, 0);
}

TEST(ReadConfigLines, LineRulesOfTextFiles) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());

  // LF alone does not end a line: the whole file is line 1.
  dir.Write("lf.cnf", "I\nBoard\nAnn\n");
  ConfigLines lf = ReadConfigLines("lf.cnf");
  EXPECT_EQ(lf.Line(1), "I\nBoard\nAnn\n");
  for (int n = 2; n <= kConfigLineCount; ++n) EXPECT_EQ(lf.Line(n), "");
  EXPECT_EQ(DriverFromConfigLine(lf.Line(1)), DriverKind::Interrupt);

  // CR alone ends a line, only one LF behind it is skipped, 255 characters are kept, Ctrl-Z
  // ends the file.
  std::string longLine(300, 'x');
  // The hex escape ends at 1A only because "s" is no hex digit; a word starting with a to f there
  // would be drawn into it.
  dir.Write("rules.cnf", "one\rtwo\r\n\nfour\r" + longLine + "\r\nsix\r\x1Aseven\r\n");
  ConfigLines rules = ReadConfigLines("rules.cnf");
  EXPECT_EQ(rules.Line(1), "one");
  EXPECT_EQ(rules.Line(2), "two");
  EXPECT_EQ(rules.Line(3), "\nfour");
  EXPECT_EQ(rules.Line(4), std::string(255, 'x'));
  EXPECT_EQ(rules.Line(5), "six");
  EXPECT_EQ(rules.Line(6), "");
}

TEST(ReadConfigLines, MissingFileGivesItsDosError) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  EXPECT_EQ(ReadConfigLines("none.cnf").error, kDosFileNotFound);
  // A missing folder gives a different error from a missing file in an existing folder.
  EXPECT_EQ(ReadConfigLines("nodir\\none.cnf").error, kDosPathNotFound);
}

TEST(SettingsFromLines, HowEachLineIsTaken) {
  // Sets one line, numbered from 1, and leaves the others empty, so each check sees the effect of
  // that line alone.
  auto settings = [](int line, const std::string& text) {
    ConfigLines config;
    config.lines[static_cast<std::size_t>(line - 1)] = text;
    return SettingsFromLines(config);
  };
  // Both 15 and 25 come down to 10, so this is an upper limit and not a cut to the first digit,
  // which would give 1 and 2.
  EXPECT_EQ(settings(9, "15").Chances, 10);
  EXPECT_EQ(settings(9, "25").Chances, 10);
  EXPECT_EQ(settings(9, "10").Chances, 10);
  // Commas inside a number are skipped, as in "1,000" below; text with no digits gives 0.
  EXPECT_EQ(settings(9, "1,0").Chances, 10);
  EXPECT_EQ(settings(9, "abc").Chances, 0);
  EXPECT_EQ(settings(11, "0").AnswerMinutes, 0);
  EXPECT_EQ(settings(11, " 7 min").AnswerMinutes, 7);
  EXPECT_EQ(settings(19, "1,000").WrongGuessPoints, 1000);

  // Only an exact "Y" after upper-casing switches a flag on.
  EXPECT_TRUE(settings(8, "y").LogEnabled);
  EXPECT_FALSE(settings(8, "yes").LogEnabled);
  EXPECT_FALSE(settings(8, " Y").LogEnabled);
  EXPECT_TRUE(settings(12, "y").ZellOption);
  EXPECT_FALSE(settings(12, "N").ZellOption);

  // Line 14 is on unless it is exactly "N".
  EXPECT_FALSE(settings(14, "n").AdvanceOnlyWhenAnswered);
  EXPECT_TRUE(settings(14, "no").AdvanceOnlyWhenAnswered);
  EXPECT_TRUE(settings(14, "").AdvanceOnlyWhenAnswered);
  EXPECT_TRUE(settings(14, "Y").AdvanceOnlyWhenAnswered);

  // Upper-cased lines are cut to 60 characters; text lines stay as written.
  std::string path(70, 'q');
  EXPECT_EQ(settings(21, path).QuestionFileName, std::string(60, 'Q'));
  EXPECT_EQ(settings(6, path).PlayerFileName, path);
  EXPECT_EQ(settings(2, "  Mixed Case  ").BbsName, "  Mixed Case  ");
}

TEST(DriverFromLine, FirstLetterChoosesTheDriver) {
  const std::vector<std::pair<std::string, DriverKind>> cases = {
      {"INTERRUPT", DriverKind::Interrupt}, {"interrupt", DriverKind::Interrupt},
      {"Hardware", DriverKind::Interrupt},  {"p", DriverKind::BiosEcho},
      {"Bios", DriverKind::Bios},           {"", DriverKind::Bios},
      {" I", DriverKind::Bios},             {"X", DriverKind::Bios},
  };
  for (const auto& [line, choice] : cases) EXPECT_EQ(DriverFromConfigLine(line), choice) << line;
}

}  // namespace
}  // namespace brimwold
