/*
 * Runs a horizontal bar menu and vertical pull-down menus, each as a loop that reads a key, moves
 * the current item and redraws. The result goes back to the caller in the description's
 * CurrentItem. The two loops do not call each other: the caller alternates between them, and they
 * cooperate through barChosen_, which lets a pull-down accept Left and Right, and pendingBarMove_,
 * which carries that move to the next BarMenu call.
 */
#include "platform/window_kit/text_menus.h"

#include <algorithm>
#include <utility>

namespace brimwold {
namespace {

// Keeps the count within the Items array, since the loops index Items[item - 1] without a check of
// their own.
int ItemsOf(const MenuDescription& menu) {
  return std::clamp<int>(menu.ItemCount, 0, kMaxMenuItems);
}

// Handles a step past either end: with 5 items, 0 becomes 5 and 6 becomes 1.
int Wrap(int item, int count) {
  if (item < 1) return count;
  if (item > count) return 1;
  return item;
}

// Where the hot-key letter of an item stands: its first character that is not a blank.
std::size_t HotKeyIndex(const std::string& text) { return text.find_first_not_of(' '); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The item the menu starts on when it has none: the default, else item 1.
int StartItem(const MenuDescription& menu, int count) {
  if (menu.CurrentItem >= 1 && menu.CurrentItem <= count) return menu.CurrentItem;
  if (menu.DefaultItem >= 1 && menu.DefaultItem <= count) return menu.DefaultItem;
  return 1;
}

}  // namespace

// An item beyond the end of EnabledFlags counts as disabled, so an empty string disables them all.
bool MenuDescription::Enabled(int item) const {
  return item >= 1 && static_cast<std::size_t>(item) <= EnabledFlags.size() &&
         EnabledFlags[item - 1] == '1';
}

TextMenus::TextMenus(TextWindows& windows, std::function<KeyCode()> readKey)
    : windows_(windows), readKey_(std::move(readKey)) {}

void TextMenus::BarMenu(MenuDescription& menu) {
  using namespace keycode;
  const int count = ItemsOf(menu);
  if (count == 0) {
    menu.CurrentItem = 0;
    barChosen_ = false;
    return;
  }
  menu.CurrentItem = static_cast<std::int16_t>(StartItem(menu, count));
  DrawBar(menu, count);
  // A move left over from a pull-down is used up here before a key is read. From item 1 of 5, -1
  // leads to item 5. If the item reached is disabled, the bar stays open and waits for keys.
  if (pendingBarMove_ != 0) {
    menu.CurrentItem = static_cast<std::int16_t>(Wrap(menu.CurrentItem + pendingBarMove_, count));
    pendingBarMove_ = 0;
    DrawBar(menu, count);
    if (menu.Enabled(menu.CurrentItem)) {
      barChosen_ = true;
      return;
    }
  }
  for (;;) {
    KeyCode key = readKey_();
    int item = menu.CurrentItem;
    bool chosen = false;
    if (key == kLeft) {
      item = Wrap(item - 1, count);
    } else if (key == kRight) {
      item = Wrap(item + 1, count);
    } else if (key == kHome) {
      item = 1;
    } else if (key == kEnd) {
      item = count;
    } else if (key == kEnter) {
      // Enter returns a disabled item too, unlike Down; the caller has to check whether there is
      // anything to open.
      chosen = true;
    } else if (key == kDown) {
      chosen = menu.Enabled(item);
    } else if (key == kEsc) {
      // Cleared before the redraw, so that the bar is left on the screen with no item highlighted.
      menu.CurrentItem = 0;
      DrawBar(menu, count);
      barChosen_ = false;
      return;
    } else if (menu.HotKeys) {
      if (int hot = HotKeyItem(menu, count, key); hot != 0) {
        item = hot;
        chosen = true;
      }
    }
    menu.CurrentItem = static_cast<std::int16_t>(item);
    DrawBar(menu, count);
    if (chosen) {
      barChosen_ = true;
      return;
    }
  }
}

int TextMenus::HotKeyItem(const MenuDescription& menu, int count, KeyCode key) {
  // Lets through only printable ASCII, which also makes the narrowing to char below lossless.
  if (key <= ' ' || key >= 127) return 0;
  int found = 0;
  for (int item = 1; item <= count; ++item) {
    const std::string& text = menu.Items[item - 1];
    std::size_t at = HotKeyIndex(text);
    // The search goes on after a match, which is how the last of several items with the same
    // letter wins.
    if (at != std::string::npos && Upper(text[at]) == Upper(static_cast<char>(key))) found = item;
  }
  return found;
}

// Adds up the widths of the items before this one. With the window at column 1, a spacing of 2 and
// a first item of 4 characters, item 1 stands at column 3 and item 2 at 3 + 4 + 2 = 9.
TextMenus::BarPlace TextMenus::BarItemPlace(const MenuDescription& menu, int item) const {
  TextWindows::Area window = windows_.Window();
  int column = window.left + menu.ItemSpacing;
  for (int before = 1; before < item; ++before) {
    column += static_cast<int>(menu.Items[before - 1].size()) + menu.ItemSpacing;
  }
  return {column, window.top + menu.BarRow};
}

void TextMenus::DrawBar(const MenuDescription& menu, int count) const {
  for (int item = 1; item <= count; ++item) {
    const std::string& text = menu.Items[item - 1];
    BarPlace place = BarItemPlace(menu, item);
    if (item == menu.CurrentItem) {
      windows_.WriteAt(place.row, place.column, text, menu.HighlightColour);
      continue;
    }
    windows_.WriteAt(place.row, place.column, text, windows_.WindowTextColour());
    std::size_t hot = HotKeyIndex(text);
    if (menu.HotKeys && hot != std::string::npos) {
      // Written over the item's text, so it must come after it. The current item skips this and
      // shows its highlight alone.
      windows_.WriteAt(place.row, place.column + static_cast<int>(hot), text.substr(hot, 1),
                       menu.HotKeyColour);
    }
  }
}

void TextMenus::PullDownMenu(MenuDescription& menu) {
  using namespace keycode;
  const int count = ItemsOf(menu);
  if (count == 0) {
    menu.CurrentItem = 0;
    return;
  }
  int item = StartItem(menu, count);
  // When no item is enabled, the start item stays current although disabled; Enter then does
  // nothing and the menu is left with Esc, or with Left or Right under a bar.
  if (!menu.Enabled(item)) {
    if (int next = NextEnabled(menu, count, item, +1); next != 0) item = next;
  }
  menu.CurrentItem = static_cast<std::int16_t>(item);
  DrawPullDown(menu, count);
  for (;;) {
    KeyCode key = readKey_();
    int moved = 0;
    if (key == kUp) {
      moved = NextEnabled(menu, count, menu.CurrentItem, -1);
    } else if (key == kDown) {
      moved = NextEnabled(menu, count, menu.CurrentItem, +1);
    } else if (key == kHome) {
      // Starting from the last item, the first step wraps to item 1, so item 1 itself is tested
      // first. End does the same in reverse from item 1.
      moved = NextEnabled(menu, count, count, +1);
    } else if (key == kEnd) {
      moved = NextEnabled(menu, count, 1, -1);
    } else if (key == kEnter) {
      if (menu.Enabled(menu.CurrentItem)) return;
    } else if (key == kEsc) {
      menu.CurrentItem = 0;
      pendingBarMove_ = 0;
      return;
    } else if ((key == kLeft || key == kRight) && barChosen_) {
      // CurrentItem must go back as 0, so the position is kept in DefaultItem, where StartItem
      // finds it when this pull-down is opened again.
      menu.DefaultItem = menu.CurrentItem;
      menu.CurrentItem = 0;
      pendingBarMove_ = key == kLeft ? -1 : +1;
      return;
    }
    if (moved != 0 && moved != menu.CurrentItem) {
      menu.CurrentItem = static_cast<std::int16_t>(moved);
      DrawPullDown(menu, count);
    }
  }
}

// Tests up to `count` items, the last of them `from` itself. A sole enabled item therefore leads
// back to itself, and 0 means that none is enabled.
int TextMenus::NextEnabled(const MenuDescription& menu, int count, int from, int step) {
  int item = from;
  for (int tries = 0; tries < count; ++tries) {
    item = Wrap(item + step, count);
    if (menu.Enabled(item)) return item;
  }
  return 0;
}

void TextMenus::DrawPullDown(const MenuDescription& menu, int count) const {
  TextWindows::Area window = windows_.Window();
  TextWindows::Area inside = windows_.Inside();
  const std::uint8_t textColour = windows_.WindowTextColour();
  for (int item = 1; item <= count; ++item) {
    const std::string& text = menu.Items[item - 1];
    const bool current = item == menu.CurrentItem;
    int row = window.top + item;
    // Clears the whole inside row first, which removes a full-width highlight left by the previous
    // current item.
    windows_.FillArea(row, inside.left, 1, inside.width, ' ',
                      current && menu.HighlightWholeLine ? menu.HighlightColour : textColour);
    std::uint8_t colour = current              ? menu.HighlightColour
                          : menu.Enabled(item) ? textColour
                                               : menu.DisabledColour;
    // With the window at column 10, 20 wide, a text of 5 characters starts at 10 + 10 - 2 = 18.
    windows_.WriteAt(row, window.left + window.width / 2 - static_cast<int>(text.size()) / 2,
                     text, colour);
  }
}

}  // namespace brimwold
