// A scripted local keyboard: codes queued in order, each free at once or due at a tick of the
// fake clock, so a test can have the sysop press a key at a given moment of a wait.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/console/keyboard.h"
#include "tests/support/fake_clock.h"

namespace brimwold::testing {

class FakeKeyboard final : public Keyboard {
 public:
  explicit FakeKeyboard(FakeClock& clock) : clock_(clock), waiter_(*this) {}

  void PushKey(int code, std::optional<std::int64_t> dueTick = std::nullopt);
  void PushText(std::string_view text, std::optional<std::int64_t> dueTick = std::nullopt);
  void PushExtended(int scanCode, std::optional<std::int64_t> dueTick = std::nullopt);

  bool KeyWaiting() override;
  // Waits on the clock for a key not yet due; 0 at once when none is queued.
  int ReadKey() override;
  Waitable* KeyWaiter() override { return &waiter_; }
  std::size_t Queued() const { return keys_.size(); }

 private:
  struct Key {
    int code;
    std::optional<std::int64_t> due;
  };
  class Waiter final : public Waitable {
   public:
    explicit Waiter(FakeKeyboard& keyboard) : keyboard_(keyboard) {}
    std::optional<std::int64_t> ReadyAtTick() const override;

   private:
    FakeKeyboard& keyboard_;
  };

  FakeClock& clock_;
  std::deque<Key> keys_;
  Waiter waiter_;
};

}  // namespace brimwold::testing
