/*
 * Runs another program to its end. RunChildProgram first gathers the redirections and signal
 * defaults as spawn actions and attributes, then spawns and waits while a guard object keeps the
 * terminal's signals away from this process. The guard's destructor puts the earlier signal
 * actions back on whichever return is taken.
 */
#include "platform/dos/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

extern char** environ;

namespace brimwold {
namespace {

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

}  // namespace

int RunChildProgram(char* const argv[], int inputFd, bool quiet) {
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
  // Ignored signals stay ignored across an exec, so without this the child would inherit the
  // guard's SIG_IGN and Ctrl-C could not stop it.
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGPIPE}) ::sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  // Stands before the spawn, so that no key pressed while the child starts can reach this process.
  IgnoredTerminalSignals ignored;
  pid_t child = -1;
  int failed = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return -1;
  int status = 0;
  // A signal handled here can interrupt the wait; leaving then would abandon a running child.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by signal 9 gives 137.
  return 128 + WTERMSIG(status);
}


}  // namespace brimwold
