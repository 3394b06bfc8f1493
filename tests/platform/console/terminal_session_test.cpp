#include "platform/console/terminal_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace brimwold {
namespace {

// A pseudo-terminal pair; the slave stands for the sysop's terminal.
struct Pty {
  Pty() {
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  }
  ~Pty() {
    ::close(master);
    ::close(slave);
  }
  termios Settings() const {
    termios t{};
    EXPECT_EQ(::tcgetattr(slave, &t), 0);
    return t;
  }
  // What the program on the slave wrote, up to `marker` (or end when the writer is gone).
  std::string ReadUntil(const std::string& marker) const {
    std::string got;
    while (got.find(marker) == std::string::npos) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) break;  // a safety stop only, never reached when it works
      char buf[256];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  int master = -1;
  int slave = -1;
};

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

void ExpectRaw(const termios& t) {
  EXPECT_FALSE(t.c_lflag & ECHO);
  EXPECT_FALSE(t.c_lflag & ICANON);
  EXPECT_FALSE(t.c_lflag & ISIG);  // Ctrl-C and Ctrl-Z are keys
  EXPECT_FALSE(t.c_iflag & IXON);  // so are Ctrl-S and Ctrl-Q
  EXPECT_FALSE(t.c_iflag & ICRNL);  // Enter stays 13
}

TEST(TerminalSession, RawWhileOpenNormalWhileSuspendedAsFoundAfterwards) {
  Pty pty;
  const termios before = pty.Settings();
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    auto session = TerminalSession::Open(pty.slave, pty.slave);
    ASSERT_NE(session, nullptr);
    ExpectRaw(pty.Settings());
    session->Suspend();
    EXPECT_TRUE(session->Suspended());
    EXPECT_TRUE(SameSettings(pty.Settings(), before));
    EXPECT_NE(pty.ReadUntil("\x1b[?25h").find("\x1b[?25h"), std::string::npos);
    session->Resume();
    ExpectRaw(pty.Settings());
  }
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  EXPECT_NE(pty.ReadUntil("\x1b[?25h").find("\x1b[?25h"), std::string::npos);
  RestoreTerminalNow();  // no session: nothing to do, nothing touched
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

TEST(TerminalSession, NotATerminalGivesNoSession) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_EQ(TerminalSession::Open(fds[0], fds[1]), nullptr);
  ::close(fds[0]);
  ::close(fds[1]);
}

void RestoreAndDie(int sig) {
  RestoreTerminalNow();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// A program on the terminal: opens the session, reports "R", waits for a key, then either
// ends normally or dies of SIGABRT through a handler that restores the terminal.
[[noreturn]] void RunProgramOnTerminal(int slave, bool dieOfSignal) {
  ::dup2(slave, STDIN_FILENO);
  ::dup2(slave, STDOUT_FILENO);
  {
    auto session = TerminalSession::Open();
    if (!session) ::_exit(3);
    ::signal(SIGABRT, RestoreAndDie);
    ::write(STDOUT_FILENO, "R", 1);
    pollfd p{STDIN_FILENO, POLLIN, 0};
    ::poll(&p, 1, -1);
    if (dieOfSignal) ::raise(SIGABRT);
  }
  ::_exit(0);
}

TEST(TerminalSession, ProgramLeavesTheTerminalAsFoundOnNormalAndFatalEnds) {
  for (bool dieOfSignal : {false, true}) {
    Pty pty;
    const termios before = pty.Settings();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) RunProgramOnTerminal(pty.slave, dieOfSignal);
    ASSERT_NE(pty.ReadUntil("R").find('R'), std::string::npos);
    ExpectRaw(pty.Settings());
    ASSERT_EQ(::write(pty.master, "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (dieOfSignal) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGABRT);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_TRUE(SameSettings(pty.Settings(), before)) << dieOfSignal;
    EXPECT_NE(pty.ReadUntil("\x1b[?25h").find("\x1b[?25h"), std::string::npos) << dieOfSignal;
  }
}

}  // namespace
}  // namespace brimwold
