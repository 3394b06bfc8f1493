// The layer's file access: retried opens and the DOS error lines on the local screen.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "door/file_access.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::TempDir;

// `files` reports through a lambda that holds `this`, so a Captured must stay where it was made; a
// copy would still write to the first one's lines.
struct Captured {
  std::vector<std::string> lines;
  LayerFiles files{[this](std::string_view line) { lines.emplace_back(line); }};
};

TEST(LayerFiles, MissingFileIsSilentAndFoundInAnyCase) {
  TempDir dir;
  dir.Write("Sub/Data.TXT", "x");
  Captured c;
  DosFile file;
  EXPECT_FALSE(c.files.Open(file, dir.Path() + "/nothing", OpenMode::Read));
  EXPECT_TRUE(c.lines.empty());
  EXPECT_TRUE(c.files.Open(file, dir.Path() + "\\SUB\\data.txt", OpenMode::Read));
}

TEST(LayerFiles, AFileThatWillNotOpenIsTriedFiveTimes) {
  TempDir dir;
  dir.Write("busy.dat", "x");
  Captured c;
  rlimit old{};
  getrlimit(RLIMIT_NOFILE, &old);
  rlimit low = old;
  // The soft limit alone goes down, so it can be raised again later; 32 lets the loop below run
  // out of descriptors quickly.
  low.rlim_cur = 32;
  setrlimit(RLIMIT_NOFILE, &low);
  std::vector<int> held;
  for (int fd; (fd = dup(0)) >= 0;) held.push_back(fd);  // every descriptor taken
  DosFile file;
  bool opened = c.files.Open(file, dir.Path() + "/busy.dat", OpenMode::Read);
  // Descriptors and limit come back before the checks, so that a failing check, and the tests that
  // follow, find the process as it was.
  for (int fd : held) close(fd);
  setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_FALSE(opened);
  std::string name = (dir.Path() + "/busy.dat").substr(0, kMaxFileName);
  std::vector<std::string> expected(kOpenAttempts,
                                    " DOS error [too many open files] on file [" + name + "] ");
  EXPECT_EQ(c.lines, expected);
}

TEST(LayerFiles, CreateInAMissingFolderNamesTheReason) {
  TempDir dir;
  Captured c;
  DosFile file;
  EXPECT_FALSE(c.files.Create(file, dir.Path() + "/no/such.dat"));
  // This error is reported once, not kOpenAttempts times as for the busy file above.
  ASSERT_EQ(c.lines.size(), 1u);
  EXPECT_NE(c.lines[0].find(" DOS error [dir not found] on file ["), std::string::npos);
}

}  // namespace
}  // namespace brimwold
