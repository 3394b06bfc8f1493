// The DOS printer devices LPT1 and up.
#pragma once

#include <string>
#include <string_view>

namespace brimwold {

// Printer LPTn: appended to the file or device named by the environment variable LPTn, else
// handed to the `lp` spooler. False, with the reason in `reason`, when it cannot be printed;
// a printer error is never fatal.
bool PrintToPrinter(int lptNumber, std::string_view bytes, std::string* reason = nullptr);

// Whether printer LPTn can be printed on at all: its variable names a file or device, or the
// `lp` spooler is on the PATH. Neither: a printout would fail at its end.
bool PrinterAvailable(int lptNumber = 1);

// One printout of many texts on printer LPTn. To the file or device named by LPTn each text is
// written as it comes, so a slow printer paces the program; for the `lp` spooler the texts are
// gathered and handed over as one job by Finish, rather than a job per line.
class Printout {
 public:
  explicit Printout(int lptNumber = 1);
  ~Printout();  // a spooler job not finished is dropped
  Printout(const Printout&) = delete;
  Printout& operator=(const Printout&) = delete;

  // A flag the program's stop signals set: once it is set, a device that takes no more bytes
  // (out of paper, off line) holds the program at most half a second more, and what it does
  // not take is dropped without an error.
  void SetInterruptFlag(const volatile int* interrupted) { interrupted_ = interrupted; }

  // 0, or the run-time error number: the DOS error of a device that would not open, 101 for a
  // write (or a spooler job) that failed. Reason() then says why.
  int Print(std::string_view bytes);
  int Finish();  // the end of the printout: the device closed, or the job spooled
  const std::string& Reason() const { return reason_; }

 private:
  std::string device_;  // empty: the spooler
  int fd_ = -1;
  std::string spooled_;
  std::string reason_;
  const volatile int* interrupted_ = nullptr;
};

}  // namespace brimwold
