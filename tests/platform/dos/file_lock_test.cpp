#include "platform/dos/file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/dos/dos_error.h"
#include "platform/dos/file_rewrite.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::FakeClock;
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

// Another holder lets go after a while: Lock waits for it, trying now and then, never spinning,
// and tells once that it waits. One who never lets go is given up on at the end of the wait.
TEST(FileLock, LockWaitsForTheHolderAndGivesUpOnlyAfterTheWait) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  dir.Write("VORN.USR", "players");
  FakeClock clock;
  FileLock holder, waiter;
  ASSERT_EQ(holder.TryLock("VORN.USR"), 0);

  struct Case {
    std::int64_t releasedAt;  // -1: never
    bool pauseReturnsAtOnce;  // a pause that comes back early (a signal, the line's events)
    int expected;
    std::int64_t lateBy;      // at most, after the release
  } cases[] = {{120, false, 0, kLockRetryFirstMs},
               {120, true, 0, kLockRetryFirstMs},
               {1500, false, 0, kLockRetryMaxMs},
               {-1, false, kDosLockViolation, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.releasedAt);
    ASSERT_EQ(holder.TryLock("VORN.USR"), 0);
    const std::int64_t start = clock.Tick();
    int held = 0, pauses = 0;
    clock.onWait = [&](std::int64_t tick) {
      if (c.releasedAt >= 0 && tick - start >= c.releasedAt) holder.Release();
    };
    LockWait wait(clock);
    wait.limitMs = 2000;
    wait.held = [&] { ++held; };
    wait.pause = [&](int ms) {
      ++pauses;
      if (!c.pauseReturnsAtOnce) clock.Sleep(ms);
    };
    EXPECT_EQ(waiter.Lock("VORN.USR", wait), c.expected);
    clock.onWait = nullptr;
    EXPECT_EQ(held, 1);
    const std::int64_t waited = clock.Tick() - start;
    if (c.expected == 0) {
      EXPECT_TRUE(waiter.Held());
      EXPECT_GE(waited, c.releasedAt);
      EXPECT_LE(waited, c.releasedAt + c.lateBy) << "taken soon after it is let go";
    } else {
      EXPECT_FALSE(waiter.Held());
      EXPECT_EQ(waited, 2000);
    }
    EXPECT_LE(pauses, kLockQuickWaitMs / kLockRetryFirstMs + waited / kLockRetryMaxMs + 8)
        << "it tries now and then, not all the time";
    waiter.Release();
  }

  // A lock that is free, or a lock file that cannot be made, is answered at once.
  holder.Release();
  LockWait wait(clock);
  wait.held = [] { ADD_FAILURE() << "nothing to wait for"; };
  EXPECT_EQ(waiter.Lock("VORN.USR", wait), 0);
  FileLock elsewhere;
  EXPECT_EQ(elsewhere.Lock("nosuch/VORN.USR", wait), kDosPathNotFound);
}

}  // namespace
}  // namespace brimwold
