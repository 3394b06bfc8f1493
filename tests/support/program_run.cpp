/*
 * Runs programs as child processes and talks to them through descriptors. Pty opens a terminal
 * pair, ChildProgram forks and executes a program on the descriptors it is given, and ReadInto
 * gathers what arrives into a growing output that Caller searches for prompts. RunPiped is the
 * simpler way, with files in place of a terminal. Output is never discarded, so positions in it
 * stay valid from one call to the next.
 */
#include "tests/support/program_run.h"

#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace brimwold::testing {

namespace {

// The monotonic clock keeps the deadlines right when the system's time of day is changed during a
// test.
long long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

Pty::Pty() {
  char name[128] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  name_ = name;
  winsize size{};
  // The size is set before a program gets the slave side, so its first look finds 25 rows of 80
  // columns.
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(master_, TIOCSWINSZ, &size);
}

Pty::~Pty() {
  CloseSlave();
  CloseMaster();
}

void Pty::CloseSlave() { CloseDescriptor(slave_); }

void Pty::CloseMaster() { CloseDescriptor(master_); }

// Waits for a text starting with a NUL byte, which is not expected in the output, so the read goes
// on until the time is up. With AtEnd::Stop the end of the data ends it sooner.
void CallerEnd::ReadFor(int ms) { ReadUntil(std::string(1, '\0') + "never", ms); }

void WriteAllBytes(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal may interrupt the write before any byte has gone out; the same bytes are then tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool ReadInto(int fd, std::string& output, const std::string& text, int timeoutMs, AtEnd atEnd,
              std::size_t from) {
  long long end = NowMs() + timeoutMs;
  for (;;) {
    // Looks before checking the time and the descriptor, so text that has already arrived is found
    // even with a timeout of 0 or after the descriptor was closed.
    if (output.find(text, from) != std::string::npos) return true;
    long long left = end - NowMs();
    if (left <= 0 || fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    // A timeout and an interrupted poll both lead back to the top, where the remaining time is
    // worked out afresh.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      if (atEnd == AtEnd::Stop) return false;
      // No program holds the terminal (not yet, or no more): look again shortly.
      timespec pause{0, 20 * 1000 * 1000};
      nanosleep(&pause, nullptr);
      continue;
    }
    output.append(buffer, static_cast<std::size_t>(n));
  }
}

// Setting the descriptor to -1 makes a second close do nothing, so a destructor may follow an
// explicit close.
void CloseDescriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool Caller::Answer(const std::string& prompt, const std::string& reply, int timeoutMs) {
  // A prompt not asked for before starts at 0. Each prompt has its own position, so waiting for
  // one does not skip another.
  std::size_t& from = after_[prompt];
  if (!line_.ReadUntil(prompt, timeoutMs, from)) return false;
  // One past the start of this match: a prompt found at 40 is next looked for from 41.
  from = line_.Output().find(prompt, from) + 1;
  line_.Write(reply);
  return true;
}

std::size_t Caller::Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

ChildProgram::ChildProgram(const std::vector<std::string>& argv, const std::string& dir,
                           const std::vector<std::string>& environment, int in, int out,
                           int err, bool controllingTty, const std::vector<int>& inherited) {
  pid_ = ::fork();
  if (pid_ != 0) return;
  // The child: descriptors, session, folder, environment, program.
  int null = ::open("/dev/null", O_RDWR);
  // Only a session leader can take a controlling terminal, so setsid has to come before the ioctl.
  if (controllingTty) {
    ::setsid();
    ::ioctl(in, TIOCSCTTY, 0);
  }
  ::dup2(in >= 0 ? in : null, 0);
  ::dup2(out >= 0 ? out : null, 1);
  ::dup2(err >= 0 ? err : null, 2);
  // Comes after the dup2 calls, because `in`, `out` and `err` may themselves be numbered 3 or
  // higher. A copy of the pty's master left open here would keep the line from hanging up when the
  // test closes its own.
  for (int fd = 3; fd < 256; ++fd) {
    if (std::find(inherited.begin(), inherited.end(), fd) == inherited.end()) ::close(fd);
  }
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  // putenv keeps the pointer rather than a copy; the strings last because the child leaves this
  // constructor only by execv or _exit.
  for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

ChildProgram::~ChildProgram() {
  // A status of 0 or more means Wait has already reaped the child, and its pid may belong to
  // another process by now.
  if (pid_ > 0 && status_ < 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

int ChildProgram::Wait(int timeoutMs) {
  if (status_ >= 0) return status_;
  long long end = NowMs() + timeoutMs;
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // The status is kept because a child can be reaped only once; later calls return it at once.
      // A program killed by SIGKILL (9) gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (NowMs() >= end) return -1;
    timespec pause{0, 10 * 1000 * 1000};  // a test waiting for a child; not the programs' code
    nanosleep(&pause, nullptr);
  }
}

void ChildProgram::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

PipedRun RunPiped(const std::string& dir, const std::string& program, const std::string& typed) {
  WriteWholeFile(dir + "/typed.txt", typed);
  std::string command = "cd '" + dir + "' && '" + ProgramPath(program) +
                        "' < typed.txt > out.txt 2> err.txt";
  int raw = std::system(command.c_str());
  PipedRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadWholeFile(dir + "/out.txt");
  run.err = ReadWholeFile(dir + "/err.txt");
  return run;
}

std::string ProgramPath(const std::string& name) {
  const char* bin = std::getenv("BRIMWOLD_BIN");
  return std::string(bin != nullptr ? bin : "build/bin") + "/" + name;
}

std::string SourcePath(const std::string& relative) {
  const char* source = std::getenv("BRIMWOLD_SOURCE");
  return std::string(source != nullptr && *source != '\0' ? source : BRIMWOLD_SOURCE_DIR) + "/" +
         relative;
}

}  // namespace brimwold::testing
