/*
 * Prints text for the numbered printers and runs the sysop's shell. A Printout settles on a device
 * or the spooler when it is built: with a device, text is written as it comes; without one, it
 * gathers in memory until Finish hands it to lp as one job. Print and Finish return 0 or an error
 * number and leave the wording in the reason. SpawnAndWait carries both lp and the shell, and
 * blocks until the child has ended.
 */
#include "platform/printer_and_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/descriptor_io.h"
#include "platform/dos_error.h"
#include "platform/local_console.h"

extern char** environ;

namespace brimwold {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// While a child owns the terminal, its Ctrl-C and Ctrl-Z are not ours.
class IgnoredTerminalSignals {
 public:
  IgnoredTerminalSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &int_);
    ::sigaction(SIGQUIT, &ignore, &quit_);
    ::sigaction(SIGTSTP, &ignore, &tstp_);
  }
  ~IgnoredTerminalSignals() {
    ::sigaction(SIGINT, &int_, nullptr);
    ::sigaction(SIGQUIT, &quit_, nullptr);
    ::sigaction(SIGTSTP, &tstp_, nullptr);
  }
  IgnoredTerminalSignals(const IgnoredTerminalSignals&) = delete;
  IgnoredTerminalSignals& operator=(const IgnoredTerminalSignals&) = delete;

 private:
  struct sigaction int_ {};
  struct sigaction quit_ {};
  struct sigaction tstp_ {};
};

// Starts `argv` with its standard input from `inputFd` (-1: inherited) and, when `quiet`, its
// output to /dev/null; waits for it. The exit status, or -1 when it could not start.
int SpawnAndWait(char* const argv[], int inputFd, bool quiet) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputFd >= 0) posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  ::sigemptyset(&defaults);
  // Ignored signals stay ignored across an exec, so without this the child would start deaf to
  // Ctrl-C, which the parent ignores from the next lines on.
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGPIPE}) ::sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  // Set up before the start so that a Ctrl-C in between cannot hit the parent; every return below
  // puts the old handlers back.
  IgnoredTerminalSignals ignored;
  pid_t child = -1;
  int failed = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return -1;
  int status = 0;
  // A signal caught by the parent breaks off the wait with EINTR; waiting again keeps the child
  // from being left behind.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Follows the shells' convention: a child ended by signal 9 gives 137.
  return 128 + WTERMSIG(status);
}

std::string CurrentDirectory() {
  char* cwd = ::getcwd(nullptr, 0);
  // Empty when the folder cannot be told, and RunSysopShell then leaves the directory alone.
  std::string dir = cwd ? cwd : "";
  ::free(cwd);
  return dir;
}

bool PrintThroughSpooler(std::string_view bytes, std::string* reason) {
  // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
  // literal.
  char path[] = "/tmp/brimwold-print-XXXXXX";
  Descriptor spool(::mkstemp(path));
  if (spool.Get() < 0) {
    if (reason) *reason = std::strerror(errno);
    return false;
  }
  ::unlink(path);  // the open descriptor keeps it until lp has read it
  // The child shares this descriptor's offset, so without the rewind lp would start at the end and
  // read nothing.
  if (!WriteAllTo(spool.Get(), bytes) || ::lseek(spool.Get(), 0, SEEK_SET) != 0) {
    if (reason) *reason = "cannot write the print file";
    return false;
  }
  char lp[] = "lp";
  char silent[] = "-s";
  char* argv[] = {lp, silent, nullptr};
  int status = SpawnAndWait(argv, spool.Get(), /*quiet=*/true);
  if (status != 0) {
    if (reason) *reason = status < 0 ? "lp not found" : "lp failed";
    return false;
  }
  return true;
}

}  // namespace

// One complete job: after a failed Print there is no Finish, and the destructor closes what was
// opened. The reason is set only on an error.
bool PrintToPrinter(int lptNumber, std::string_view bytes, std::string* reason) {
  Printout printout(lptNumber);
  int error = printout.Print(bytes);
  if (error == 0) error = printout.Finish();
  if (error != 0 && reason) *reason = printout.Reason();
  return error == 0;
}

bool PrinterAvailable(int lptNumber) {
  std::string name = "LPT" + std::to_string(lptNumber);
  if (const char* device = ::getenv(name.c_str()); device && *device) return true;
  // The search the spooler's start makes: PATH, or the system's path without one.
  std::string path;
  if (const char* value = ::getenv("PATH")) {
    path = value;
  } else if (std::size_t size = ::confstr(_CS_PATH, nullptr, 0); size > 0) {
    path.resize(size);
    ::confstr(_CS_PATH, path.data(), size);
    // confstr counts the closing NUL in its size, which must not become part of the last folder's
    // name.
    path.resize(size - 1);
  }
  // The <= lets a trailing colon count as an empty entry, meaning the current folder: "/bin:" has
  // 5 characters, so the pass at 0 tries /bin/lp and the one at 5 tries ./lp.
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find(':', at);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(at, end - at);
    std::string lp = (dir.empty() ? std::string(".") : dir) + "/lp";
    struct stat st {};
    if (::stat(lp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(lp.c_str(), X_OK) == 0) {
      return true;
    }
    at = end + 1;
  }
  return false;
}

Printout::Printout(int lptNumber) {
  std::string name = "LPT" + std::to_string(lptNumber);
  const char* device = ::getenv(name.c_str());
  if (device && *device) device_ = device;
}

Printout::~Printout() {
  if (fd_ >= 0) ::close(fd_);
}

int Printout::Print(std::string_view bytes) {
  if (device_.empty()) {
    spooled_.append(bytes);
    return 0;
  }
  if (fd_ < 0) {
    fd_ = ::open(device_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      // Kept first, as building the text may change errno.
      int err = errno;
      reason_ = device_ + ": " + std::strerror(err);
      // The open creates the file, so a missing name can only be a missing folder.
      return err == ENOENT ? kDosPathNotFound : DosErrorFromErrno(err);
    }
  }
  if (!WriteAllTo(fd_, bytes, interrupted_)) {
    if (interrupted_ != nullptr && *interrupted_ != 0) return 0;  // the program is ending
    reason_ = device_ + ": " + std::strerror(errno);
    return kRunErrorWrite;
  }
  return 0;
}

int Printout::Finish() {
  if (fd_ >= 0) {
    // Some write errors show only at the close, so its result counts.
    int closed = ::close(fd_);
    // Forgotten even when the close fails, so the destructor does not close the number again; a
    // later Print opens the device anew and appends.
    fd_ = -1;
    if (closed != 0) {
      reason_ = device_ + ": " + std::strerror(errno);
      return kRunErrorWrite;
    }
    return 0;
  }
  if (spooled_.empty()) return 0;
  // Taken out before printing, so a job that fails is dropped and not printed again by the next
  // Finish.
  std::string job = std::move(spooled_);
  spooled_.clear();
  return PrintThroughSpooler(job, &reason_) ? 0 : kRunErrorWrite;
}

std::string SysopShellProgram() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* value = ::getenv(name);
    if (value && *value) return value;
  }
  return "/bin/sh";
}

int RunSysopShell(LocalConsole* console, const std::string& homeDirectory) {
  std::string home = homeDirectory.empty() ? CurrentDirectory() : homeDirectory;
  std::string program = SysopShellProgram();
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};
  if (console) console->SuspendForChild();
  int status = SpawnAndWait(argv, -1, /*quiet=*/false);
  // Also after a start that failed, since the console was suspended before it.
  if (console) console->ResumeAfterChild();
  if (!home.empty() && ::chdir(home.c_str()) != 0) {
    // The folder went away while the shell ran; the program carries on where it is.
  }
  return status;
}

}  // namespace brimwold
