#include "platform/dos/file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/dos/dos_error.h"
#include "platform/dos/file_rewrite.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ScopedCwd;
using testing::TempDir;

TEST(FileLock, OneHolderAtATimeWhateverNameOrLinkAndAcrossRewrites) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  std::filesystem::create_directories(dir / "node1");
  dir.Write("Shared/VORN.USR", "players");
  ASSERT_EQ(symlink("../Shared/VORN.USR", (dir / "node1/VORN.USR").c_str()), 0);
  EXPECT_EQ(FileLock::LockFileName("node1\\vorn.usr"), "node1/../Shared/VORN.USR.lck");

  FileLock first, second;
  ASSERT_EQ(first.TryLock("shared\\vorn.usr"), 0);
  EXPECT_TRUE(first.Held());
  EXPECT_EQ(first.TryLock("SHARED/VORN.USR"), 0);  // held already
  EXPECT_EQ(second.TryLock("node1/VORN.USR"), kDosLockViolation);
  EXPECT_FALSE(second.Held());

  // The player file is replaced by every save; the lock still guards the new one.
  FileRewrite save;
  ASSERT_EQ(save.Begin("node1/VORN.USR"), 0);
  save.Write("new players");
  ASSERT_EQ(save.Commit(), 0);
  EXPECT_EQ(second.TryLock("Shared/VORN.USR"), kDosLockViolation);

  first.Release();
  EXPECT_EQ(second.TryLock("node1/VORN.USR"), 0);
  FileLock moved = std::move(second);
  EXPECT_TRUE(moved.Held());
  EXPECT_EQ(first.TryLock("Shared/VORN.USR"), kDosLockViolation);

  EXPECT_EQ(first.TryLock("nosuch\\VORN.USR"), kDosPathNotFound);
}

TEST(FileLock, AKilledHolderLeavesNoLockBehind) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  dir.Write("VORN.USR", "players");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    FileLock lock;
    char done = lock.TryLock("VORN.USR") == 0 ? 'y' : 'n';
    if (write(ready[1], &done, 1) != 1) _exit(1);
    for (;;) pause();  // holds the lock until it is killed
  }
  char done = 0;
  ASSERT_EQ(read(ready[0], &done, 1), 1);
  EXPECT_EQ(done, 'y');
  FileLock mine;
  EXPECT_EQ(mine.TryLock("VORN.USR"), kDosLockViolation);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(mine.TryLock("VORN.USR"), 0);
}

}  // namespace
}  // namespace brimwold
