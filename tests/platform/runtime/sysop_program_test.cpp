/*
 * Checks the frame around a sysop program's body: options are answered first, then the body runs,
 * and its outcome (nothing, a returned error, a signal or an exception) becomes a report on
 * standard error and an exit status. Line-mode bodies take no arguments, while console bodies get
 * a LocalConsole and a hangup flag. The death tests go through the noexcept helpers RunLineMode
 * and RunConsole. The last test forks by itself, because it has to inspect the terminal after the
 * program has gone.
 */
#include "platform/runtime/sysop_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace brimwold {
namespace {

constexpr ProgramHelp kHelp{"vorntest", "", "Tests the frame of the sysop programs.\n"};

// A body that must not run: its status would tell.
constexpr int kBodyRan = 42;
// The status of a console body that found the terminal in its normal mode.
constexpr int kNotRaw = 77;

// Being a std::bad_alloc, it must end with 203, where other exceptions end with 217.
struct NoMemory : std::bad_alloc {};

// The program's arguments as main() has them.
class Arguments {
 public:
  // The pointers lead into the strings of words_, so they are taken only once the vector is
  // complete, and the object has to outlive the run that uses argv().
  explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {
    for (std::string& word : words_) pointers_.push_back(word.data());
    // argv ends with a null pointer that argc() does not count: one word gives argc 1 and two
    // pointers.
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// As main() runs it: an exception that leaves it is never caught.
int RunLineMode(std::vector<std::string> words, const LineModeBody& body) noexcept {
  Arguments arguments(std::move(words));
  return RunSysopProgram(arguments.argc(), arguments.argv(), kHelp, body);
}

// As in RunLineMode, noexcept sends an escaping exception to the terminate handler before the test
// framework could catch it.
int RunConsole(std::vector<std::string> words, Headless headless,
               const ConsoleBody& body) noexcept {
  Arguments arguments(std::move(words));
  return RunSysopProgram(arguments.argc(), arguments.argv(), kHelp, headless, body);
}

// Standard input from /dev/null: no terminal for the console.
void WithoutTerminal() {
  // This replaces standard input for the whole process, so it is called only inside death-test
  // children.
  int null = ::open("/dev/null", O_RDONLY);
  ::dup2(null, STDIN_FILENO);
  ::close(null);
}

// The address 0 is what the reports show as 0000:0000.
std::optional<RunTimeError> Failed(int number) { return RunTimeError{number, 0}; }

// The ways a body ends.
std::optional<RunTimeError> EndsInOrder() { return std::nullopt; }
std::optional<RunTimeError> FileFails() { return Failed(kDosAccessDenied); }
template <int Signal>
std::optional<RunTimeError> Raises() {
  // If raise() simply came back, the empty result would count as an orderly end with status 0, and
  // the case would fail.
  std::raise(Signal);
  return std::nullopt;
}
std::optional<RunTimeError> RunsOutOfMemory() { throw NoMemory(); }
std::optional<RunTimeError> Throws() { throw std::logic_error("escaped"); }

// Each in a child process, since a run installs its signal handlers for good.
TEST(SysopProgramDeathTest, LineModeEndsWithTheErrorNumberAfterItsReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::optional<RunTimeError> (*body)();
    int status;
    const char* report;
  };
  const Case cases[] = {
      {"an orderly end", EndsInOrder, 0, "^$"},
      {"a failed file operation", FileFails, 5, "^Runtime error 5 at 0000:0000\\.\n$"},
      {"division by zero", Raises<SIGFPE>, 200,
       "^Runtime error 200 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$"},
      {"out of memory", RunsOutOfMemory, 203, "^Runtime error 203 at 0000:0000\\.\n$"},
      {"an exception", Throws, 217, "^Runtime error 217 at 0000:0000\\.\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // std::exit passes on a status that the run returns; a run that ends the process itself is
    // judged by the same status. The pattern sees standard error only, so "^$" means that no
    // report was written.
    EXPECT_EXIT(std::exit(RunLineMode({"vorntest"}, c.body)), ::testing::ExitedWithCode(c.status),
                c.report);
  }
}

TEST(SysopProgramDeathTest, OptionsAreAnsweredBeforeTheBodyRuns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both bodies leave at once with 42, a status no case here expects, so a body that ran in spite
  // of an option cannot go unnoticed.
  auto lineBody = []() -> std::optional<RunTimeError> { std::_Exit(kBodyRan); };
  auto consoleBody = [](LocalConsole&, const volatile int*) -> std::optional<RunTimeError> {
    std::_Exit(kBodyRan);
  };
  // An answer to --version or --help must leave standard error empty, while a wrong option writes
  // its message there and gives 2.
  EXPECT_EXIT(std::exit(RunLineMode({"vorntest", "--version"}, lineBody)),
              ::testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(std::exit(RunLineMode({"vorntest", "-x"}, lineBody)), ::testing::ExitedWithCode(2),
              "^vorntest: unknown option -x\nUsage: vorntest\n");
  EXPECT_EXIT(std::exit(RunConsole({"vorntest", "--help"}, Headless::Run, consoleBody)),
              ::testing::ExitedWithCode(0), "^$");
  // Standard input is left as the test run has it, so with Headless::Refuse the option has to be
  // answered before a missing terminal is.
  EXPECT_EXIT(std::exit(RunConsole({"vorntest", "--bad"}, Headless::Refuse, consoleBody)),
              ::testing::ExitedWithCode(2), "^vorntest: unknown option --bad\n");
}

// Ctrl-C on a line-mode program's terminal ends it as it always does.
TEST(SysopProgramDeathTest, LineModeStopSignalsEndTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(std::exit(RunLineMode({"vorntest"},
                                      [signal]() -> std::optional<RunTimeError> {
                                        // The default action kills the process inside raise(). If
                                        // the signal were caught or ignored, the body would go on
                                        // to status 42 instead.
                                        std::raise(signal);
                                        std::_Exit(kBodyRan);
                                      })),
                ::testing::KilledBySignal(signal), "");
  }
}

TEST(SysopProgramDeathTest, ConsoleProgramsWithoutATerminal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Ends in order only if the console knows it has no terminal; otherwise the error number 77
  // becomes the exit status.
  auto headlessBody = [](LocalConsole& console, const volatile int*) {
    return console.Headless() ? std::optional<RunTimeError>() : Failed(kNotRaw);
  };
  EXPECT_EXIT(
      {
        WithoutTerminal();
        std::exit(RunConsole({"vorntest"}, Headless::Refuse, headlessBody));
      },
      ::testing::ExitedWithCode(kNoTerminalStatus), "^vorntest needs a terminal\n$");
  EXPECT_EXIT(
      {
        WithoutTerminal();
        std::exit(RunConsole({"vorntest"}, Headless::Run, headlessBody));
      },
      ::testing::ExitedWithCode(0), "^$");
}

// The stop signals of a console program only ask it to end: the body sees the flag and ends
// in order.
TEST(SysopProgramDeathTest, ConsoleStopSignalsSetTheHangupFlag) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(
        {
          WithoutTerminal();
          std::exit(RunConsole({"vorntest"}, Headless::Run,
                               [signal](LocalConsole&, const volatile int* hangup) {
                                 // raise() returns only after the handler has run, so the flag can
                                 // be read straight away. The pointer is to volatile because the
                                 // handler changes the value behind the compiler's back.
                                 std::raise(signal);
                                 return *hangup != 0 ? std::optional<RunTimeError>()
                                                     : Failed(kBodyRan);
                               }));
        },
        ::testing::ExitedWithCode(0), "^$");
  }
}

// Goes member by member, since comparing raw bytes would also take in padding and platform extras.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// A console program on a pseudo-terminal (standard input, output and error): the body runs in
// raw mode, and whatever way it ends, the terminal is as it was found before the report.
TEST(SysopProgram, ConsoleReportFollowsTheTerminalRestored) {
  struct Case {
    const char* name;
    std::optional<RunTimeError> (*outcome)();
    int status;
    std::string report;  // the end of what the terminal shows
  };
  // Each expected ending starts with the sequences that reset the colours and show the cursor, so
  // a report written before the restore would not match. The report itself ends in a bare \n,
  // which the terminal shows as \r\n.
  const Case cases[] = {
      {"an orderly end", EndsInOrder, 0, "\x1b[0m\x1b[?25h"},
      {"a failed file operation", FileFails, 5,
       "\x1b[0m\x1b[?25hRuntime error 5 at 0000:0000.\r\n"},
      {"a memory access fault", Raises<SIGSEGV>, 216,
       "\x1b[0m\x1b[?25hRuntime error 216 at 0000:0000.\r\n"},
      {"an exception", Throws, 217, "\x1b[0m\x1b[?25hRuntime error 217 at 0000:0000.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::Pty pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    // Line-wise input has to be on beforehand, or finding it off in the body would prove nothing.
    ASSERT_TRUE(before.c_lflag & ICANON);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(pty.slave(), fd);
      // The result leaves through _exit, so the child does not run the exit handlers it inherited
      // from the test program.
      int status = RunConsole({"vorntest"}, Headless::Refuse,
                              [&c](LocalConsole& console, const volatile int*) {
                                termios now{};
                                ::tcgetattr(STDIN_FILENO, &now);
                                if (console.Headless() || (now.c_lflag & ICANON) != 0) {
                                  return Failed(kNotRaw);
                                }
                                console.screen.Write("BODYSCREEN");
                                return c.outcome();
                              });
      ::_exit(status);
    }
    // The parent keeps reading while it waits, since a full terminal buffer would block the
    // child's writes and the child would never end.
    int status = -1;
    while (::waitpid(child, &status, WNOHANG) == 0) pty.ReadFor(20);
    // Collects output that was still in the terminal when the child ended.
    pty.ReadFor(50);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    termios after{};
    // The parent's own slave descriptor is still open, so the settings can be read after the child
    // is gone.
    ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(SameSettings(after, before));
    EXPECT_NE(pty.Output().find("BODYSCREEN"), std::string::npos);  // shown at the end
    EXPECT_TRUE(pty.Output().ends_with(c.report)) << pty.Output();
  }
}

}  // namespace
}  // namespace brimwold
