// VORNUTIL in-process for the tests of its shell and of the maintenance operations: a fresh
// folder as the current directory, the fake clock and keyboard, the screen model, the utility's
// context and its shell, and the printer LPT1 as a file of that folder.
//
// An operation's test:
//
//   UtilityRig rig;
//   rig.dir.Write("VORN.USR", ...);
//   rig.utility.UtilPlayerFile = "VORN.USR";
//   rig.OpenPullDown(UtilityShell::PullDown::User);  // the windows it runs under
//   rig.keys.Type("x").Extended(scan::kDown);        // the sysop's keys, one wait each
//   EXPECT_FALSE(rig.Run(ListUsers));                // no run-time error stop
//   EXPECT_TRUE(rig.EverShown(...));                 // Shown(): the screen at each wait
//   EXPECT_EQ(rig.utility.Windows().OpenCount(), rig.PullDownDepth());
//   EXPECT_EQ(rig.Printed(), ...);                   // what reached LPT1
//
// The scan codes are those of tests/questions/editor_keys.h (testing::scan). An operation that
// stops with a run-time error comes back from Run with its number, the windows left open.
// A key the operation waits for that was never typed ends the test with an exception from the
// fake clock ("a wait without end and no input").
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/keyboard.h"
#include "platform/console/local_screen.h"
#include "tests/questions/editor_keys.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"
#include "util/maintenance_operations.h"
#include "util/utility_context.h"
#include "util/utility_shell.h"

namespace brimwold::testing {

// The sysop's keys, each given to the program only once it waits for a key: every key read
// follows one wait, and so one showing of the screen, whatever the program did before it.
class WaitedKeys final : public Keyboard {
 public:
  WaitedKeys& Type(std::string_view text);
  WaitedKeys& Extended(int scanCode);  // 0 and the scan code, as one key
  WaitedKeys& RawCode(int code);       // one code as the keyboard gives it (kNoPcCharacter)

  // Runs at each wait for a key, once the screen has been shown for it.
  void OnWait(std::function<void()> look) { onWait_ = std::move(look); }
  // Runs each time the program looks whether a key is there (waiting or not), with the count
  // of looks so far, 1 for the first; keys pressed while the program works are given from here
  // with PressNow.
  void OnLook(std::function<void(int look)> look) { onLook_ = std::move(look); }
  // Keys there at once, ahead of those typed for later waits: the sysop pressed them while the
  // program worked.
  WaitedKeys& PressNow(std::string_view text);

  bool KeyWaiting() override;
  int ReadKey() override;
  Waitable* KeyWaiter() override { return &waiter_; }
  std::size_t Queued() const { return keys_.size(); }

 private:
  struct Code {
    int code;
    bool endsKey;
  };
  class Waiter final : public Waitable {
   public:
    explicit Waiter(WaitedKeys& keys) : keys_(keys) {}
    void BeforeWait() override {
      if (keys_.onWait_) keys_.onWait_();
      keys_.released_ = !keys_.keys_.empty();
    }
    std::optional<std::int64_t> ReadyAtTick() const override;

   private:
    WaitedKeys& keys_;
  };

  std::deque<Code> keys_;
  bool released_ = false;
  std::function<void()> onWait_;
  std::function<void(int)> onLook_;
  int looks_ = 0;
  Waiter waiter_{*this};
};

class UtilityRig {
 public:
  UtilityRig();
  UtilityRig(const UtilityRig&) = delete;
  UtilityRig& operator=(const UtilityRig&) = delete;

  // The main screen with the header, the desk and the help line, and the pull-down's window
  // open over it, as the shell has them when it runs an operation of that menu.
  void OpenPullDown(UtilityShell::PullDown menu);
  // The windows open while an operation runs from a pull-down: the header and the pull-down.
  static constexpr int PullDownDepth() { return 2; }

  // Runs one operation; the run-time error of a stop inside it, or nullopt.
  std::optional<RunTimeError> Run(const Operation& operation);

  std::string Row(int row) const { return screen.RowText(row); }
  std::string Text(int column, int row, int count) const;
  std::uint8_t AttributeAt(int column, int row) const { return screen.Cell(column, row).attribute; }
  std::string Screen() const { return ScreenText(screen); }

  // The screen as it was shown at each wait for a key, from the first on.
  const std::vector<LocalScreen>& Shown() const { return shown_; }
  const LocalScreen& LastShown() const { return shown_.back(); }
  bool EverShown(std::string_view text) const;
  static std::string ScreenText(const LocalScreen& screen);  // the 25 rows, each ended by "\n"

  std::string Printed() const { return dir.Read("LPT1"); }  // what reached the printer

  // Runs at each wait for a key, once the screen has been noted in Shown(): what others do
  // meanwhile (a door saving a turn).
  std::function<void()> atWait;

  TempDir dir;
  ScopedCwd cwd{dir.Path()};
  ScopedEnv printer{"LPT1", (dir / "LPT1").c_str()};
  FakeClock clock;
  WaitedKeys keys;
  LocalScreen screen;
  UtilityContext utility;
  UtilityShell shell;

 private:
  std::vector<LocalScreen> shown_;
};

// The utility on a keyboard that can never give a key (no terminal, or it has gone): every
// wait reads as Esc. A fresh folder is the current directory.
struct KeyboardlessUtility {
  KeyboardlessUtility();

  TempDir dir;
  ScopedCwd cwd{dir.Path()};
  FakeClock clock;
  NoKeyboard keyboard;
  LocalScreen screen;
  UtilityContext utility;
};

}  // namespace brimwold::testing
