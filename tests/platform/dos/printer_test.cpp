/*
 * Runs the printer code against files, a named pipe and a small shell script in a temporary
 * directory. LPT1, LPT2 and PATH are set for a scope, and what was printed is then read back. Text
 * takes one of two routes: straight to the device a variable names, or, with no device named, to
 * an lp program found on PATH. A Printout takes lines through Print and ends with Finish, so an
 * error can come from either call, with 0 for success.
 */
#include "platform/dos/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

#include "platform/dos/dos_error.h"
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

  // The directory missing is never made, so opening the device fails and the reason has to name
  // the path.
  ScopedEnv lpt2("LPT2", (dir / "missing/printer").c_str());
  std::string reason;
  EXPECT_FALSE(PrintToPrinter(2, "x", &reason));
  EXPECT_NE(reason.find("missing/printer"), std::string::npos);
}

TEST(Printer, APrintoutGoesToTheDeviceLineByLineOrToTheSpoolerAsOneJob) {
  TempDir dir;
  {
    ScopedEnv lpt1("LPT1", (dir / "printer").c_str());
    Printout printout(1);
    EXPECT_EQ(printout.Print("one\r\n"), 0);
    EXPECT_EQ(dir.Read("printer"), "one\r\n");  // on the device at once
    EXPECT_EQ(printout.Print("\f\r\n"), 0);
    EXPECT_EQ(printout.Finish(), 0);
    EXPECT_EQ(dir.Read("printer"), "one\r\n\f\r\n");
  }
  {
    // A stand-in spooler that notes each job it is given.
    dir.Write("bin/lp", "#!/bin/sh\n/bin/cat >> '" + (dir / "jobs") + "'\necho '<end>' >> '" +
                            (dir / "jobs") + "'\n");
    ::chmod((dir / "bin/lp").c_str(), 0755);
    ScopedEnv lpt1("LPT1", nullptr);
    // PATH holds just this directory, which is why the script calls /bin/cat by its full path.
    ScopedEnv path("PATH", (dir / "bin").c_str());
    Printout printout(1);
    EXPECT_EQ(printout.Print("one\r\n"), 0);
    EXPECT_EQ(printout.Print("two\r\n"), 0);
    // The script creates jobs when it runs, so no such file yet means the lines are still being
    // gathered. The single <end> below shows one run for both lines.
    EXPECT_FALSE(dir.Exists("jobs"));
    EXPECT_EQ(printout.Finish(), 0);
    EXPECT_EQ(dir.Read("jobs"), "one\r\ntwo\r\n<end>\n");
  }
}

TEST(Printer, APrinterThatCannotBeOpenedOrWrittenGivesItsErrorNumber) {
  TempDir dir;
  {
    ScopedEnv lpt1("LPT1", (dir / "missing/printer").c_str());
    Printout printout(1);
    EXPECT_EQ(printout.Print("x"), kDosPathNotFound);
    EXPECT_NE(printout.Reason().find("missing/printer"), std::string::npos);
  }
  {
    // /dev/full opens normally and fails on writing, which separates a write error from the open
    // error above.
    ScopedEnv lpt1("LPT1", "/dev/full");
    Printout printout(1);
    EXPECT_EQ(printout.Print("x"), kRunErrorWrite);
  }
  {
    ScopedEnv lpt1("LPT1", nullptr);
    ScopedEnv path("PATH", (dir / "nowhere").c_str());
    Printout printout(1);
    // Print succeeds even without a spooler, since the text is not handed over before Finish.
    EXPECT_EQ(printout.Print("x"), 0);
    EXPECT_EQ(printout.Finish(), kRunErrorWrite);  // no spooler
  }
}

TEST(Printer, IsAvailableWithTheVariableOrAnLpOnThePath) {
  TempDir dir;
  dir.Write("bin/lp", "#!/bin/sh\n");
  ::chmod((dir / "bin/lp").c_str(), 0755);
  dir.Write("plain/lp", "not a program\n");
  ::mkdir((dir / "nothing").c_str(), 0755);
  ::mkdir((dir / "folder").c_str(), 0755);
  ::mkdir((dir / "folder/lp").c_str(), 0755);  // a folder named lp is no spooler
  struct Case {
    const char* lpt1;
    std::string path;
    bool want;
  };
  const Case cases[] = {
      {"/dev/null", dir / "nothing", true},
      {nullptr, dir / "nothing" + ":" + (dir / "bin"), true},
      {"", dir / "bin", true},
      {nullptr, dir / "nothing", false},
      {nullptr, dir / "plain" + ":" + (dir / "folder"), false},
      {"", dir / "folder", false},
  };
  // An empty LPT1 counts as unset. PATH is searched past its first directory, and an lp without
  // execute permission, as in plain, does not count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ScopedEnv lpt1("LPT1", c.lpt1);
    ScopedEnv path("PATH", c.path.c_str());
    EXPECT_EQ(PrinterAvailable(1), c.want);
  }
}

// A printer that takes no more bytes holds the program only until a stop signal and a short
// grace: then what is left is dropped without an error, and so is the next line.
TEST(Printer, AStopSignalEndsAWriteToAPrinterThatTakesNothing) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "printer").c_str(), 0600), 0);
  // A nonblocking open for reading returns without a writer, and with this reader present the
  // printer's own open for writing need not wait.
  int reader = ::open((dir / "printer").c_str(), O_RDONLY | O_NONBLOCK);  // never reads
  ASSERT_GE(reader, 0);
  ScopedEnv lpt1("LPT1", (dir / "printer").c_str());
  // Static, so that the handler, a lambda without captures, can reach it.
  static volatile int stop = 0;
  stop = 0;
  struct sigaction action {};
  action.sa_handler = [](int) { stop = 1; };
  ::sigemptyset(&action.sa_mask);
  struct sigaction old {};
  ASSERT_EQ(::sigaction(SIGALRM, &action, &old), 0);
  Printout printout(1);
  printout.SetInterruptFlag(&stop);
  itimerval soon{};
  soon.it_value.tv_usec = 50000;
  ::setitimer(ITIMER_REAL, &soon, nullptr);
  EXPECT_EQ(printout.Print(std::string(1 << 20, 'x')), 0);  // far more than the pipe holds
  // Shows that the signal did arrive, so Print came back because of it and not because the pipe
  // took everything.
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(printout.Print("\f\r\n"), 0);
  // A printer that has room again takes what comes after the signal.
  char drained[1 << 16];
  // The reader is nonblocking, so the loop ends once the pipe is empty.
  while (::read(reader, drained, sizeof drained) > 0) {
  }
  EXPECT_EQ(printout.Print("last\r\n"), 0);
  // Exactly the 6 bytes of "last\r\n": nothing dropped earlier turns up late.
  EXPECT_EQ(::read(reader, drained, sizeof drained), 6);
  EXPECT_EQ(printout.Finish(), 0);
  ::sigaction(SIGALRM, &old, nullptr);
  ::close(reader);
}

}  // namespace
}  // namespace brimwold
