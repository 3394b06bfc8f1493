/*
 * Words a run-time error and ends a program with its number. The report is built by index into a
 * fixed buffer, each helper returning the next free place, so the same code serves the signal
 * handler and the string versions. Once installed, fatal signals and uncaught exceptions both end
 * in WriteReportAndExit, which removes temporary files, writes the report and exits without
 * running destructors.
 */
#include "platform/runtime/run_time_error.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>

#include "platform/dos/file_rewrite.h"

namespace brimwold {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::size_t Append(char* out, std::size_t at, const char* text) {
  while (*text != '\0') out[at++] = *text++;
  return at;
}

std::size_t AppendDecimal(char* out, std::size_t at, int n) {
  // Ten digits are the most a 32-bit magnitude has, kept here last digit first.
  char digits[12];
  std::size_t count = 0;
  // Works on the magnitude as unsigned so that the most negative number has one too.
  unsigned v = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  // Runs at least once, so 0 gives "0".
  do {
    digits[count++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (n < 0) out[at++] = '-';
  while (count > 0) out[at++] = digits[--count];
  return at;
}

// Eight digits, leading zeros kept, the colon before the fifth: 1A2B3 hex gives 0001:A2B3.
std::size_t AppendAddress(char* out, std::size_t at, std::uint32_t address) {
  for (int shift = 28; shift >= 0; shift -= 4) {
    if (shift == 12) out[at++] = ':';
    out[at++] = kHexDigits[(address >> shift) & 0xF];
  }
  return at;
}

void WriteReportAndExit(const RunTimeError& error) {
  RemoveTemporaryFilesNow();
  char report[kRunTimeReportSize];
  std::size_t n = FormatRunTimeError(error, report);
  // Takes the place of the NUL; the bytes are sent by count, so none is needed.
  report[n++] = '\n';
  std::size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(STDERR_FILENO, report + done, n - done);
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  ::_exit(error.number);
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  auto place = info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
  WriteReportAndExit({RunTimeErrorForSignal(signal), static_cast<std::uint32_t>(place)});
}

void OnUncaughtException() {
  int number = kRunErrorOther;
  if (std::exception_ptr current = std::current_exception()) {
    // Throwing it again is how its type is found; with no current exception the number stays
    // kRunErrorOther.
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      number = kRunErrorOutOfMemory;
    } catch (...) {
    }
  }
  WriteReportAndExit({number, 0});
}

}  // namespace

std::size_t FormatRunTimeError(const RunTimeError& error, char (&out)[kRunTimeReportSize]) {
  std::size_t n = Append(out, 0, "Runtime error ");
  n = AppendDecimal(out, n, error.number);
  n = Append(out, n, " at ");
  n = AppendAddress(out, n, error.address);
  out[n++] = '.';
  out[n] = '\0';
  return n;
}

std::string FormatRunTimeError(const RunTimeError& error) {
  char report[kRunTimeReportSize];
  std::size_t n = FormatRunTimeError(error, report);
  return std::string(report, n);
}

std::string FormatErrorAddress(std::uint32_t address) {
  // Nine characters and no NUL, hence the length passed below.
  char text[10];
  std::size_t n = AppendAddress(text, 0, address);
  return std::string(text, n);
}

int ExitStatusReporting(const std::optional<RunTimeError>& error) {
  if (!error) return 0;
  std::cerr << FormatRunTimeError(*error) << '\n';
  return error->number;
}

int RunTimeErrorForSignal(int signal) {
  switch (signal) {
    case SIGFPE:
      return kRunErrorDivision;
    case SIGSEGV:
    case SIGBUS:
      return kRunErrorMemoryAccess;
    default:
      return kRunErrorOther;
  }
}

void InstallRunTimeErrorReport() {
  struct sigaction action = {};
  action.sa_sigaction = OnFatalSignal;
  // With SA_RESETHAND the same signal raised again during the report does not enter the handler a
  // second time.
  action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
  // Without it an uncaught exception would reach the handler as SIGABRT and lose the out-of-memory
  // number.
  std::set_terminate(OnUncaughtException);
}

}  // namespace brimwold
