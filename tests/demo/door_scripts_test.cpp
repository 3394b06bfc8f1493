// The wrapper scripts of demo/doors, run as each board runs them: they find the drop file the
// board names, start the door in its own folder and give it the caller's line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/door_rig.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ChildProgram;
using testing::ProgramPath;
using testing::TempDir;

std::string ScriptPath(const std::string& name) {
  return testing::SourcePath("demo/doors/" + name);
}

const char kDoor32[] = "2\r\n5\r\n38400\r\nBBS\r\n2\r\nJohn Smith\r\nJohnny\r\n10\r\n60\r\n0\r\n1\r\n";

struct ScriptCase {
  const char* script;
  const char* dropFile;  // written in the node's folder "node1"
  const char* argument;  // as the board passes it, relative to where it runs the script
  std::vector<std::string> environment;
  int code;
  std::string error;  // on standard error
};

TEST(DoorScripts, EachBoardsEntryStartsTheDoorOnItsDropFileAndLine) {
  const std::string pcboardSys = [] {
    PcboardSys sys = testing::RemoteCallerLoggedOnNow().sys;
    return std::string(reinterpret_cast<const char*>(&sys), sizeof sys);
  }();
  const ScriptCase cases[] = {
      {"synchronet.sh", "DOOR32.SYS", "node1/", {}, 0, ""},
      {"synchronet.sh", "DOOR32.SYS", "node1/", {"BRIMWOLD_LINE=socket"}, 99,
       "vorndoor: Error: Can't open: fd:5 is not an open descriptor\n"},
      {"mystic.sh", "door32.sys", "node1", {}, 0, ""},
      {"enigma.sh", "door32.sys", "node1/door32.sys", {}, 0, ""},
      {"wwiv.sh", "DOOR32.SYS", "node1/DOOR32.SYS", {}, 0, ""},
      {"pcboard.sh", "PCBOARD.SYS", "node1", {"BRIMWOLD_LINE=stdio"}, 0, ""},
  };
  for (const ScriptCase& c : cases) {
    TempDir dir;
    testing::TestBoard board = testing::RemoteCallerBoard();
    std::string config;
    for (const std::string& line : board.config) config += line + "\r\n";
    dir.Write("door/VORN.CNF", config);
    dir.Write(std::string("node1/") + c.dropFile,
              std::string(c.dropFile) == "PCBOARD.SYS" ? pcboardSys : kDoor32);
    std::vector<std::string> environment = {"BRIMWOLD_DIR=" + dir / "door",
                                            "VORNDOOR=" + ProgramPath("vorndoor")};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    // The caller's standard input is empty: a caller gone at once, the visit cut short.
    ChildProgram door({"/bin/sh", ScriptPath(c.script), c.argument}, dir.Path(), environment,
                      -1, -1, err[1]);
    close(err[1]);
    EXPECT_EQ(door.Wait(15000), c.code) << c.script;
    std::string stderrText;
    char buffer[512];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) stderrText.append(buffer, n);
    close(err[0]);
    EXPECT_EQ(stderrText, c.error) << c.script;
    EXPECT_EQ(dir.Read("door/$door.err").empty(), c.code == 0) << c.script;
  }
}

}  // namespace
}  // namespace brimwold
