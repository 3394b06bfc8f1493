/*
 * Plays queued key codes back in order, waiting on the fake clock when the front key is not yet
 * due.
 */
#include "tests/support/fake_keyboard.h"

namespace brimwold::testing {

void FakeKeyboard::PushKey(int code, std::optional<std::int64_t> dueTick) { keys_.push_back({code, dueTick}); }

void FakeKeyboard::PushText(std::string_view text, std::optional<std::int64_t> dueTick) {
  for (char c : text) PushKey(static_cast<unsigned char>(c), dueTick);
}

void FakeKeyboard::PushExtended(int scanCode, std::optional<std::int64_t> dueTick) {
  // An extended key arrives as two codes, 0 and then the scan code, so it takes two reads.
  PushKey(0, dueTick);
  PushKey(scanCode, dueTick);
}

bool FakeKeyboard::KeyWaiting() {
  // Only the front key counts: one due later holds back those queued behind it.
  return !keys_.empty() && (!keys_.front().due || *keys_.front().due <= clock_.Tick());
}

int FakeKeyboard::ReadKey() {
  if (keys_.empty()) return 0;
  Waitable* sources[] = {&waiter_};
  while (!KeyWaiting()) clock_.Wait(-1, sources);
  int code = keys_.front().code;
  keys_.pop_front();
  return code;
}

std::optional<std::int64_t> FakeKeyboard::Waiter::ReadyAtTick() const {
  if (keyboard_.keys_.empty()) return std::nullopt;
  return keyboard_.keys_.front().due.value_or(keyboard_.clock_.Tick());
}

}  // namespace brimwold::testing
