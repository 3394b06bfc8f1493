/*
 * Drives bar and pull-down menus with scripted keys, then checks the item chosen and the cells
 * drawn. The fixture feeds TextMenus from a queue through its key callback, and a menu leaves its
 * choice in CurrentItem of the description it was given, with 0 for none. Most runs also check
 * that the script was used up exactly, with no key left over and none missing. The last test
 * covers what TextMenus keeps between calls: Left or Right in a pull-down moves the bar that is
 * run next.
 */
#include "platform/window_kit/text_menus.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/support/fake_clock.h"

namespace brimwold {
namespace {

using namespace pc_colour;
namespace key = keycode;

constexpr std::uint8_t kText = ColourAttribute(kYellow, kBlue);
constexpr std::uint8_t kFrame = ColourAttribute(kLightGrey, kBlue);
constexpr std::uint8_t kHighlight = ColourAttribute(kBlack, kLightGrey);
constexpr std::uint8_t kHotKey = ColourAttribute(kLightCyan, kBlue);
// The same value as kFrame, so the attribute alone cannot tell a disabled item from the frame.
constexpr std::uint8_t kDisabled = ColourAttribute(kLightGrey, kBlue);

// flags has one character for each item in order, '1' for enabled and '0' for disabled.
MenuDescription Bar(std::vector<std::string> items, std::string flags, bool hotKeys = true) {
  MenuDescription menu;
  // The array counts from 0, but CurrentItem and DefaultItem count from 1, so that 0 can mean
  // none.
  for (std::size_t i = 0; i < items.size(); ++i) menu.Items[i] = items[i];
  menu.ItemCount = static_cast<std::int16_t>(items.size());
  menu.EnabledFlags = std::move(flags);
  menu.DefaultItem = 1;
  menu.HighlightColour = kHighlight;
  menu.HotKeyColour = kHotKey;
  menu.ItemSpacing = 3;
  // Counted inside the window: the frame takes screen row 1, so the bar appears on screen row 2.
  menu.BarRow = 1;
  menu.HotKeys = hotKeys;
  return menu;
}

MenuDescription PullDown(int count, std::string flags) {
  MenuDescription menu;
  for (int i = 0; i < count; ++i) menu.Items[i] = "Item " + std::to_string(i + 1) + "     ";
  menu.ItemCount = static_cast<std::int16_t>(count);
  menu.EnabledFlags = std::move(flags);
  menu.HighlightColour = kHighlight;
  menu.HotKeyColour = kHotKey;
  menu.DisabledColour = kDisabled;
  menu.HighlightWholeLine = true;
  return menu;
}

class TextMenusTest : public ::testing::Test {
 protected:
  TextMenusTest() {
    // Row 1, column 1, 3 rows and 80 columns: a frame with a single line inside for the bar.
    kit.OpenWindow(1, 1, 3, 80, kText, kFrame, frame_style::kSingle, 0, false, false);
  }

  void Keys(std::initializer_list<KeyCode> codes) { keys.insert(keys.end(), codes); }

  // The keys a menu did not read.
  std::size_t Unread() const { return keys.size(); }

  // The order of these members matters: kit is built from screen and clock, and menus from kit, so
  // each has to be declared after what it uses.
  testing::FakeClock clock;
  LocalScreen screen;
  TextWindows kit{screen, clock};
  std::deque<KeyCode> keys;
  bool ranOut = false;
  TextMenus menus{kit, [this]() -> KeyCode {
                    if (keys.empty()) {
                      // With the script used up, Esc ends a menu that would otherwise ask for keys
                      // forever, and ranOut tells this Esc from a scripted one.
                      ranOut = true;
                      return key::kEsc;
                    }
                    KeyCode k = keys.front();
                    keys.pop_front();
                    return k;
                  }};
};

TEST_F(TextMenusTest, BarKeys) {
  struct Case {
    const char* name;
    std::string flags;
    std::vector<KeyCode> keys;
    int want;
    bool hotKeys = true;
    int defaultItem = 1;
  };
  // The bar's highlight does stop on disabled items: with "101", Right reaches item 2, Down is
  // ignored there, and Enter still chooses it.
  const std::vector<Case> cases = {
      {"Enter on the default", "111", {key::kEnter}, 1},
      {"no default: item 1", "111", {key::kEnter}, 1, true, 0},
      {"default item 2", "111", {key::kEnter}, 2, true, 2},
      {"Right", "111", {key::kRight, key::kEnter}, 2},
      {"Left wraps to the last", "111", {key::kLeft, key::kEnter}, 3},
      {"Right wraps to the first", "111", {key::kRight, key::kRight, key::kRight, key::kEnter}, 1},
      {"End, Home", "111", {key::kEnd, key::kEnter}, 3},
      {"Home", "111", {key::kEnd, key::kHome, key::kEnter}, 1},
      {"Down chooses an enabled item", "111", {key::kRight, key::kDown}, 2},
      {"Down on a disabled item does nothing", "101", {key::kRight, key::kDown, key::kEnter}, 2},
      {"Enter chooses a disabled item too", "011", {key::kEnter}, 1},
      {"Esc", "111", {key::kRight, key::kEsc}, 0},
      {"hot-key", "111", {'q'}, 2},
      {"hot-key ignores case", "111", {'R'}, 3},
      {"the last of two matching items", "111", {'u'}, 3},
      {"a letter no item has", "111", {'z', key::kEnter}, 1},
      {"hot-keys off", "111", {'q', key::kEnter}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> items = {"User Maintanence", "Question Maintanence",
                                      "Return to system [ ESC ]"};
    // Now items 1 and 3 both begin with U, and 'u' has to choose 3.
    if (std::string(c.name) == "the last of two matching items") items[2] = "Undo";
    MenuDescription bar = Bar(items, c.flags, c.hotKeys);
    bar.DefaultItem = static_cast<std::int16_t>(c.defaultItem);
    // Replaces the whole queue, so keys left by a failed case cannot spill into the next.
    keys.assign(c.keys.begin(), c.keys.end());
    ranOut = false;
    menus.BarMenu(bar);
    EXPECT_EQ(bar.CurrentItem, c.want);
    EXPECT_EQ(Unread(), 0u);
    EXPECT_FALSE(ranOut);
  }
}

TEST_F(TextMenusTest, BarItemsStandAfterTheSpacingWithTheCurrentOneHighlighted) {
  MenuDescription bar =
      Bar({"User Maintanence", "Question Maintanence", "Return to system [ ESC ]"}, "111");
  Keys({key::kRight, key::kEnter});
  menus.BarMenu(bar);
  // Index 3 of the text is column 4. The first item is 16 wide and fills columns 4 to 19; after 3
  // blanks the second, 20 wide, fills 23 to 42, and the third starts at 46.
  EXPECT_EQ(screen.RowText(2).substr(3, 66),
            "User Maintanence   Question Maintanence   Return to system [ ESC ]");
  EXPECT_EQ(screen.Cell(23, 2).attribute, kHighlight);   // the chosen item, whole
  EXPECT_EQ(screen.Cell(42, 2).attribute, kHighlight);
  EXPECT_EQ(screen.Cell(4, 2).attribute, kHotKey);       // first letters of the others
  EXPECT_EQ(screen.Cell(5, 2).attribute, kText);
  EXPECT_EQ(screen.Cell(46, 2).attribute, kHotKey);
  EXPECT_EQ(screen.Cell(47, 2).attribute, kText);
  EXPECT_EQ(screen.Cell(3, 2).attribute, kText);
}

TEST_F(TextMenusTest, PullDownKeys) {
  struct Case {
    const char* name;
    std::string flags;
    std::vector<KeyCode> keys;
    int want;
    int current = 0;
    int defaultItem = 0;
  };
  // A non-zero CurrentItem decides the start, then DefaultItem, then item 1. Unlike the bar, the
  // highlight passes over disabled items: with "110011", two Downs go from 1 to 2 to 5.
  const std::vector<Case> cases = {
      {"starts on item 1", "111111", {key::kEnter}, 1},
      {"starts on the default", "111111", {key::kEnter}, 4, 0, 4},
      {"starts on the current one", "111111", {key::kEnter}, 5, 5, 2},
      {"steps past a disabled start", "011111", {key::kEnter}, 2},
      {"Down skips disabled items", "110011", {key::kDown, key::kDown, key::kEnter}, 5},
      {"Up wraps to the last enabled", "111110", {key::kUp, key::kEnter}, 5},
      {"Down wraps to the first enabled", "011111", {key::kEnd, key::kDown, key::kEnter}, 2},
      {"Home and End find enabled items", "011110", {key::kEnd, key::kEnter}, 5},
      {"Home", "011110", {key::kEnd, key::kHome, key::kEnter}, 2},
      {"Esc", "111111", {key::kDown, key::kEsc}, 0},
      {"Left and Right belong to no bar here", "111111", {key::kRight, key::kLeft, key::kEnter}, 1},
      {"other keys do nothing", "111111", {'x', key::kPgDn, key::kEnter}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuDescription menu = PullDown(6, c.flags);
    menu.CurrentItem = static_cast<std::int16_t>(c.current);
    menu.DefaultItem = static_cast<std::int16_t>(c.defaultItem);
    keys.assign(c.keys.begin(), c.keys.end());
    ranOut = false;
    menus.PullDownMenu(menu);
    EXPECT_EQ(menu.CurrentItem, c.want);
    EXPECT_EQ(Unread(), 0u);
    EXPECT_FALSE(ranOut);
  }
}

TEST_F(TextMenusTest, PullDownDrawsCentredItemsAndABarAcrossTheInside) {
  // Row 3, column 4, 8 rows and 32 columns: the frame stands in columns 4 and 35, which leaves 5
  // to 34 inside.
  kit.OpenWindow(3, 4, 8, 32, kText, kFrame, frame_style::kHanging, 0, false, false);
  MenuDescription menu = PullDown(6, "110111");
  // Each text is 3 + i letters and 17 - i blanks, always 20 wide, so all items start in the same
  // column, 4 + 16 - 10 = 10.
  for (int i = 0; i < 6; ++i) menu.Items[i] = std::string("Abcdefgh").substr(0, 3 + i) + std::string(17 - i, ' ');
  Keys({key::kDown, key::kEnter});
  menus.PullDownMenu(menu);
  ASSERT_EQ(menu.CurrentItem, 2);
  // Item i on row 3 + i from column 4 + 32 div 2 - 20 div 2.
  EXPECT_EQ(screen.RowText(4).substr(9, 20), "Abc                 ");
  EXPECT_EQ(screen.RowText(5).substr(9, 4), "Abcd");
  for (int column = 5; column <= 34; ++column) {
    EXPECT_EQ(screen.Cell(column, 5).attribute, kHighlight) << column;
    EXPECT_EQ(screen.Cell(column, 4).attribute, kText) << column;
  }
  EXPECT_EQ(screen.Cell(4, 5).attribute, kFrame);
  EXPECT_EQ(screen.Cell(10, 6).attribute, kDisabled);  // item 3
  EXPECT_EQ(screen.Cell(10, 7).attribute, kText);

  // Otherwise only the item's text is highlighted.
  menu.HighlightWholeLine = false;
  // CurrentItem is still 2 from the first run, so Enter alone stays on row 5. The text starts in
  // column 10, which leaves column 5 in the window's colour.
  Keys({key::kEnter});
  menus.PullDownMenu(menu);
  EXPECT_EQ(screen.Cell(10, 5).attribute, kHighlight);
  EXPECT_EQ(screen.Cell(5, 5).attribute, kText);
}

TEST_F(TextMenusTest, LeftAndRightFromAPullDownMoveTheBar) {
  MenuDescription bar = Bar({"User", "Question", "Return"}, "111");
  MenuDescription pull = PullDown(6, "111111");

  Keys({key::kEnter});
  menus.BarMenu(bar);
  ASSERT_EQ(bar.CurrentItem, 1);
  // Two Downs lead from item 1 to 3; Right then leaves the pull-down without a choice.
  Keys({key::kDown, key::kDown, key::kRight});
  menus.PullDownMenu(pull);
  EXPECT_EQ(pull.CurrentItem, 0);
  EXPECT_EQ(pull.DefaultItem, 3);  // where the pull-down opens next time

  // From item 1 (the current item set to 0): one to the right, chosen without a key.
  bar.CurrentItem = 0;
  // No key is queued: had the bar asked for one, it would have got Esc and set ranOut.
  menus.BarMenu(bar);
  EXPECT_EQ(bar.CurrentItem, 2);
  EXPECT_FALSE(ranOut);

  Keys({key::kLeft});
  menus.PullDownMenu(pull);
  EXPECT_EQ(pull.CurrentItem, 0);
  // The bar starts from its default item 1 again, not from item 2 chosen just before, so one step
  // left wraps to 3.
  bar.CurrentItem = 0;
  menus.BarMenu(bar);  // from item 1 to the left: the last item
  EXPECT_EQ(bar.CurrentItem, 3);

  // Reaching a disabled item only moves the highlight; the bar then waits for keys.
  MenuDescription partly = Bar({"User", "Question", "Return"}, "110");
  Keys({key::kEnter});
  menus.BarMenu(partly);
  Keys({key::kLeft});
  menus.PullDownMenu(pull);
  partly.CurrentItem = 0;
  // The remembered Left goes from item 1 to item 3, which is disabled and so not chosen. These
  // keys then step to item 2 and choose it.
  Keys({key::kLeft, key::kEnter});
  menus.BarMenu(partly);
  EXPECT_EQ(partly.CurrentItem, 2);
  EXPECT_FALSE(ranOut);

  // Esc in a pull-down cancels a move asked for before it.
  Keys({key::kRight});
  menus.PullDownMenu(pull);
  Keys({key::kEsc});
  menus.PullDownMenu(pull);
  bar.CurrentItem = 0;
  // Had the Right survived, the bar would choose item 2 by itself and leave this Enter unread.
  Keys({key::kEnter});
  menus.BarMenu(bar);
  EXPECT_EQ(bar.CurrentItem, 1);
  EXPECT_EQ(Unread(), 0u);
}

}  // namespace
}  // namespace brimwold
