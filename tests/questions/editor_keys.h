// The sysop's keys for the field editor's tests: scan codes of the extended keys, keys that
// come one at a time, and a look at the screen whenever the program waits for one.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/console/local_screen.h"
#include "tests/support/fake_keyboard.h"

namespace brimwold::testing {

namespace scan {
inline constexpr int kF1 = 59, kF3 = 61, kF10 = 68;
inline constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79;
inline constexpr int kDown = 80, kPgDn = 81, kIns = 82, kDel = 83, kCtrlEnd = 117;
}  // namespace scan

// Each key due one tick of the fake clock after the one before, so that the program waits for
// every key and shows the screen just before it does.
class SteppedKeys {
 public:
  explicit SteppedKeys(FakeKeyboard& keyboard) : keyboard_(keyboard) {}
  SteppedKeys& Type(std::string_view text) {
    for (char c : text) keyboard_.PushKey(static_cast<unsigned char>(c), ++tick_);
    return *this;
  }
  SteppedKeys& Extended(int scanCode) {
    keyboard_.PushExtended(scanCode, ++tick_);
    return *this;
  }

 private:
  FakeKeyboard& keyboard_;
  std::int64_t tick_ = 0;
};

// Sees the screen each time it is shown, that is whenever the program is about to wait.
class ScreenWatch final : public ScreenView {
 public:
  explicit ScreenWatch(std::function<void(const LocalScreen&)> look) : look_(std::move(look)) {}
  void Present(const LocalScreen& screen) override { look_(screen); }

 private:
  std::function<void(const LocalScreen&)> look_;
};

}  // namespace brimwold::testing
