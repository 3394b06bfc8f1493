// The real programs on pseudo-terminals, for the end-to-end tests: a terminal pair, a child
// program started on given descriptors, and reading a terminal until a text arrives.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace brimwold::testing {

// The caller's end of the door's line: what has arrived so far, and typing.
class CallerEnd {
 public:
  virtual ~CallerEnd() = default;
  virtual void Write(const std::string& bytes) = 0;
  // Reads until `text` has arrived, at `from` of Output() or later (true), or `timeoutMs`
  // passed (false); everything read is kept in Output().
  virtual bool ReadUntil(const std::string& text, int timeoutMs, std::size_t from = 0) = 0;
  void ReadFor(int ms);
  virtual const std::string& Output() const = 0;
};

// The descriptor work of a caller's end: all bytes written (up to an error), and reading into
// `output` until `text` is there. At the end of the data a terminal may be opened again by the
// next program, a connection is over.
enum class AtEnd { LookAgain, Stop };
void WriteAllBytes(int fd, const std::string& bytes);
bool ReadInto(int fd, std::string& output, const std::string& text, int timeoutMs, AtEnd atEnd,
              std::size_t from = 0);
void CloseDescriptor(int& fd);

// Waits for each prompt in turn and answers it: the n-th appearance of a text counts once.
class Caller {
 public:
  explicit Caller(CallerEnd& line) : line_(line) {}
  bool Answer(const std::string& prompt, const std::string& reply, int timeoutMs = 10000);
  static std::size_t Count(const std::string& text, const std::string& what);

 private:
  CallerEnd& line_;
  std::map<std::string, std::size_t> after_;  // where each prompt's next showing is looked for
};

// A pseudo-terminal: the test holds the master side, the program gets the slave.
class Pty final : public CallerEnd {
 public:
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  const std::string& SlaveName() const { return name_; }
  void CloseSlave();   // the test's copy, once the program has its own
  void CloseMaster();  // hangs the line up
  void Write(const std::string& bytes) override { WriteAllBytes(master_, bytes); }
  bool ReadUntil(const std::string& text, int timeoutMs, std::size_t from = 0) override {
    return ReadInto(master_, output_, text, timeoutMs, AtEnd::LookAgain, from);
  }
  const std::string& Output() const override { return output_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
  std::string output_;
};

class ChildProgram {
 public:
  // Starts `argv` in `dir` with `environment` ("NAME=value") added; its standard input and
  // output are `in` and `out` (-1: /dev/null), standard error `err` (-1: /dev/null). When
  // `controllingTty` is set the child starts a session with that terminal as its own. The
  // descriptors of `inherited` stay open in the child under their numbers, as a BBS hands a
  // door its caller's socket; every other one is closed.
  ChildProgram(const std::vector<std::string>& argv, const std::string& dir,
               const std::vector<std::string>& environment, int in, int out, int err = -1,
               bool controllingTty = false, const std::vector<int>& inherited = {});
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // The exit status, 128 + the signal for a killed program, or -1 when it is still running
  // after `timeoutMs`.
  int Wait(int timeoutMs);
  void Signal(int signal);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// A line-mode program run in `dir` with `typed` as its standard input.
struct PipedRun {
  int status = -1;  // the exit status, -1 when it did not exit
  std::string out;
  std::string err;
};
PipedRun RunPiped(const std::string& dir, const std::string& program, const std::string& typed);

// The folder of the built programs (the BRIMWOLD_BIN of the test's environment).
std::string ProgramPath(const std::string& name);

// A file of the source tree ("demo/board"): under BRIMWOLD_SOURCE when the test's environment
// sets it, else under the tree the tests were built from.
std::string SourcePath(const std::string& relative);

}  // namespace brimwold::testing
