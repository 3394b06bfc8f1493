/*
 * Gives the utility its scripted keys and keeps a copy of the screen for each wait. A queued key
 * stays hidden until the waiter's BeforeWait has run the wait hook and set released_; reading the
 * last code of that key hides the rest again. PressNow sets the same flag without a wait.
 */
#include "tests/util/utility_rig.h"

namespace brimwold::testing {
namespace {

UtilityDevices DevicesOf(LocalScreen& screen, Keyboard& keyboard, Clock& clock) {
  UtilityDevices devices;
  devices.screen = &screen;
  devices.keyboard = &keyboard;
  devices.clock = &clock;
  return devices;
}

}  // namespace

WaitedKeys& WaitedKeys::Type(std::string_view text) {
  // The cast keeps an upper-half character such as 0x82 at 130, where a signed char would give a
  // negative code.
  for (char c : text) keys_.push_back({static_cast<unsigned char>(c), true});
  return *this;
}

WaitedKeys& WaitedKeys::Extended(int scanCode) {
  // The 0 leaves the key released, so its scan code can be read without a second wait.
  keys_.push_back({0, false});
  keys_.push_back({scanCode, true});
  return *this;
}

WaitedKeys& WaitedKeys::RawCode(int code) {
  keys_.push_back({code, true});
  return *this;
}

WaitedKeys& WaitedKeys::PressNow(std::string_view text) {
  // Walked from the back because each push goes to the front: for "ab", b goes in first and a
  // lands ahead of it.
  for (auto c = text.rbegin(); c != text.rend(); ++c) {
    keys_.push_front({static_cast<unsigned char>(*c), true});
  }
  released_ = true;
  return *this;
}

bool WaitedKeys::KeyWaiting() {
  if (onLook_) onLook_(++looks_);
  return released_ && !keys_.empty();
}

int WaitedKeys::ReadKey() {
  if (keys_.empty()) return 0;
  Code code = keys_.front();
  keys_.pop_front();
  if (code.endsKey) released_ = false;
  return code.code;
}

// A key is there at once for a wait on the keyboard; without one the wait would never end.
std::optional<std::int64_t> WaitedKeys::Waiter::ReadyAtTick() const {
  if (keys_.keys_.empty()) return std::nullopt;
  return 0;
}

UtilityRig::UtilityRig()
    : utility(DevicesOf(screen, keys, clock)),
      shell(utility, MaintenanceOperations{}) {
  keys.OnWait([this] {
    // Copied before atWait runs, so the copy has none of the changes atWait makes.
    shown_.push_back(screen);
    if (atWait) atWait();
  });
}

void UtilityRig::OpenPullDown(UtilityShell::PullDown menu) {
  shell.StartUp();
  shell.MainScreen();
  shell.OpenPullDownWindow(menu);
}

std::optional<RunTimeError> UtilityRig::Run(const Operation& operation) {
  return RunStoppable([&] {
    operation(utility);
    utility.FinishPrintout();
  });
}

KeyboardlessUtility::KeyboardlessUtility() : utility(DevicesOf(screen, keyboard, clock)) {}

std::string UtilityRig::Text(int column, int row, int count) const {
  return screen.RowText(row).substr(column - 1, count);
}

std::string UtilityRig::ScreenText(const LocalScreen& screen) {
  std::string text;
  for (int row = 1; row <= LocalScreen::kRows; ++row) text += screen.RowText(row) + "\n";
  return text;
}

bool UtilityRig::EverShown(std::string_view text) const {
  for (const LocalScreen& shown : shown_) {
    if (ScreenText(shown).find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace brimwold::testing
