/*
 * Checks how a fatal end turns into a run-time error: a number and a place, shown as one line,
 * with the number as exit status. The formatting and the signal table are called directly. What
 * ends or marks the whole process runs in death-test children, first under
 * InstallRunTimeErrorReport, which reports and exits, then through RunCatchingErrors, which hands
 * the error back to its caller.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <new>
#include <stdexcept>

#include "platform/runtime/fatal_signals.h"
#include "platform/runtime/run_time_error.h"

namespace brimwold {
namespace {

template <class E>
void Throw() {
  throw E("escaped");
}

// An exception that leaves a noexcept function is never caught: the terminate handler runs.
template <class E>
void Escape() noexcept {
  Throw<E>();
}

// Throw builds each exception from a text, which std::bad_alloc does not take, so this type
// accepts the text and drops it.
struct NoMemory : std::bad_alloc {
  explicit NoMemory(const char*) {}
};

TEST(RunTimeError, ReportNamesNumberAndPlace) {
  EXPECT_EQ(FormatErrorAddress(0), "0000:0000");
  // The high 16 bits stand before the colon and the low 16 behind it, each padded to four
  // upper-case hex digits.
  EXPECT_EQ(FormatErrorAddress(0x0001ABCDu), "0001:ABCD");
  EXPECT_EQ(FormatErrorAddress(0xFEDC0009u), "FEDC:0009");
  EXPECT_EQ(FormatRunTimeError({kRunErrorReadPastEnd, 0}), "Runtime error 100 at 0000:0000.");
  EXPECT_EQ(FormatRunTimeError({kDosFileNotFound, 0x12345678u}), "Runtime error 2 at 1234:5678.");
  EXPECT_EQ(FormatRunTimeError({2147483647, 0xFFFFFFFFu}),
            "Runtime error 2147483647 at FFFF:FFFF.");
}

TEST(RunTimeError, SignalNumbers) {
  EXPECT_EQ(RunTimeErrorForSignal(SIGFPE), kRunErrorDivision);
  EXPECT_EQ(RunTimeErrorForSignal(SIGSEGV), kRunErrorMemoryAccess);
  EXPECT_EQ(RunTimeErrorForSignal(SIGBUS), kRunErrorMemoryAccess);
  EXPECT_EQ(RunTimeErrorForSignal(SIGILL), kRunErrorOther);
  EXPECT_EQ(RunTimeErrorForSignal(SIGABRT), kRunErrorOther);
}

TEST(RunTimeErrorDeathTest, FatalEndsReportAndExitWithTheNumber) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The test cannot know where the signal strikes, so the pattern fixes only the form of the
  // address. The escaped exceptions further down carry no place and must show 0000:0000.
  EXPECT_EXIT(
      {
        InstallRunTimeErrorReport();
        std::raise(SIGFPE);
      },
      ::testing::ExitedWithCode(200), "^Runtime error 200 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$");
  EXPECT_EXIT(
      {
        InstallRunTimeErrorReport();
        std::raise(SIGSEGV);
      },
      ::testing::ExitedWithCode(216), "Runtime error 216 at ");
  EXPECT_EXIT(
      {
        InstallRunTimeErrorReport();
        Escape<NoMemory>();
      },
      ::testing::ExitedWithCode(203), "^Runtime error 203 at 0000:0000\\.\n$");
  EXPECT_EXIT(
      {
        InstallRunTimeErrorReport();
        Escape<std::logic_error>();
      },
      ::testing::ExitedWithCode(217), "^Runtime error 217 at 0000:0000\\.\n$");
}

// Each in a child process, since the run installs the fatal-signal handlers for good.
TEST(RunTimeErrorDeathTest, ASysopProgramsRunComesBackWithItsError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::function<std::optional<RunTimeError>()> body;
    int want;  // the error number, 0 for none
  };
  const Case cases[] = {
      {"an orderly end", [] { return std::optional<RunTimeError>(); }, 0},
      {"a failed file", [] { return std::optional<RunTimeError>(RunTimeError{5, 0}); }, 5},
      {"out of memory", []() -> std::optional<RunTimeError> { Throw<NoMemory>(); return {}; }, 203},
      {"an exception", []() -> std::optional<RunTimeError> { Throw<std::logic_error>(); return {}; }, 217},
      {"division by zero", []() -> std::optional<RunTimeError> { std::raise(SIGFPE); return {}; }, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The child's exit status carries the number out, so a wanted number has to fit in 0 to 255.
    // The empty pattern accepts whatever is on standard error.
    EXPECT_EXIT(
        {
          std::optional<RunTimeError> error = RunCatchingErrors(c.body);
          std::_Exit(error ? error->number : 0);
        },
        ::testing::ExitedWithCode(c.want), "");
  }
}

}  // namespace
}  // namespace brimwold
