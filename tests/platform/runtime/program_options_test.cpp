// --help, --version and wrong options: the answers themselves, and every real program giving
// them on its terminal at once, without touching a file.
#include "platform/runtime/program_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ChildProgram;
using testing::ProgramPath;
using testing::Pty;
using testing::TempDir;

TEST(ProgramOptions, TheFirstOptionDecides) {
  constexpr ProgramHelp kTool{"tool", "", "Does a thing.\n", false};
  constexpr ProgramHelp kDoor{"door", "CONFIG SYSTEM [MODE]", "Plays.\n", true};
  struct Case {
    const ProgramHelp& help;
    std::vector<std::string> arguments;
    std::optional<int> end;
    std::string out;  // what standard output begins with
    std::string err;  // what standard error begins with
  };
  const Case cases[] = {
      {kTool, {}, std::nullopt, "", ""},
      {kTool, {"word", "-"}, std::nullopt, "", ""},  // no parameters: plain words are ignored
      {kTool, {"--help"}, 0, "Usage: tool\n       tool --help | --version\nDoes a thing.\n", ""},
      {kTool, {"word", "--version", "--bogus"}, 0, "tool (Brimwold) ", ""},
      {kTool, {"-h", "--help"}, 2, "", "tool: unknown option -h\nUsage: tool\n"},
      {kTool, {"--"}, 2, "", "tool: unknown option --\n"},
      // The door's own parameters, its run-mode letter included, are not options.
      {kDoor, {"VORN.CNF", "PCB", "-G"}, std::nullopt, "", ""},
      {kDoor, {"-", "-x", "LOCAL"}, std::nullopt, "", ""},
      {kDoor, {"VORN.CNF", "--help"}, 0, "Usage: door CONFIG SYSTEM [MODE]\n", ""},
      {kDoor, {"--bogus", "--help"}, 2, "", "door: unknown option --bogus\nUsage: door CONFIG"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(AnswerProgramOptions(c.arguments, c.help, out, err), c.end) << shown;
    EXPECT_EQ(out.str().substr(0, c.out.size()), c.out) << shown;
    EXPECT_EQ(err.str().substr(0, c.err.size()), c.err) << shown;
    if (c.out.empty()) {
      EXPECT_EQ(out.str(), "") << shown;
    }
    if (c.err.empty()) {
      EXPECT_EQ(err.str(), "") << shown;
    }
  }
}

std::vector<std::string> BuiltPrograms() {
  std::vector<std::string> names;
  std::istringstream list(BRIMWOLD_PROGRAMS);
  for (std::string name; list >> name;) names.push_back(name);
  return names;
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
    files[entry.path().string()] = testing::ReadWholeFile(entry.path().string());
  return files;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  return text;
}

// Each program on a terminal of its own, as a sysop types the command: the answer comes at once
// and nothing in the folder is created or changed (the door's fatal path would write $door.err
// and wait 15 seconds for a key; the sysop programs would create their files).
TEST(ProgramOptions, EveryProgramAnswersOnItsTerminalAndTouchesNoFile) {
  std::vector<std::string> programs = BuiltPrograms();
  ASSERT_GE(programs.size(), 4u);
  for (const std::string& program : programs) {
    for (const std::string& option : {std::string("--help"), std::string("--version")}) {
      TempDir dir;
      dir.Write("VORN.USR", "players");
      dir.Write("new_ques.dat", "Q,A,Sysop\r\n");
      std::map<std::string, std::string> before = Snapshot(dir);
      Pty console;
      ChildProgram child({ProgramPath(program), option}, dir.Path(), {}, console.slave(),
                         console.slave(), -1, true);
      console.CloseSlave();
      std::string want = option == "--help" ? "Usage: " + program : program + " (Brimwold) ";
      EXPECT_TRUE(console.ReadUntil(want, 5000)) << program << option << console.Output();
      EXPECT_EQ(child.Wait(5000), 0) << program << option;
      EXPECT_EQ(Snapshot(dir), before) << program << option;
    }
  }
}

TEST(ProgramOptions, TheDoorRefusesAnUnknownOptionWithTheUsageOnStandardError) {
  TempDir dir;
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  ChildProgram door({ProgramPath("vorndoor"), "--bogus", "PCB", "LOCAL"}, dir.Path(), {}, -1, -1,
                    err[1]);
  ::close(err[1]);
  EXPECT_EQ(door.Wait(5000), 2);
  std::string text = ReadAll(err[0]);
  ::close(err[0]);
  EXPECT_EQ(text.substr(0, 48), "vorndoor: unknown option --bogus\nUsage: vorndoor") << text;
  EXPECT_FALSE(dir.Exists("$door.err"));
}

}  // namespace
}  // namespace brimwold
