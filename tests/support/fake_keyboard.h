// An in-process local keyboard: keys queued by the test, each due at a tick of the clock.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace brimwold::testing {

class FakeKeyboard final : public Keyboard {
 public:
  explicit FakeKeyboard(Clock& clock) : clock_(clock), waiter_(*this) {}

  bool KeyWaiting() override;
  int ReadKey() override;
  Waitable* KeyWaiter() override { return &waiter_; }

  void Type(std::string_view text, std::int64_t atTick = 0);
  void Extended(int scan, std::int64_t atTick = 0);  // 0 and the scan code
  std::size_t Pending() const { return keys_.size(); }

 private:
  struct Key {
    std::int64_t tick;
    int code;
  };
  class Waiter final : public Waitable {
   public:
    explicit Waiter(FakeKeyboard& keyboard) : keyboard_(keyboard) {}
    std::optional<std::int64_t> ReadyAtTick() const override {
      if (keyboard_.keys_.empty()) return std::nullopt;
      return keyboard_.keys_.front().tick;
    }

   private:
    FakeKeyboard& keyboard_;
  };

  Clock& clock_;
  std::deque<Key> keys_;
  Waiter waiter_;
};

}  // namespace brimwold::testing
