#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_program.h"
#include "door/door_devices.h"
#include "platform/console/keyboard.h"
#include "platform/console/local_screen.h"
#include "tests/support/fake_clock.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::FakeClock;
using testing::ScopedCwd;
using testing::TempDir;

// The screen as a teletype would show it: every text, and a mark where the screen was cleared.
class TranscriptView final : public ScreenView {
 public:
  void Present(const LocalScreen&) override {}
  void Transcript(std::string_view text) override { shown += text; }
  void Cleared() override { shown += "<CLS>"; }
  std::string shown;
};

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

const std::vector<std::string> kDefaults = {"", "", "", "", "", "VORN.USR", "", "N", "3", "N",
                                            "3", "Y", "N", "N", "N", "N", "0", "N", "0", "",
                                            "QUESTION.DAT", "NEW_QUES.DAT"};

// A board's file with points on; lines 8 and 9 are not in their normal form.
const std::vector<std::string> kOldLines = {
    "INTERRUPT", "The Board", "Ann", "Sysop", "five as it was", "vorn.usr", "C:\\BULL", "yes",
    "007",       "Y",         "5",   "N",     "Y",              "N",        "Y",        "Y",
    "750",       "Y",         "250", " twenty ", "Q.DAT",       "NQ.DAT"};

class ConfigProgramTest : public ::testing::Test {
 protected:
  ConfigProgramTest() : cwd_(dir_.Path()) { screen_.AttachView(&view_); }

  // Runs the program on these typed lines; the result of the run.
  std::optional<RunTimeError> Run(const std::string& typed, bool utf8 = false) {
    DoorDevices devices;
    devices.clock = &clock_;
    devices.screen = &screen_;
    devices.keyboard = &keyboard_;
    ConfigOutput output(devices);
    std::istringstream in(typed);
    LineInput answers(in, utf8);
    return RunConfigProgram(output, answers);
  }

  TempDir dir_;
  ScopedCwd cwd_;
  FakeClock clock_;
  LocalScreen screen_;
  NoKeyboard keyboard_;
  TranscriptView view_;
};

TEST_F(ConfigProgramTest, EnterEverywhereWithoutOldFileWritesTheDefaults) {
  // Typed Enter on every prompt, CR LF ends, or input that ends after the name: all the same.
  for (const std::string& typed : {"y\n" + std::string(17, '\n'), std::string("y\r\n\r\n"),
                                   std::string("Y\n")}) {
    SCOPED_TRACE(typed);
    std::filesystem::remove(dir_ / "VORN.CNF");
    view_.shown.clear();
    EXPECT_FALSE(Run(typed).has_value());
    EXPECT_EQ(dir_.Read("VORN.CNF"), Lines(kDefaults));
    EXPECT_FALSE(dir_.Exists("VORNCNF.bak"));
    EXPECT_EQ(view_.shown.find("Backing up"), std::string::npos);
    EXPECT_EQ(view_.shown.find("OLD> "), std::string::npos);
    EXPECT_NE(view_.shown.find("Do you want Points in effect (y/N)"), std::string::npos);
    // Points are off: lines 16-19 are written unasked.
    EXPECT_EQ(view_.shown.find("1st position"), std::string::npos);
    EXPECT_EQ(view_.shown.find("decrease the point value"), std::string::npos);
  }
}

TEST_F(ConfigProgramTest, EnterEverywhereGivesTheOldFileBackNormalised) {
  const std::string old = Lines(kOldLines);
  dir_.Write("board.cnf", old);
  EXPECT_FALSE(Run("y\nboard.cnf\n").has_value());
  std::vector<std::string> expected = kOldLines;
  expected[7] = "N";
  expected[8] = "7";
  EXPECT_EQ(dir_.Read("board.cnf"), Lines(expected));
  EXPECT_EQ(dir_.Read("VORNCNF.bak"), old);
  // Every asked line offers its old value, with points on lines 16-19 too.
  for (const char* offered : {"OLD> INTERRUPT\r\n", "OLD> yes\r\n", "OLD> 007\r\n",
                              "OLD> 750\r\n", "OLD> 250\r\n", "OLD> NQ.DAT\r\n"}) {
    EXPECT_NE(view_.shown.find(offered), std::string::npos) << offered;
  }
  EXPECT_EQ(view_.shown.find("OLD> five as it was"), std::string::npos);  // reserved: not asked
}

TEST_F(ConfigProgramTest, AnswersGoToTheirLinesAndPointsOffSkipsTheExtraLines) {
  dir_.Write("VORN.CNF", Lines(kOldLines));
  // Lines 1-4, 6-15, 21, 22 are asked; "N" at line 10 turns off 16-19.
  const std::string typed =
      "y\n\n"
      "hardware\nNew Board\n\n\n"  // 1-4
      "\nc:\\bull\\vorn\n"         // 6, 7
      "y\n1,000\nN\nabc\nno\n"     // 8-12: minutes "abc" keep the old 5; "no" keeps Zell on
      "Y\nN\nN\n"                  // 13-15
      "\nnew.dat\n";               // 21, 22
  EXPECT_FALSE(Run(typed).has_value());
  const std::vector<std::string> expected = {
      "HARDWARE", "New Board", "Ann", "Sysop", "five as it was", "vorn.usr", "c:\\bull\\vorn",
      "Y",        "1000",      "N",   "5",     "Y",              "Y",        "N",
      "N",        "N",         "0",   "N",     "0",              " twenty ", "Q.DAT",
      "NEW.DAT"};
  EXPECT_EQ(dir_.Read("VORN.CNF"), Lines(expected));
  EXPECT_EQ(view_.shown.find("1st position"), std::string::npos);
  EXPECT_EQ(view_.shown.find("OLD> 750"), std::string::npos);
}

TEST_F(ConfigProgramTest, TextTypedOnAUtf8TerminalIsStoredInThePcCharacterSet) {
  // The file's own name is a Linux name and stays as typed; the lines are PC text.
  ASSERT_FALSE(Run("y\ncaf\xC3\xA9.cnf\nI\nCaf\xC3\xA9 \xE2\x82\xAC Board\n", true).has_value());
  std::vector<std::string> expected = kDefaults;
  expected[0] = "I";
  expected[1] = "Caf\x82 ? Board";
  EXPECT_EQ(dir_.Read("caf\xC3\xA9.cnf"), Lines(expected));
}

TEST_F(ConfigProgramTest, AnythingButYAtTheStartTouchesNothing) {
  dir_.Write("VORN.CNF", "kept\r\n");
  for (const char* typed : {"yes\n", "\n", "n\n", ""}) {
    SCOPED_TRACE(typed);
    view_.shown.clear();
    EXPECT_FALSE(Run(typed).has_value());
    EXPECT_EQ(dir_.Read("VORN.CNF"), "kept\r\n");
    EXPECT_FALSE(dir_.Exists("VORNCNF.bak"));
    // The screen is not cleared again: the run ends on the prompt.
    EXPECT_EQ(view_.shown.rfind("<CLS>"), 0u);
    EXPECT_TRUE(view_.shown.ends_with("Do you want to continue ? (y/N)"));
  }
}

TEST_F(ConfigProgramTest, ScreenTextCarriesTheColoursOfItsSlots) {
  dir_.Write("VORN.CNF", Lines(kOldLines));
  EXPECT_FALSE(Run("y\n\n").has_value());
  const std::string& s = view_.shown;
  const std::string expectedStart =
      "<CLS>"
      "\x1b[1;37mThis program will create a new Configuration file for Brimwold\r\n"
      "\x1b[1;33mThis program is for version 7.08 ONLY!\r\n"
      "\r\n"
      "\x1b[1;36mDo you want to continue ? (y/N)"
      "<CLS>"
      "\x1b[1;37mThe default for Yes / No prompts are shown in CAPS\r\n"
      "\x1b[1;32mEnter configuration file name \r\n"
      "\x1b[1;37mDefault is VORN.CNF\r\n"
      "\x1b[1;31mBacking up VORN.CNF\x1b[1;37m......Done\r\n"
      "\x1b[1;36mDriver: Interrupt,Hardware,Bios\r\n"
      "\x1b[1;32mOLD> INTERRUPT\r\n"
      "\x1b[1;37mNEW> "
      "\x1b[1;36mBBS Name \r\n";
  EXPECT_EQ(s.substr(0, expectedStart.size()), expectedStart);
  // The last colour stays chosen: "Thank you!" follows "NEW> " in the same slot.
  EXPECT_TRUE(s.ends_with("\x1b[1;37mNEW> <CLS>Thank you!\r\n"));
}

TEST_F(ConfigProgramTest, OldFilesOfFewLinesAndBackupPlace) {
  // An empty old file backs up as one empty line and offers nothing.
  dir_.Write("VORN.CNF", "");
  EXPECT_FALSE(Run("y\n").has_value());
  EXPECT_EQ(dir_.Read("VORNCNF.bak"), "\r\n");
  EXPECT_EQ(dir_.Read("VORN.CNF"), Lines(kDefaults));
  EXPECT_NE(view_.shown.find("OLD> \r\n"), std::string::npos);

  // Ten lines: the rest are offered empty and get their defaults; reserved line 20 is empty.
  // A file in another folder still has its backup in the current one, replacing the last.
  std::vector<std::string> ten(kOldLines.begin(), kOldLines.begin() + 10);
  ASSERT_TRUE(std::filesystem::create_directory(dir_ / "sub"));
  dir_.Write("sub/ten.cnf", Lines(ten));
  EXPECT_FALSE(Run("y\nSUB\\TEN.CNF\n").has_value());
  EXPECT_EQ(dir_.Read("VORNCNF.bak"), Lines(ten));
  EXPECT_FALSE(dir_.Exists("sub/VORNCNF.bak"));
  std::vector<std::string> expected = ten;
  expected[7] = "N";
  expected[8] = "7";
  expected.insert(expected.end(), {"3", "Y", "N", "N", "N", "N", "0", "N", "0", "",
                                   "QUESTION.DAT", "NEW_QUES.DAT"});
  EXPECT_EQ(dir_.Read("sub/ten.cnf"), Lines(expected));
}

TEST_F(ConfigProgramTest, FileFailuresStopWithTheirErrorNumber) {
  // Named as the backup itself: copying would empty it first, so nothing is done.
  dir_.Write("VORNCNF.bak", Lines(kOldLines));
  std::optional<RunTimeError> self = Run("y\nvorncnf.bak\n");
  ASSERT_TRUE(self.has_value());
  EXPECT_EQ(self->number, 5);
  EXPECT_EQ(dir_.Read("VORNCNF.bak"), Lines(kOldLines));

  // A missing folder: dir not found, before any prompt.
  view_.shown.clear();
  std::optional<RunTimeError> missing = Run("y\nnowhere\\VORN.CNF\n");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->number, 3);
  EXPECT_EQ(view_.shown.find("NEW> "), std::string::npos);

  // A folder of that name is refused at once as well.
  ASSERT_TRUE(std::filesystem::create_directory(dir_ / "folder.cnf"));
  std::optional<RunTimeError> folder = Run("y\nfolder.cnf\n");
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(folder->number, 5);
}

using ProgramRun = testing::PipedRun;

ProgramRun RunVorncfg(const TempDir& dir, const std::string& typed) {
  return testing::RunPiped(dir.Path(), "vorncfg", typed);
}

TEST(VorncfgProgram, PipedScriptWritesTheFile) {
  TempDir dir;
  ProgramRun run = RunVorncfg(dir, "y\nmy.cnf\nbios\nPiped BBS\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> expected = kDefaults;
  expected[0] = "BIOS";
  expected[1] = "Piped BBS";
  EXPECT_EQ(dir.Read("my.cnf"), Lines(expected));
  EXPECT_NE(run.out.find("\x1b[1;36mBBS Name \r\n"), std::string::npos);
  EXPECT_TRUE(run.out.ends_with("Thank you!\r\n\x1b[0m"));  // plain colours back at the end

  dir.Write("VORNCNF.bak", "x\r\n");
  ProgramRun self = RunVorncfg(dir, "y\nVORNCNF.BAK\n");
  EXPECT_EQ(self.status, 5);
  EXPECT_EQ(self.err, "Runtime error 5 at 0000:0000.\n");
  EXPECT_EQ(dir.Read("VORNCNF.bak"), "x\r\n");
}

// Ctrl-C (or the session ending) while the prompts are answered: the program stops as it always
// did, with the old file as it was and no temporary file of the new one left beside it.
TEST(VorncfgProgram, AnInterruptedRunLeavesTheOldFileAndNoTemporaryOne) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    dir.Write("VORN.CNF", "old\r\n");
    int typed[2];
    ASSERT_EQ(pipe(typed), 0);
    testing::Pty screen;
    testing::ChildProgram cfg({testing::ProgramPath("vorncfg")}, dir.Path(), {}, typed[0],
                              screen.slave());
    close(typed[0]);
    ASSERT_EQ(write(typed[1], "y\n\n", 3), 3);  // go on, and the default file name
    ASSERT_TRUE(screen.ReadUntil("NEW> ", 10000)) << screen.Output();  // the new file is begun
    cfg.Signal(signal);
    EXPECT_EQ(cfg.Wait(10000), 128 + signal);
    close(typed[1]);
    EXPECT_EQ(dir.Read("VORN.CNF"), "old\r\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"VORN.CNF", "VORNCNF.bak"}));
  }
}

}  // namespace
}  // namespace brimwold
