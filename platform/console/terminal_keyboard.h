// The sysop's keyboard on a terminal in raw mode: reads without blocking and gives PC key codes.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "platform/console/keyboard.h"

namespace brimwold {

class TerminalKeyboard final : public Keyboard {
 public:
  // An ESC with nothing after it within this time is the Esc key itself.
  static constexpr int kEscapeWaitMs = 50;

  // `utf8`: the terminal sends its characters in UTF-8 (the locale says so).
  explicit TerminalKeyboard(int inputFd = 0, bool utf8 = true);

  bool KeyWaiting() override;
  int ReadKey() override;
  // Nullptr once the terminal is gone (end of input, hang-up), so no wait spins on it.
  Waitable* KeyWaiter() override;
  // Runs just before a wait on the keyboard blocks: the screen draws its changes then.
  void SetBeforeWait(std::function<void()> beforeWait) { waiter_.beforeWait = std::move(beforeWait); }
  // Input on `fd` also ends a wait for a key (the terminal was resized); the before-wait step
  // must empty it, or the wait would not block.
  void SetWakeDescriptor(int fd) { waiter_.wakeFd = fd; }

 private:
  class Waiter final : public Waitable {
   public:
    int WaitDescriptor() const override { return fd; }
    int WakeDescriptor() const override { return fd >= 0 ? wakeFd : -1; }
    void BeforeWait() override {
      if (beforeWait) beforeWait();
    }
    int fd = -1;
    int wakeFd = -1;
    std::function<void()> beforeWait;
  };

  void TakeInput();
  bool ReadAvailable();  // false when nothing came
  bool InputWithin(int ms);
  void WaitForInputOrWake();

  int fd_;
  bool utf8_;
  bool closed_ = false;
  std::string pending_;  // bytes of a sequence not yet complete
  std::deque<int> codes_;
  Waiter waiter_;
};

}  // namespace brimwold
