// Run-time errors: the number and place a stopped program reports, and the report's wording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos/dos_error.h"

namespace brimwold {

struct RunTimeError {
  int number = 0;              // kRunError..., or the DOS error of a failed file operation
  std::uint32_t address = 0;   // the faulting place; 0 when there is none
};

// Room for the longest report, "Runtime error 2147483647 at XXXX:XXXX.", and its NUL.
inline constexpr std::size_t kRunTimeReportSize = 48;

// "XXXX:XXXX": bits 31-16 and 15-0 of the address in upper-case hex.
std::string FormatErrorAddress(std::uint32_t address);

// "Runtime error N at XXXX:XXXX."
std::string FormatRunTimeError(const RunTimeError& error);

// The same report into a fixed buffer, without allocating (safe inside a signal handler);
// returns its length.
std::size_t FormatRunTimeError(const RunTimeError& error, char (&out)[kRunTimeReportSize]);

// A sysop program's exit status: 0 without an error; otherwise the report is written on standard
// error and the status is the error's number.
int ExitStatusReporting(const std::optional<RunTimeError>& error);

// The run-time error number of a fatal signal: 200 for SIGFPE, 216 for SIGSEGV and SIGBUS,
// 217 for any other.
int RunTimeErrorForSignal(int signal);

// For the sysop programs: a fatal signal or an uncaught exception prints the report on standard
// error and ends the program with the error number as its exit status (out of memory is 203).
void InstallRunTimeErrorReport();

}  // namespace brimwold
