/*
 * Checks that printing appends to the file an LPT variable names, and that the sysop's shell is
 * taken from COMSPEC, then SHELL, then /bin/sh. Both depend on the environment and the current
 * directory, so the tests set these through scoped helpers.
 */
#include "platform/printer_and_shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempDir;

TEST(Printer, AppendsToTheFileNamedByTheVariable) {
  TempDir dir;
  dir.Write("printer", "earlier\r\n");
  ScopedEnv lpt1("LPT1", (dir / "printer").c_str());
  EXPECT_TRUE(PrintToPrinter(1, "JOHN DOE\r\n\x0c"));
  EXPECT_EQ(dir.Read("printer"), "earlier\r\nJOHN DOE\r\n\x0c");

  // The folder "missing" was never made, so the file cannot be opened, and the reason has to name
  // the path.
  ScopedEnv lpt2("LPT2", (dir / "missing/printer").c_str());
  std::string reason;
  EXPECT_FALSE(PrintToPrinter(2, "x", &reason));
  EXPECT_NE(reason.find("missing/printer"), std::string::npos);
}

std::string CurrentDirectory() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST(SysopShell, RunsComspecElseShellWithNoArgumentsAndGoesHomeAfterwards) {
  TempDir dir;
  TempDir home;
  // The script notes its argument count and its own path in whatever directory it starts in.
  dir.Write("shell", "#!/bin/sh\necho \"$# $0\" >> ran\nexit 3\n");
  ::chmod((dir / "shell").c_str(), 0755);
  ScopedCwd inDir(dir.Path());
  {
    ScopedEnv comspec("COMSPEC", (dir / "shell").c_str());
    ScopedEnv shell("SHELL", "/nonexistent/shell");
    EXPECT_EQ(RunSysopShell(nullptr, home.Path()), 3);
    EXPECT_EQ(CurrentDirectory(), home.Path());
  }
  // Found in dir, not in home: the shell starts before the move home.
  EXPECT_EQ(dir.Read("ran"), "0 " + (dir / "shell") + "\n");
  {
    ScopedCwd back(dir.Path());
    ScopedEnv comspec("COMSPEC", nullptr);
    ScopedEnv shell("SHELL", (dir / "shell").c_str());
    EXPECT_EQ(SysopShellProgram(), dir / "shell");
    EXPECT_EQ(RunSysopShell(nullptr), 3);
    EXPECT_EQ(CurrentDirectory(), dir.Path());
    EXPECT_EQ(dir.Read("ran"), "0 " + (dir / "shell") + "\n0 " + (dir / "shell") + "\n");
  }
  {
    ScopedEnv comspec("COMSPEC", nullptr);
    ScopedEnv shell("SHELL", nullptr);
    EXPECT_EQ(SysopShellProgram(), "/bin/sh");
    ScopedEnv missing("COMSPEC", "/nonexistent/command.com");
    // A shell that cannot start gives -1, yet the move home still takes place.
    EXPECT_EQ(RunSysopShell(nullptr, home.Path()), -1);
    EXPECT_EQ(CurrentDirectory(), home.Path());
  }
}

}  // namespace
}  // namespace brimwold
