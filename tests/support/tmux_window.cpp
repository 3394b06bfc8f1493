/*
 * Drives a program inside a detached tmux session by running tmux commands through the shell. Each
 * window has its own server, reached by a socket path, so every call goes through Tmux, which
 * names that socket and returns what the command printed. Screen captures the visible text; Row
 * and Shows work on a fresh capture each time.
 */
#include "tests/support/tmux_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace brimwold::testing {

namespace {

std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace

bool HaveTmux() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

TmuxWindow::TmuxWindow(const std::string& dir, const std::string& command, int columns, int rows)
    : socket_(dir + "/tmux.sock") {
  std::string quoted;
  // The command is put between double quotes, where these four characters stay special to the
  // shell. Escaped, `$HOME` reaches tmux unchanged and is expanded by the shell in the window.
  for (char c : command) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  Tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " \"" +
       quoted + "\"");
}

TmuxWindow::~TmuxWindow() { Tmux("kill-server"); }

void TmuxWindow::Keys(const std::string& keys) {
  Tmux("send-keys " + keys);
  // send-keys does not wait for the program, so this gives it time to react before the screen is
  // read.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void TmuxWindow::Resize(int columns, int rows) {
  Tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxWindow::Screen() { return Tmux("capture-pane -p"); }

std::string TmuxWindow::Row(int row) {
  std::string screen = Screen();
  std::size_t at = 0;
  // Row 3 starts behind the second line end; with too few line ends `at` becomes npos and the row
  // is empty.
  for (int r = 1; r < row && at != std::string::npos; ++r) {
    at = screen.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return "";
  return screen.substr(at, screen.find('\n', at) - at);
}

std::string TmuxWindow::Title() {
  std::string title = Tmux("display -p '#{pane_title}'");
  while (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

std::string TmuxWindow::Cursor() {
  // tmux counts from 0, so its format adds 1 to both: the top left corner reads "1,1".
  std::string at = Tmux("display -p '#{e|+:#{cursor_x},1},#{e|+:#{cursor_y},1}'");
  return at.substr(0, at.find('\n'));
}

bool TmuxWindow::Shows(const std::string& text, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 100) {
    if (Screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::string TmuxWindow::Tmux(const std::string& args) {
  // Error messages are dropped, so a failed command looks like one that printed nothing.
  return Run("tmux -S '" + socket_ + "' " + args + " 2>/dev/null");
}

}  // namespace brimwold::testing
