// Keys for the field editor's tests as the BIOS gives them: characters, and 0 plus a scan code
// for the extended keys. Once the script is used up no key can arrive any more.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "platform/keyboard.h"

namespace brimwold::testing {

namespace scan {
inline constexpr int kF1 = 59, kF3 = 61, kF10 = 68;
inline constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79;
inline constexpr int kDown = 80, kPgDn = 81, kIns = 82, kDel = 83, kCtrlEnd = 117;
}  // namespace scan

class KeyScript final : public Keyboard {
 public:
  KeyScript& Type(std::string_view text) {
    for (char c : text) codes_.push_back(static_cast<unsigned char>(c));
    return *this;
  }
  KeyScript& Extended(std::initializer_list<int> scanCodes) {
    for (int s : scanCodes) {
      codes_.push_back(0);
      codes_.push_back(s);
    }
    return *this;
  }
  std::size_t Left() const { return codes_.size(); }

  bool KeyWaiting() override { return !codes_.empty(); }
  int ReadKey() override {
    if (codes_.empty()) return 0;
    if (beforeRead) beforeRead(read_);
    ++read_;
    int code = codes_.front();
    codes_.pop_front();
    return code;
  }
  Waitable* KeyWaiter() override { return nullptr; }

  // Called before each code is taken, with the number of codes taken so far: a test looks at
  // the screen as it was when the program asked for that key.
  std::function<void(std::size_t)> beforeRead;

 private:
  std::deque<int> codes_;
  std::size_t read_ = 0;
};

}  // namespace brimwold::testing
