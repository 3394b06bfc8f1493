/*
 * Runs a small script as the sysop's shell and checks which program is chosen, what it is given
 * and where the caller stands afterwards. COMSPEC comes before SHELL, and /bin/sh is used when
 * neither is set. The exit status comes back as the result, and a home folder, if given, becomes
 * the current directory.
 */
#include "platform/console/sysop_shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempDir;

std::string CurrentDirectory() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST(SysopShell, RunsComspecElseShellWithNoArgumentsAndGoesHomeAfterwards) {
  TempDir dir;
  TempDir home;
  // The script logs its argument count and its own path to a relative name, so the log also proves
  // which directory it ran in.
  dir.Write("shell", "#!/bin/sh\necho \"$# $0\" >> ran\nexit 3\n");
  ::chmod((dir / "shell").c_str(), 0755);
  ScopedCwd inDir(dir.Path());
  {
    ScopedEnv comspec("COMSPEC", (dir / "shell").c_str());
    ScopedEnv shell("SHELL", "/nonexistent/shell");
    EXPECT_EQ(RunSysopShell(nullptr, home.Path()), 3);
    EXPECT_EQ(CurrentDirectory(), home.Path());
  }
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
    // A program that cannot be started gives -1, and the change to the home folder still happens.
    EXPECT_EQ(RunSysopShell(nullptr, home.Path()), -1);
    EXPECT_EQ(CurrentDirectory(), home.Path());
  }
}

}  // namespace
}  // namespace brimwold
