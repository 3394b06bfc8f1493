/*
 * Checks the door's log: the layout of a line, and how lines reach vorn.log in the current folder.
 * Each file test moves into a temporary folder first, because the log is opened by name alone. A
 * DoorLog must be opened before WriteLog has an effect, and failures come back as a FileFailure
 * carrying a DOS error number.
 */
#include "game/door_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "platform/dos/dos_error.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace brimwold {
namespace {

using testing::ScopedCwd;
using testing::TempDir;

const LocalTime kWhen{1989, 6, 2, 9, 5, 0, 0};

TEST(DoorLogLine, DateTimeAndTheRestCutAt80) {
  EXPECT_EQ(DoorLogLine(kWhen, " JANE DOE"), "06-02-89 09:05 JANE DOE");
  EXPECT_EQ(DoorLogLine(kWhen, kLogAnsweredCorrectly), "06-02-89 09:05 User answered correctly ");
  std::string question(60, 'Q');
  std::string line = DoorLogLine(kWhen, std::string(kLogQuestionAsked) + question);
  EXPECT_EQ(line.size(), 80u);
  // The date and time take 14 characters and the label 18, which leaves 48 of the 60 Qs.
  EXPECT_EQ(line, "06-02-89 09:05 Question asked : " + question.substr(0, 48));
}

TEST(DoorLog, AppendsBehindWhatIsThereAndIsCreatedWhenMissing) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  std::vector<std::string> errorLines;
  LayerFiles files([&](std::string_view line) { errorLines.emplace_back(line); });
  {
    DoorLog log;
    EXPECT_FALSE(log.WriteLog(files, kWhen, " BEFORE OPEN").Failed());  // closed: nothing
    ASSERT_FALSE(log.Open(files).Failed());
    ASSERT_FALSE(log.WriteLog(files, kWhen, " JANE DOE").Failed());
  }
  EXPECT_EQ(dir.Read("vorn.log"), "06-02-89 09:05 JANE DOE\r\n");

  std::filesystem::remove(dir / "vorn.log");
  // The 0x1A is the DOS end-of-file mark. The new line must replace it, since text behind it would
  // be past the end for a DOS reader.
  dir.Write("VORN.LOG", "old line\r\n\x1a");  // found whatever its case
  DoorLog log;
  ASSERT_FALSE(log.Open(files).Failed());
  ASSERT_FALSE(log.WriteLog(files, kWhen, kLogElectedToPlay).Failed());
  log.Close();
  EXPECT_FALSE(log.IsOpen());
  EXPECT_EQ(dir.Read("VORN.LOG"), "old line\r\n06-02-89 09:05 User elected to play\r\n");
  EXPECT_TRUE(errorLines.empty());
}

TEST(DoorLog, ALineThatDoesNotFitLeavesTheLogAsItWas) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  LayerFiles files(nullptr);
  const std::string before = "06-02-89 09:05 JANE DOE\r\n";
  dir.Write("vorn.log", before);
  DoorLog log;
  ASSERT_FALSE(log.Open(files).Failed());
  FileFailure f;
  {
    // Ten more bytes fit, but the line needs 37 with its line end. The write therefore breaks off
    // midway, and the part already written has to be taken back.
    testing::FileSizeLimit full(before.size() + 10);
    ASSERT_TRUE(full.Active());
    f = log.WriteLog(files, kWhen, kLogElectedToPlay);
  }
  EXPECT_EQ(f.DosError, kRunErrorWrite);
  log.Close();
  EXPECT_EQ(dir.Read("vorn.log"), before);
}

TEST(DoorLog, AReadOnlyFolderIsAccessDenied) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  chmod(dir.Path().c_str(), 0555);
  // Root ignores permission bits, so the open runs without privileges; otherwise the folder's mode
  // would not stop it.
  int error = testing::RunUnprivileged([] {
    LayerFiles files(nullptr);
    DoorLog log;
    return log.Open(files).DosError;
  });
  chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(error, kDosAccessDenied);
  EXPECT_FALSE(dir.Exists("vorn.log"));
}

}  // namespace
}  // namespace brimwold
