// VORNQUES itself on a pseudo-terminal as the sysop's console.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_window.h"

namespace brimwold {
namespace {

constexpr int kGuardMs = 20000;  // only against a program that never ends

class ConsoleRun {
 public:
  // `locale`: the terminal's LC_ALL, when given.
  explicit ConsoleRun(const std::string& folder, const char* locale = nullptr) {
    const char* bin = std::getenv("BRIMWOLD_BIN");
    std::string program = std::string(bin != nullptr ? bin : ".") + "/vornques";
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      ::setenv("TERM", "xterm", 1);
      if (locale != nullptr) ::setenv("LC_ALL", locale, 1);
      ::execl(program.c_str(), "vornques", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~ConsoleRun() {
    if (master_ >= 0) ::close(master_);
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool Started() const { return pid_ > 0 && master_ >= 0; }
  // Reads the program's output until `text` has appeared in it; false if it ended first.
  bool WaitFor(std::string_view text) {
    while (output_.find(text) == std::string::npos) {
      if (!ReadSome()) return false;
    }
    return true;
  }
  void Type(std::string_view keys) {
    while (!keys.empty()) {
      ssize_t n = ::write(master_, keys.data(), keys.size());
      if (n <= 0) return;
      keys.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Reads the rest of the output and returns the exit status (-1 if it did not exit).
  int Finish() {
    while (ReadSome()) {
    }
    int raw = 0;
    if (::waitpid(pid_, &raw, 0) == pid_ && WIFEXITED(raw)) status_ = WEXITSTATUS(raw);
    return status_;
  }
  const std::string& Output() const { return output_; }
  void Signal(int number) { ::kill(pid_, number); }

 private:
  bool ReadSome() {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, kGuardMs) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO once the program has closed the terminal
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string output_;
};

TEST(VornquesProgram, TypedQuestionIsAppendedAndTheProgramEnds) {
  testing::TempDir dir;
  dir.Write("new_ques.dat", "OLD,ONE,Bob\r\n");
  ConsoleRun run(dir.Path());
  ASSERT_TRUE(run.Started());
  // Keys typed before the program has its terminal in raw mode would be thrown away.
  ASSERT_TRUE(run.WaitFor("terminates program"));
  run.Type("who wrote hamlet, and when?\r");
  run.Type("shakespeare\r");
  run.Type("Y\r");
  run.Type("\r\r");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(dir.Read("new_ques.dat"),
            "OLD,ONE,Bob\r\nWHO WROTE HAMLET  AND WHEN?,SHAKESPEARE,Sysop\r\n");
  // The terminal's own colours and cursor are given back at the end.
  EXPECT_TRUE(run.Output().ends_with("\x1b[0m\x1b[?25h")) << run.Output().substr(
      run.Output().size() > 40 ? run.Output().size() - 40 : 0);
}

TEST(VornquesProgram, TextTypedOnAUtf8TerminalIsStoredInThePcCharacterSet) {
  testing::TempDir dir;
  ConsoleRun run(dir.Path(), "C.UTF-8");
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitFor("terminates program"));
  run.Type("caf\xC3\xA9 \xE2\x82\xAC\r");  // "café €": the euro is refused with the bell
  run.Type("ol\xC3\xA9\r");
  run.Type("Y\r");
  run.Type("\r\r");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(dir.Read("new_ques.dat"), "CAF\x82 ,OL\x82,Sysop\r\n");
  EXPECT_NE(run.Output().find('\a'), std::string::npos);
}

TEST(VornquesProgram, StopSignalsKeepConfirmedLinesAndRestoreTheTerminal) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal);
    testing::TempDir dir;
    ConsoleRun run(dir.Path());
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor("terminates program"));
    run.Type("first\rone\ry\r");
    run.Type("#");
    ASSERT_TRUE(run.WaitFor("#"));  // the next entry is under way: the first one is stored
    run.Signal(signal);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(dir.Read("new_ques.dat"), "FIRST,ONE,Sysop\r\n");
    EXPECT_TRUE(run.Output().ends_with("\x1b[0m\x1b[?25h"));
  }
}

}  // namespace
}  // namespace brimwold

namespace brimwold {
namespace {

// vornques in `dir`, then its exit status and the terminal's settings.
std::string VornquesIn(const testing::TempDir& dir) {
  return "cd '" + dir.Path() + "' && '" + testing::ProgramPath("vornques") +
         "'; echo EXIT=$?; stty -a; sleep 60";
}

// As the sysop sees it in a terminal: the entry screen, the carried confirmation, Esc, the end.
TEST(VornquesProgram, InATerminalWindow) {
  if (!testing::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  testing::TmuxWindow window(dir.Path(), VornquesIn(dir));
  ASSERT_TRUE(window.Shows("Question  :")) << window.Screen();
  window.Keys("'who wrote hamlet, and when?' Enter");
  window.Keys("shakespeare Enter");
  ASSERT_TRUE(window.Shows("Is this correct?  N")) << window.Screen();
  window.Keys("Y Enter");
  EXPECT_EQ(dir.Read("new_ques.dat"), "WHO WROTE HAMLET  AND WHEN?,SHAKESPEARE,Sysop\r\n");
  window.Keys("'second one' Enter");
  window.Keys("two Enter");
  EXPECT_TRUE(window.Shows("Is this correct?  Y")) << window.Screen();
  window.Keys("N Enter");  // not confirmed: not written
  window.Keys("abandoned Escape");  // Esc in the question field starts a new entry
  ASSERT_TRUE(window.Shows("Question  :")) << window.Screen();
  EXPECT_EQ(window.Screen().find("ABANDONED"), std::string::npos);
  window.Keys("Enter Enter");
  ASSERT_TRUE(window.Shows("EXIT=0", 10000)) << window.Screen();
  EXPECT_EQ(dir.Read("new_ques.dat"), "WHO WROTE HAMLET  AND WHEN?,SHAKESPEARE,Sysop\r\n");
  std::string screen = window.Screen();
  EXPECT_NE(screen.find(" icanon"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" echo "), std::string::npos) << screen;
}

// The entry form waits for a key without end; a resize must still wake it to draw anew.
TEST(VornquesProgram, DrawsAnewWhenTheTerminalIsResized) {
  if (!testing::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  testing::TmuxWindow window(dir.Path(), VornquesIn(dir));
  ASSERT_TRUE(window.Shows("Question  :")) << window.Screen();
  window.Resize(60, 20);
  ASSERT_TRUE(window.Shows(" This screen needs 80 x 25; this terminal has 60 x 20"))
      << window.Screen();
  EXPECT_EQ(window.Row(1).find("Brimwold Question Entry"), 28u) << window.Screen();
  EXPECT_EQ(window.Row(10).find(" Question  : "), 0u) << window.Screen();
  window.Keys("abc");
  EXPECT_TRUE(window.Shows("Question  : abc")) << window.Screen();
  window.Resize(80, 25);
  ASSERT_TRUE(window.Shows("Blank response terminates program")) << window.Screen();
  EXPECT_EQ(window.Screen().find("This screen needs"), std::string::npos) << window.Screen();
  EXPECT_EQ(window.Row(10).find(" Question  : abc"), 0u) << window.Screen();
  window.Keys("Enter Enter Enter Enter");
  EXPECT_TRUE(window.Shows("EXIT=0", 10000)) << window.Screen();
  EXPECT_EQ(dir.Read("new_ques.dat"), "");
}

}  // namespace
}  // namespace brimwold
