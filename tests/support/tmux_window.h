// A program in its own tmux server and window of 80 x 25, as on a sysop's terminal: keys are
// sent to the window and its screen is read back.
#pragma once

#include <string>

namespace brimwold::testing {

bool HaveTmux();

class TmuxWindow {
 public:
  // Runs the shell command `command` in the window; the server's socket lies in `dir`.
  TmuxWindow(const std::string& dir, const std::string& command);
  ~TmuxWindow();
  TmuxWindow(const TmuxWindow&) = delete;
  TmuxWindow& operator=(const TmuxWindow&) = delete;

  void Keys(const std::string& keys);  // tmux key names, e.g. "F3 M-x Up 'some text' Enter"
  std::string Screen();
  std::string Row(int row);  // 1-based
  bool Shows(const std::string& text, int timeoutMs = 5000);

 private:
  std::string Tmux(const std::string& args);
  std::string socket_;
};

}  // namespace brimwold::testing
