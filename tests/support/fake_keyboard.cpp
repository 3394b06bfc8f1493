#include "tests/support/fake_keyboard.h"

namespace brimwold::testing {

bool FakeKeyboard::KeyWaiting() { return !keys_.empty() && keys_.front().tick <= clock_.Tick(); }

int FakeKeyboard::ReadKey() {
  if (!KeyWaiting()) return 0;
  int code = keys_.front().code;
  keys_.pop_front();
  return code;
}

void FakeKeyboard::Type(std::string_view text, std::int64_t atTick) {
  for (char c : text) keys_.push_back({atTick, static_cast<unsigned char>(c)});
}

void FakeKeyboard::Extended(int scan, std::int64_t atTick) {
  keys_.push_back({atTick, 0});
  keys_.push_back({atTick, scan});
}

}  // namespace brimwold::testing
