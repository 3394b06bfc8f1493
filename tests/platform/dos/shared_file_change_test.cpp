#include "platform/dos/shared_file_change.h"

#include <gtest/gtest.h>

#include "platform/dos/dos_error.h"
#include "platform/dos/file_rewrite.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::FakeClock;
using testing::ScopedCwd;
using testing::TempDir;

struct SharedFile : ::testing::Test {
  void SetUp() override { dir.Write("VORN.USR", "players as read"); }
  // Another program saves the file: a new one takes its place.
  void Save(const std::string& bytes) {
    FileRewrite save;
    ASSERT_EQ(save.Begin("VORN.USR"), 0);
    save.Write(bytes);
    ASSERT_EQ(save.Commit(), 0);
  }

  TempDir dir;
  ScopedCwd cwd{dir.Path()};
  FakeClock clock;
};

TEST_F(SharedFile, AChangeInOneGoHoldsTheLockAndAMissingFileGetsNone) {
  SharedFileChange change("vorn.usr", clock);
  ASSERT_EQ(change.Lock(), 0);
  EXPECT_TRUE(change.Held());
  FileLock other;
  EXPECT_EQ(other.TryLock("VORN.USR"), kDosLockViolation);
  change.Release();
  EXPECT_EQ(other.TryLock("VORN.USR"), 0);

  // Held by another all the wait: in use, told after the wait and not before.
  SharedFileChange late("VORN.USR", clock, 5000);
  const std::int64_t start = clock.Tick();
  EXPECT_EQ(late.Lock(), kDosLockViolation);
  EXPECT_EQ(clock.Tick() - start, 5000);

  SharedFileChange missing("NOSUCH.USR", clock);
  EXPECT_EQ(missing.Lock(), kDosFileNotFound);
  EXPECT_EQ(missing.Read(), kDosFileNotFound);
  EXPECT_FALSE(dir.Exists("NOSUCH.USR.lck"));
}

TEST_F(SharedFile, AChangeThatWaitedIsWrittenOnlyOverTheFileItRead) {
  SharedFileChange change("VORN.USR", clock);
  ASSERT_EQ(change.Read(), 0);
  EXPECT_EQ(change.Bytes(), "players as read");
  FileLock door;
  ASSERT_EQ(door.TryLock("VORN.USR"), 0);
  EXPECT_FALSE(change.Held()) << "reading takes no lock";

  // A door that saves meanwhile and lets go: the file is what was read no more.
  clock.onWait = [&](std::int64_t) {
    Save("players with a turn");
    door.Release();
  };
  EXPECT_EQ(change.LockIfUnchanged(), ChangeCheck::Changed);
  clock.onWait = nullptr;
  EXPECT_FALSE(change.Held());

  // Read again, nothing saved since: unchanged, and the lock is held for the write.
  ASSERT_EQ(change.Read(), 0);
  EXPECT_EQ(change.LockIfUnchanged(), ChangeCheck::Unchanged);
  EXPECT_TRUE(change.Held());
  EXPECT_EQ(door.TryLock("VORN.USR"), kDosLockViolation);
  change.Release();

  // A file saved with the very bytes that were read is what was read.
  Save("players with a turn");
  EXPECT_EQ(change.LockIfUnchanged(), ChangeCheck::Unchanged);
  change.Release();

  // Held by another all the wait, or removed meanwhile.
  ASSERT_EQ(door.TryLock("VORN.USR"), 0);
  EXPECT_EQ(change.LockIfUnchanged(), ChangeCheck::InUse);
  door.Release();
  ASSERT_EQ(DosFile::Delete("VORN.USR"), 0);
  EXPECT_EQ(change.LockIfUnchanged(), ChangeCheck::Changed);
  EXPECT_EQ(change.DosError(), 0);
}

}  // namespace
}  // namespace brimwold
