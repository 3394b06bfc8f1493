/*
 * Checks a file layer that takes DOS names and reports DOS error numbers on a POSIX file system.
 * Paths are first resolved to the spelling found on disk; the opened file then serves text
 * reading, appending or plain transfers. Replacing a file goes through Begin, Write and Commit:
 * the new content grows in a temporary file beside the target, and the old content stays readable
 * until Commit. The tests work in temporary folders and count the directory entries to see that no
 * temporary file stays behind.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_rewrite.h"
#include "platform/dos/text_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempDir;

TEST(DosPath, FindsNamesInAnyCaseWithEitherSeparator) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Pcb/Main");
  dir.Write("Pcb/Main/QUESTION.DAT", "x");
  dir.Write("Vornpts", "y");
  ScopedCwd cwd(dir.Path());

  // Each part of the path is matched against the existing entries without regard to case, and the
  // result carries the spelling on disk with forward slashes.
  EXPECT_EQ(ResolveDosPath("pcb\\main\\question.dat"), "Pcb/Main/QUESTION.DAT");
  EXPECT_EQ(ResolveDosPath("PCB/MAIN/Question.Dat"), "Pcb/Main/QUESTION.DAT");
  EXPECT_EQ(ResolveDosPath("vornpts"), "Vornpts");
  EXPECT_EQ(ResolveDosPath(dir.Path() + "\\PCB\\main\\question.DAT"),
            dir.Path() + "/Pcb/Main/QUESTION.DAT");
  // A new file keeps the case it is given, in the folder as it exists.
  EXPECT_EQ(ResolveDosPath("PCB\\MAIN\\new_ques.dat"), "Pcb/Main/new_ques.dat");
  // Where nothing matches, the parts keep the spelling they were given and only the separators
  // change.
  EXPECT_EQ(ResolveDosPath("NoSuch\\Deeper\\File"), "NoSuch/Deeper/File");

  DosFile f;
  EXPECT_EQ(f.Open("PCB\\MAIN\\QUESTION.DAT", OpenMode::Read), 0);
  EXPECT_TRUE(DosFile::Exists("pcb/main/question.dat"));
}

TEST(DosPath, DriveLetterIsMappedOrDropped) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Pcb");
  {
    // The variable's value takes the place of "C:", and what follows is still matched without
    // regard to case.
    ScopedEnv drive("DOSDRIVE_C", dir.Path().c_str());
    EXPECT_EQ(ResolveDosPath("C:\\PCB\\PCBOARD.DAT"), dir.Path() + "/Pcb/PCBOARD.DAT");
    EXPECT_EQ(ResolveDosPath("c:\\pcb"), dir.Path() + "/Pcb");
  }
  ScopedEnv none("DOSDRIVE_C", nullptr);
  // Without a mapping the letter is dropped and the path starts at the root.
  EXPECT_EQ(ResolveDosPath("C:\\PCB\\MAIN"), "/PCB/MAIN");
}

TEST(DosFile, ReportsDosErrorNumbers) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  DosFile f;
  EXPECT_EQ(f.Open("missing.dat", OpenMode::Read), kDosFileNotFound);
  // A missing folder on the way has its own number, 3, while a missing file in an existing folder
  // gives 2.
  EXPECT_EQ(f.Open("nodir\\missing.dat", OpenMode::Read), kDosPathNotFound);
  EXPECT_EQ(f.Create("nodir\\new.dat"), kDosPathNotFound);
  std::filesystem::create_directory(dir / "folder");
  // A folder cannot be opened as a file, and Exists does not count it as one.
  EXPECT_EQ(f.Open("folder", OpenMode::ReadWrite), kDosAccessDenied);
  EXPECT_FALSE(DosFile::Exists("folder"));

  dir.Write("locked.dat", "data");
  chmod((dir / "locked.dat").c_str(), 0);
  if (geteuid() != 0) {  // root reads anything
    EXPECT_EQ(f.Open("locked.dat", OpenMode::Read), kDosAccessDenied);
  }
  EXPECT_EQ(DosErrorReason(2), "file not found");
  EXPECT_EQ(DosErrorReason(3), "dir not found");
  EXPECT_EQ(DosErrorReason(4), "too many open files");
  EXPECT_EQ(DosErrorReason(5), "access denied");
  // A number without a text of its own is given back as its digits.
  EXPECT_EQ(DosErrorReason(28), "28");
}

TEST(DosFile, SharedOpensDoNotExcludeEachOther) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  dir.Write("vorn.usr", "abcdef");
  DosFile a, b;
  ASSERT_EQ(a.Open("VORN.USR", OpenMode::ReadWrite), 0);
  ASSERT_EQ(b.Open("vorn.usr", OpenMode::ReadWrite), 0);
  ASSERT_EQ(b.Seek(2), 0);
  EXPECT_EQ(b.Write("XY").count, 2u);
  char buf[6];
  // The file opened first sees the other's bytes at offset 2, and its own position is still 0,
  // since each open has its own.
  EXPECT_EQ(a.Read(buf, 6).count, 6u);
  EXPECT_EQ(std::string(buf, 6), "abXYef");
}

TEST(DosFile, APipeWithoutAWriterOpensAtOnceAndReadsNothing) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  ASSERT_EQ(mkfifo("QUESTION.DAT", 0600), 0);
  dir.Write("VORN.USR", "abc");
  DosFile pipe, file;
  // A blocking open would wait here for a writer that never comes.
  ASSERT_EQ(pipe.Open("question.dat", OpenMode::Read), 0);
  EXPECT_FALSE(pipe.IsRegularFile());
  char buffer[8];
  DosFile::Transfer got = pipe.Read(buffer, sizeof buffer);
  // End of data is a count of 0 with error 0, so a caller must look at both to tell it from a
  // failure.
  EXPECT_EQ(got.count, 0u);
  EXPECT_EQ(got.error, 0);
  ASSERT_EQ(file.Open("vorn.usr", OpenMode::Read), 0);
  EXPECT_TRUE(file.IsRegularFile());
  EXPECT_EQ(fcntl(file.Descriptor(), F_GETFL) & O_NONBLOCK, 0) << "a regular file as always";
}

TEST(TextReader, TakesLinesAsTheProgramsReadThem) {
  struct Case {
    std::string data;
    std::vector<std::string> lines;  // then empty lines for ever
  };
  std::string longLine(300, 'a');
  // A line holds at most 255 characters. Of the 300 in the long case the last 45 are dropped, and
  // the next read starts after the line end, not within the rest.
  const Case cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\rtwo", {"one", "two"}},                     // CR alone ends a line
      {"one\ntwo\nthree\n", {"one\ntwo\nthree\n"}},    // LF alone does not
      {"one\r\n\ntwo", {"one", "\ntwo"}},               // only one LF is skipped
      {"one\r\ntwo\x1Athree\r\n", {"one", "two"}},      // Ctrl-Z ends the file
      {longLine + "\r\nnext", {std::string(255, 'a'), "next"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    TextReader r(c.data);
    for (const std::string& line : c.lines) EXPECT_EQ(r.ReadLine(), line) << c.data;
    EXPECT_TRUE(r.AtEnd()) << c.data;
    // Reading past the end is allowed and gives an empty line, so only AtEnd tells it from an
    // empty line in the file.
    EXPECT_EQ(r.ReadLine(), "") << c.data;
  }
}

TEST(TextReader, ReadsAFileInBlocks) {
  TempDir dir;
  std::string data;
  // The text comes to 20,890 bytes. A line that was cut or doubled where two blocks meet would
  // break the numbering.
  for (int i = 0; i < 2000; ++i) data += "line " + std::to_string(i) + "\r\n";
  dir.Write("big.txt", data);
  DosFile f;
  ASSERT_EQ(f.Open(dir / "big.txt", OpenMode::Read), 0);
  TextReader r(f);
  int n = 0;
  while (!r.AtEnd()) {
    ASSERT_EQ(r.ReadLine(), "line " + std::to_string(n));
    ++n;
  }
  EXPECT_EQ(n, 2000);
  EXPECT_EQ(r.Error(), 0);
}

TEST(TextAppend, PositionsOnTheEndOfFileMark) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  // New text starts at the first Ctrl-Z near the end of the file, or at the end if there is none.
  // What follows the mark has to go: in the third case 10 bytes stand there and the new line has
  // only 5, so overwriting alone would leave garbage. A mark 200 bytes before the end is too far
  // back to count.
  const std::pair<std::string, std::string> cases[] = {
      {"old\r\n\x1A", "old\r\nnew\r\n"},
      {"old\r\n", "old\r\nnew\r\n"},
      {"old\r\n\x1A\x1A\x1Agarbage", "old\r\nnew\r\n"},
      {std::string(200, 'x') + "\x1A" + std::string(200, 'y'),  // mark outside the last block
       std::string(200, 'x') + "\x1A" + std::string(200, 'y') + "new\r\n"},
  };
  // Positioned once and written piece by piece, or appended whole: the same file.
  for (bool whole : {false, true}) {
    for (const auto& [before, after] : cases) {
      dir.Write("log.txt", before);
      DosFile f;
      ASSERT_EQ(f.Open("LOG.TXT", OpenMode::ReadWrite), 0);
      if (whole) {
        ASSERT_EQ(AppendWhole(f, "new\r\n"), 0);
      } else {
        // The append point is looked up once; the second write simply goes on where the first one
        // stopped.
        ASSERT_EQ(SeekToAppendPoint(f), 0);
        f.Write("ne");
        f.Write("w\r\n");
      }
      f.Close();
      EXPECT_EQ(dir.Read("log.txt"), after) << whole;
    }
  }
}

TEST(TextAppend, AWholeAppendFindsTheEndAnewAndAFailedOneLeavesTheFileAsItWas) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  dir.Write("log.txt", "one\r\n");
  DosFile mine, other;
  ASSERT_EQ(mine.Open("log.txt", OpenMode::ReadWrite), 0);
  ASSERT_EQ(other.Open("log.txt", OpenMode::ReadWrite), 0);
  ASSERT_EQ(AppendWhole(mine, "two\r\n"), 0);
  // This handle was opened when the file had 5 bytes. Writing at an end remembered from then would
  // destroy the line "two".
  ASSERT_EQ(AppendWhole(other, "three\r\n"), 0);  // another node's line follows, not over it
  ASSERT_EQ(AppendWhole(mine, "four\r\n"), 0);
  EXPECT_EQ(dir.Read("log.txt"), "one\r\ntwo\r\nthree\r\nfour\r\n");

  // The second content has bytes behind its Ctrl-Z, which a failed append must also leave in
  // place.
  for (const std::string before : {"old line\r\n", "old line\r\n\x1Agarbage behind"}) {
    dir.Write("log.txt", before);
    DosFile f;
    ASSERT_EQ(f.Open("log.txt", OpenMode::ReadWrite), 0);
    int error;
    {
      // For the first content the limit is 14 bytes: 10 are there already, so only 4 of the line's
      // 26 fit.
      testing::FileSizeLimit full(before.size() + 4);  // room for part of the line only
      ASSERT_TRUE(full.Active());
      error = AppendWhole(f, "a line that does not fit\r\n");
    }
    EXPECT_NE(error, 0);
    f.Close();
    EXPECT_EQ(dir.Read("log.txt"), before);
  }
}

TEST(FileRewrite, ReplacesTheFileWhole) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  dir.Write("VORN.USR", "old content");
  chmod((dir / "VORN.USR").c_str(), 0640);
  FileRewrite w;
  ASSERT_EQ(w.Begin("vorn.usr"), 0);
  w.Write("new");
  EXPECT_EQ(dir.Read("VORN.USR"), "old content");  // nothing changes before the commit
  ASSERT_EQ(w.Commit(), 0);
  EXPECT_EQ(dir.Read("VORN.USR"), "new");
  struct stat st;
  stat((dir / "VORN.USR").c_str(), &st);
  // The replacement is a new file, so the mode of the old one has to be carried over to it.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(FileRewrite, AWriteErrorPartWayLeavesThePreviousFile) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  std::string old(1000, 'o');
  dir.Write("VORN.USR", old);

  // A file-size limit makes the write fail part-way, as a full disk would.
  int beginError, commitError;
  // The results are kept in variables outside the block, so that they are checked once the limit
  // no longer applies.
  DosFile::Transfer t;
  {
    testing::FileSizeLimit full(500);
    ASSERT_TRUE(full.Active());
    FileRewrite w;
    beginError = w.Begin("VORN.USR");
    t = w.Write(std::string(2000, 'n'));
    // Commit reports the earlier write error too and does not replace the target. A caller may
    // therefore write many pieces and check only here.
    commitError = w.Commit();
  }

  EXPECT_EQ(beginError, 0);
  EXPECT_NE(t.error, 0);
  EXPECT_LT(t.count, 2000u);
  EXPECT_NE(commitError, 0);
  EXPECT_EQ(dir.Read("VORN.USR"), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(FileRewrite, KeepsOwnerGroupAndModeAndWritesThroughLinks) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  std::filesystem::create_directories(dir / "shared");
  std::filesystem::create_directories(dir / "node1");
  dir.Write("shared/VORN.USR", "old");
  chmod((dir / "shared/VORN.USR").c_str(), 0664);
  // Only root can give a file away; anyone else checks the mode alone.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((dir / "shared/VORN.USR").c_str(), 1234, 5678), 0);
  }
  // A relative link to a second link, as nodes sharing one player file have them.
  ASSERT_EQ(symlink("../shared/VORN.USR", (dir / "node1/players").c_str()), 0);
  // A link's target is relative to the folder that holds the link. From vorn.usr the way leads to
  // node1/players, and its ../shared counts from node1, which gives node1/../shared/VORN.USR.
  ASSERT_EQ(symlink("node1/players", (dir / "vorn.usr").c_str()), 0);

  FileRewrite w;
  ASSERT_EQ(w.Begin("VORN.USR"), 0);
  EXPECT_EQ(w.TargetPath(), "node1/../shared/VORN.USR");
  w.Write("new");
  ASSERT_EQ(w.Commit(), 0);

  EXPECT_EQ(dir.Read("shared/VORN.USR"), "new");
  // Both links must still be links. Putting the new file in place of a link would cut this node
  // off from the shared file.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "vorn.usr"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "node1/players"));
  struct stat st;
  ASSERT_EQ(stat((dir / "shared/VORN.USR").c_str(), &st), 0);
  // The mask 07777 includes the set-id and sticky bits, so none of these may appear either.
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "shared"), {}), 1);
}

TEST(FileRewrite, ClearsWhatAKilledRunLeftButNotWhatALiveOneHolds) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  dir.Write("Vornpts", "old");
  dir.Write(".Vornpts.tmp-dead01", "half of a killed run's bulletin");
  dir.Write(".Vornpts.tmp-live01", "another node writing right now");
  dir.Write(".Vornptsg.tmp-dead02", "another file's: not this rewrite's business");
  // The lock marks a temporary file as in use. An flock belongs to the open file, not to the
  // process, so this one blocks the rewrite below just as another process would.
  int live = open((dir / ".Vornpts.tmp-live01").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX), 0);

  FileRewrite w;
  ASSERT_EQ(w.Begin("VORNPTS"), 0);
  // While it is written, the temporary file is named after its target and held.
  int held = -1;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    std::string name = entry.path().filename();
    if (name.starts_with(".Vornpts.tmp-") && name != ".Vornpts.tmp-live01") {
      held = open(entry.path().c_str(), O_RDONLY);
    }
  }
  ASSERT_GE(held, 0);
  // A second open of the rewrite's temporary file must fail to get the lock, which shows that
  // other runs would leave it alone.
  EXPECT_NE(flock(held, LOCK_EX | LOCK_NB), 0);
  close(held);
  w.Write("new");
  ASSERT_EQ(w.Commit(), 0);
  // Closing releases the lock, so it has to wait until Commit is done.
  close(live);

  EXPECT_EQ(dir.Read("Vornpts"), "new");
  EXPECT_FALSE(dir.Exists(".Vornpts.tmp-dead01"));
  EXPECT_TRUE(dir.Exists(".Vornpts.tmp-live01"));
  EXPECT_TRUE(dir.Exists(".Vornptsg.tmp-dead02"));
  // Three entries remain: the target, the locked temporary file and the one that belongs to
  // Vornptsg.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);
}

// The backup of a file a rewrite is about to replace is the old file under a second name: the
// rewrite leaves it as it was, and an old backup is replaced whole (through a link to it).
TEST(LinkAsBackup, TheOldFileStaysTheBackupWhenTheRewriteReplacesIt) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  dir.Write("VORN.USR", "old players");
  dir.Write("saved/vorn.bup", "an older backup");
  ASSERT_EQ(symlink("saved/vorn.bup", (dir / "vorn.bup").c_str()), 0);
  ASSERT_EQ(LinkAsBackup("vorn.usr", "VORN.BUP"), 0);
  FileRewrite save;
  ASSERT_EQ(save.Begin("VORN.USR"), 0);
  save.Write("new players");
  // Commit puts a new file under the name VORN.USR, and the old one lives on under the backup's
  // name. Writing into the old file in place would change the backup with it.
  ASSERT_EQ(save.Commit(), 0);
  EXPECT_EQ(dir.Read("VORN.USR"), "new players");
  EXPECT_EQ(dir.Read("vorn.bup"), "old players");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "vorn.bup"));
  EXPECT_EQ(dir.Read("saved/vorn.bup"), "old players");
  for (const auto& entry : std::filesystem::directory_iterator(dir / "saved")) {
    EXPECT_EQ(entry.path().filename(), "vorn.bup") << "no temporary name is left";
  }
  // A missing source is reported before the existing backup is touched.
  EXPECT_EQ(LinkAsBackup("NOSUCH.USR", "vorn.bup"), kDosFileNotFound);
  EXPECT_EQ(dir.Read("vorn.bup"), "old players");
}

TEST(FileRewrite, AnAbandonedRewriteLeavesNoTrace) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  dir.Write("nextques.dat", "old");
  {
    // The object goes out of scope without a Commit, and its destructor has to remove the
    // temporary file.
    FileRewrite w;
    ASSERT_EQ(w.Begin("NEXTQUES.DAT"), 0);
    w.Write("half");
  }
  EXPECT_EQ(dir.Read("nextques.dat"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  FileRewrite missingFolder;
  // Begin already reports a missing folder, before anything is written.
  EXPECT_EQ(missingFolder.Begin("nodir\\file"), kDosPathNotFound);
}

}  // namespace
}  // namespace brimwold
