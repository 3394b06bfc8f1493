/*
 * Turns the configuration file into typed settings in two steps. The text reader fills a fixed
 * array of strings, and the settings are then picked out of it by line number. A failed open or
 * read travels only in the `error` field, which the second step does not look at.
 */
#include "config/config_file.h"

#include <algorithm>

#include "platform/base/text_utils.h"
#include "platform/dos/text_file.h"

namespace brimwold {
namespace {

bool IsYes(std::string_view line) { return UpperText(line) == "Y"; }

}  // namespace

ConfigLines ReadConfigLines(DosFile& file) {
  ConfigLines config;
  TextReader reader(file);
  for (std::string& line : config.lines) line = reader.ReadLine();
  config.error = reader.Error();
  return config;
}

ConfigLines ReadConfigLines(std::string_view name) {
  DosFile file;
  if (int err = file.Open(name, OpenMode::Read); err != 0) {
    ConfigLines failed;
    failed.error = err;
    return failed;
  }
  return ReadConfigLines(file);
}

GameSettings SettingsFromLines(const ConfigLines& config) {
  GameSettings s;
  s.Driver = config.Line(1);
  s.BbsName = config.Line(2);
  s.SysopFirstName = config.Line(3);
  s.SysopLastName = config.Line(4);
  s.PlayerFileName = config.Line(6);
  s.BulletinPath = UpperText(config.Line(7));
  s.LogEnabled = IsYes(config.Line(8));
  // Bounded only from above: 15 becomes 10, while 0 stays 0.
  s.Chances = std::min<int>(TextToInt(config.Line(9)), kMaxChances);
  s.PointsInEffect = IsYes(config.Line(10));
  s.AnswerMinutes = TextToInt(config.Line(11));
  s.ZellOption = IsYes(config.Line(12));
  s.ShowAnswer = IsYes(config.Line(13));
  // Reversed test: an empty line gives true here, but false for the switches that go through
  // IsYes.
  s.AdvanceOnlyWhenAnswered = UpperText(config.Line(14)) != "N";
  s.ResetChallengeCounts = IsYes(config.Line(15));
  s.TopEarnsExtra = IsYes(config.Line(16));
  s.TopExtraPoints = config.Line(17);
  s.WrongGuessPenalty = IsYes(config.Line(18));
  s.WrongGuessPoints = TextToInt(config.Line(19));
  s.QuestionFileName = UpperText(config.Line(21));
  s.NewQuestionFileName = UpperText(config.Line(22));
  return s;
}

}  // namespace brimwold
