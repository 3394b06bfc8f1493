// A program in its own tmux server and window (80 x 25 unless told), as on a sysop's terminal:
// keys are sent to the window, its screen is read back, and it can be resized as a sysop drags
// the terminal's corner.
#pragma once

#include <string>

namespace brimwold::testing {

bool HaveTmux();

class TmuxWindow {
 public:
  // Runs the shell command `command` in the window; the server's socket lies in `dir`.
  TmuxWindow(const std::string& dir, const std::string& command, int columns = 80, int rows = 25);
  ~TmuxWindow();
  TmuxWindow(const TmuxWindow&) = delete;
  TmuxWindow& operator=(const TmuxWindow&) = delete;

  void Keys(const std::string& keys);  // tmux key names, e.g. "F3 M-x Up 'some text' Enter"
  std::string Screen();
  std::string Row(int row);  // 1-based
  bool Shows(const std::string& text, int timeoutMs = 5000);
  std::string Cursor();  // "column,row", 1-based
  // The title the program gave the window (OSC 2): the terminal has taken every byte the
  // program wrote before it, so a program can mark the end of its output without drawing.
  std::string Title();
  // The program receives SIGWINCH as from a real terminal.
  void Resize(int columns, int rows);

 private:
  std::string Tmux(const std::string& args);
  std::string socket_;
};

}  // namespace brimwold::testing
