// The text-window kit's menus: a bar menu across a window and pull-down menus hanging from it,
// each described by a MenuDescription and driven by the sysop's keys.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/console/key_codes.h"
#include "platform/window_kit/text_windows.h"

namespace brimwold {

inline constexpr int kMaxMenuItems = 15;

// One menu as BarMenu and PullDownMenu take it. Items count from 1.
struct MenuDescription {
  std::array<std::string, kMaxMenuItems> Items;
  // Character i is "1" when item i is enabled; in a bar, an enabled item's pull-down opens at
  // once when the item is reached by Left/Right from a pull-down or chosen with Down.
  std::string EnabledFlags;
  std::int16_t ItemCount = 0;
  std::int16_t DefaultItem = 0;  // where to start when CurrentItem is 0 (0: item 1)
  // Highlighted on entry; on return the chosen item, or 0 after Esc or a Left/Right that left a
  // pull-down for the bar.
  std::int16_t CurrentItem = 0;
  std::uint8_t HighlightColour = 0x70;
  std::uint8_t HotKeyColour = 0x0F;
  // The kit's third and fourth value, apart for each kind of menu. A bar: the blanks before
  // the first item and between items, and the items' row counted from the window's top.
  std::int16_t ItemSpacing = 0;
  std::int16_t BarRow = 0;
  // A pull-down: the disabled items' colour, and whether the current item's highlight is a bar
  // across the whole inside (otherwise only the item's text is highlighted).
  std::uint8_t DisabledColour = 0;
  bool HighlightWholeLine = false;
  // Bar only: the first letter of an item (in the hot-key colour) chooses it.
  bool HotKeys = false;

  bool Enabled(int item) const;
};

class TextMenus {
 public:
  // `readKey` waits for one key and gives its key code (an Esc when no key can come any more).
  TextMenus(TextWindows& windows, std::function<KeyCode()> readKey);

  // Drawn in the current window on row window top + BarRow, the first item at column
  // window left + ItemSpacing. Keys: Left/Right with wrap-around, Home/End, Enter chooses, Down
  // chooses an enabled item, Esc leaves with 0, a hot-key chooses its item (the last one when
  // several share the letter). After a pull-down was left with Left/Right, the bar moves one
  // item that way at once and chooses the item reached when it is enabled.
  void BarMenu(MenuDescription& menu);
  // Drawn in the current window (opened by the caller): item i on row window top + i, centred.
  // Keys: Up/Down move one enabled item with wrap-around, Home/End the first/last enabled one,
  // Enter chooses, Esc leaves with 0. Left/Right, when a bar has chosen this pull-down, keep the
  // current item as the default, leave with 0 and ask the bar to move one item.
  void PullDownMenu(MenuDescription& menu);

 private:
  struct BarPlace {
    int column;
    int row;
  };

  void DrawBar(const MenuDescription& menu, int count) const;
  BarPlace BarItemPlace(const MenuDescription& menu, int item) const;
  void DrawPullDown(const MenuDescription& menu, int count) const;
  static int HotKeyItem(const MenuDescription& menu, int count, KeyCode key);
  static int NextEnabled(const MenuDescription& menu, int count, int from, int step);

  TextWindows& windows_;
  std::function<KeyCode()> readKey_;
  int pendingBarMove_ = 0;  // -1 or +1 asked by a pull-down's Left or Right
  bool barChosen_ = false;  // a bar has chosen an item, so a pull-down may hang from it
};

}  // namespace brimwold
