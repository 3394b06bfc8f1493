/*
 * Drives FieldEditor with scripted keys on a fake clock and judges it by the screen, the value,
 * the exit key and the bell count. EditField draws a prompt and a field of fixed width, then edits
 * until a key leaves it; the number, yes-no and confirmation calls add a check or an answer to
 * that. Keys are either queued directly or spaced one tick apart by SteppedKeys, which makes the
 * editor wait and present the screen before each. A missing keyboard or a raised hangup flag reads
 * as Esc.
 */
#include "questions/field_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/questions/editor_keys.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_keyboard.h"

namespace brimwold {
namespace {

using testing::FakeKeyboard;
using testing::ScreenWatch;
using testing::SteppedKeys;
namespace scan = testing::scan;

constexpr std::uint8_t kGreen = 2;
// The 0x08 bit is the intensity of the same hue. The editor switches this bit to set the value
// apart from prompt and filler.
constexpr std::uint8_t kLightGreen = kGreen | 0x08;
// Held as a char so that it can be repeated in a string and compared with the text of a row.
const char kShade = static_cast<char>(kEditFill);

class FieldEditorTest : public ::testing::Test {
 protected:
  // Runs after the editor has been built. That is early enough, because the editor goes by the
  // screen's colour at the time of each call.
  FieldEditorTest() { screen.SetAttribute(kGreen); }

  // The characters of `row` from `column` on, `count` of them.
  std::string Text(int column, int row, int count) const {
    return screen.RowText(row).substr(column - 1, count);
  }
  // True when every cell of the run has this attribute.
  bool AllAttribute(int column, int row, int count, std::uint8_t attribute) const {
    for (int c = column; c < column + count; ++c) {
      if (screen.Cell(c, row).attribute != attribute) return false;
    }
    return true;
  }

  // The order of these members matters: the keyboard is built on the clock, the stepped keys on
  // the keyboard, and the editor on screen, keyboard and clock.
  testing::FakeClock clock;
  LocalScreen screen;
  FakeKeyboard keys{clock};
  SteppedKeys stepped{keys};
  FieldEditor editor{screen, keys, clock};
};

TEST_F(FieldEditorTest, EmptyFieldShowsShadeWhileEditedAndUnderscoresAfter) {
  std::string whileEditing;
  ScreenWatch watch([&](const LocalScreen&) {
    // Keeps only the first picture, shown before the A is read. Later ones would already contain
    // typed letters.
    if (whileEditing.empty()) whileEditing = Text(14, 10, 61);
  });
  screen.AttachView(&watch);
  stepped.Type("ABC\r");
  std::string value;
  KeyCode exit = 0;
  // The prompt has 12 characters from column 2, so the field is columns 14 to 73. The checks read
  // 61 cells to see that the one behind it stays blank.
  editor.EditField(true, 2, 10, "Question  : ", value, 60, exit);

  EXPECT_EQ(whileEditing, std::string(60, kShade) + " ");
  EXPECT_EQ(value, "ABC");
  EXPECT_EQ(exit, keycode::kEnter);
  EXPECT_EQ(Text(2, 10, 12), "Question  : ");
  EXPECT_TRUE(AllAttribute(2, 10, 12, kGreen));  // prompt at low intensity
  EXPECT_EQ(Text(14, 10, 61), "ABC" + std::string(57, '_') + " ");
  EXPECT_TRUE(AllAttribute(14, 10, 3, kLightGreen));
  EXPECT_TRUE(AllAttribute(17, 10, 57, kGreen));
  EXPECT_EQ(screen.Attribute(), kGreen);  // low intensity stays on after an edit
  EXPECT_EQ(screen.BellCount(), 0);
}

TEST_F(FieldEditorTest, KeysOnAShownValue) {
  struct Case {
    const char* name;
    int maxLength;
    std::vector<int> codes;  // as the keyboard gives them: 0 and a scan code for extended keys
    // Must not be longer than maxLength: the last check builds maxLength minus this size in
    // underscores, and that unsigned difference would wrap round.
    std::string wantValue;
    KeyCode wantExit;
    int wantBells;
  };
  // The first key decides what becomes of the shown value: a letter wipes it, while a moving or
  // editing key keeps it. A refused first key ends that state too, so an X after the bell
  // overwrites the H and gives XELLO instead of X.
  const std::vector<Case> cases = {
      {"typing first replaces", 20, {'X', '\r'}, "X", keycode::kEnter, 0},
      {"End first then types behind", 20, {0, scan::kEnd, 'X', '\r'}, "HELLOX", 13, 0},
      {"Home first then overwrites", 20, {0, scan::kHome, 'J', '\r'}, "JELLO", 13, 0},
      {"Left at the start leaves as Up", 20, {0, scan::kLeft}, "HELLO", keycode::kUp, 0},
      {"Right at the end leaves as Down", 20, {0, scan::kEnd, 0, scan::kRight}, "HELLO",
       keycode::kDown, 0},
      {"Right then Left moves inside", 20, {0, scan::kRight, 0, scan::kLeft, 'Y', '\r'}, "YELLO",
       13, 0},
      {"Backspace at the start only beeps", 20, {8, '\r'}, "HELLO", 13, 1},
      {"Backspace deletes left", 20, {0, scan::kEnd, 8, 8, '\r'}, "HEL", 13, 0},
      {"Del deletes under the cursor", 20, {0, scan::kRight, 0, scan::kDel, '\r'}, "HLLO", 13, 0},
      {"Del at the end does nothing", 20, {0, scan::kEnd, 0, scan::kDel, '\r'}, "HELLO", 13, 0},
      {"Ins makes room", 20, {0, scan::kIns, '>', '\r'}, ">HELLO", 13, 0},
      {"Ins in a full field is refused", 5, {0, scan::kIns, '\r'}, "HELLO", 13, 1},
      {"typing at the maximum is refused", 5, {0, scan::kEnd, 'X', '\r'}, "HELLO", 13, 1},
      {"a character outside the set beeps", 20, {1, '\r'}, "HELLO", 13, 1},
      {"a beeping first key still keeps the value", 20, {1, 'X', '\r'}, "XELLO", 13, 1},
      {"Ctrl-End leaves like Ctrl-C", 20, {0, scan::kCtrlEnd}, "HELLO", keycode::kCtrlC, 0},
      {"F1 leaves", 20, {0, scan::kF1}, "HELLO", keycode::kF1, 0},
      {"Esc leaves with the edit made", 20, {0, scan::kEnd, 'S', 27}, "HELLOS", keycode::kEsc, 0},
      {"PgDn leaves", 20, {0, scan::kPgDn}, "HELLO", keycode::kPgDn, 0},
      // PC characters of the upper half (typed on a UTF-8 terminal as "é" or "╔")
      {"an accented letter types as itself", 20, {'C', 'a', 'f', 130, '\r'}, "Caf\x82", 13, 0},
      {"a typed character is never a key", 20, {201, 225, '\r'}, "\xC9\xE1", 13, 0},
      {"an extended key is never a character", 20, {0, 0x16, '\r'}, "HELLO", 13, 1},  // Alt-U
      {"a character with no PC form is refused", 20, {0, scan::kEnd, kNoPcCharacter, '\r'}, "HELLO",
       13, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Screen, keyboard and editor are new for each case, so the bells and the keys left over
    // belong to that case alone.
    LocalScreen s;
    FakeKeyboard k(clock);
    // The 0 is pushed as a key of its own and the editor joins it to the next code. This keeps a
    // typed 201 apart from F1, which also becomes 59 + 142 = 201, and keeps Alt-U from being typed
    // as character 22 + 142 = 164.
    for (int code : c.codes) k.PushKey(code);
    FieldEditor e(s, k, clock);
    std::string value = "HELLO";
    KeyCode exit = 0;
    e.EditField(true, 1, 1, "> ", value, c.maxLength, exit);
    EXPECT_EQ(value, c.wantValue);
    EXPECT_EQ(exit, c.wantExit);
    EXPECT_EQ(s.BellCount(), c.wantBells);
    // An edit that ended too early would leave codes in the queue, so this also shows that the
    // last key listed was the one that left the field.
    EXPECT_EQ(k.Queued(), 0u);
    // The closing redraw shows exactly the value and underscores up to the maximum.
    EXPECT_EQ(s.RowText(1).substr(2, c.maxLength),
              c.wantValue + std::string(c.maxLength - c.wantValue.size(), '_'));
  }
}

TEST_F(FieldEditorTest, EditingRedrawsTheTailOfTheValue) {
  std::vector<std::string> seen;  // before each key
  // Reads eight cells of a field seven wide; the eighth shows that no redraw spills over the end.
  ScreenWatch watch([&](const LocalScreen&) { seen.push_back(Text(3, 1, 8)); });
  screen.AttachView(&watch);
  // Home keeps the value; Del, Ins and Backspace each rewrite from the cursor on.
  stepped.Extended(scan::kHome).Extended(scan::kDel).Extended(scan::kIns).Type("\b");
  // Seven keys in all: Home, Del, Ins, Backspace, Right, Backspace, Enter. Each picture is taken
  // before its key is read, so seen[i] shows the effect of key i - 1.
  stepped.Extended(scan::kRight).Type("\b\r");
  std::string value = "ABCDE";
  KeyCode exit = 0;
  editor.EditField(true, 1, 1, "> ", value, 7, exit);
  const std::string afterDel = "BCDE" + std::string(3, kShade) + " ";
  // Ins opens a blank at the cursor instead of waiting for a character, so five cells are in use
  // and two are shaded.
  const std::string afterIns = " BCDE" + std::string(2, kShade) + " ";
  // Stops the test when pictures are missing, since the checks below index up to 6.
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0], "ABCDE" + std::string(2, kShade) + " ");
  EXPECT_EQ(seen[2], afterDel);
  EXPECT_EQ(seen[3], afterIns);
  EXPECT_EQ(seen[4], afterIns);  // Backspace at the first position: only the bell
  EXPECT_EQ(seen[5], afterIns);  // Right moves the cursor only
  EXPECT_EQ(seen[6], afterDel);  // Backspace pulls the tail left over the blank
  EXPECT_EQ(screen.BellCount(), 1);
  EXPECT_EQ(value, "BCDE");
  EXPECT_EQ(Text(3, 1, 8), "BCDE___ ");
}

TEST_F(FieldEditorTest, DisplayModeOnlyDraws) {
  keys.PushText("X");
  std::string value = "TOO LONG FOR IT";
  // A marker that must come back unchanged, because without editing there is no exit key. The
  // queued X must likewise stay unread.
  KeyCode exit = 42;
  // The value has 15 characters and the field 8: the screen gets the first eight, the variable
  // keeps them all.
  editor.EditField(false, 5, 3, "Name: ", value, 8, exit);
  EXPECT_EQ(exit, 42);
  EXPECT_EQ(value, "TOO LONG FOR IT");
  EXPECT_EQ(keys.Queued(), 1u);
  EXPECT_EQ(Text(5, 3, 15), "Name: TOO LONG ");
  std::string shortValue = "AB";
  editor.EditField(false, 5, 4, "Name: ", shortValue, 8, exit);
  EXPECT_EQ(Text(11, 4, 9), "AB______ ");
  // The first call left the screen at high intensity, and yet this prompt is low. The editor
  // therefore has to clear the bit for the prompt as well as set it for the value.
  EXPECT_TRUE(AllAttribute(5, 4, 6, kGreen));
  EXPECT_TRUE(AllAttribute(11, 4, 2, kLightGreen));
  // Six underscores in columns 13 to 18 and the blank cell behind the field.
  EXPECT_TRUE(AllAttribute(13, 4, 7, kGreen));
  EXPECT_EQ(screen.Attribute(), kLightGreen);  // high intensity stays on
}

TEST_F(FieldEditorTest, IntensityKeepsTheCallersHueAndBackground) {
  screen.SetAttribute(0x1E);  // yellow on blue
  keys.PushText("\r");
  std::string value = "Q";
  KeyCode exit = 0;
  editor.EditField(true, 1, 1, "P", value, 3, exit);
  // 0x1E without the 0x08 bit is 0x16. Prompt and underscore take the low form, the value the high
  // one, and the blue background stays under all three.
  EXPECT_EQ(screen.Cell(1, 1).attribute, 0x16);
  EXPECT_EQ(screen.Cell(2, 1).attribute, 0x1E);
  EXPECT_EQ(screen.Cell(3, 1).attribute, 0x16);
}

TEST_F(FieldEditorTest, PositionsCountInsideTheWindow) {
  // Positions and origin both count from 1, so column 2 becomes 11 + 2 - 1 = 12 and row 4 becomes
  // 6 + 4 - 1 = 9.
  editor.SetWindowOrigin(11, 6);
  keys.PushText("7\r");
  std::string value;
  KeyCode exit = 0;
  editor.EditField(true, 2, 4, "N:", value, 3, exit);
  EXPECT_EQ(Text(12, 9, 6), "N:7__ ");
  // The field is columns 14 to 16, and leaving it puts the cursor just behind.
  EXPECT_EQ(screen.Column(), 17);
  EXPECT_EQ(screen.Row(), 9);
}

// One EditNumber on a fresh screen with its keys coming one at a time: the result, and what
// the field showed whenever a key was asked for.
struct NumberRun {
  // Goes in as the number shown at the start and comes out as the result.
  std::int16_t value = 0;
  KeyCode exit = 0;
  int bells = 0;
  std::size_t keysLeft = 0;
  std::vector<std::string> shown;
};

// The keys are queued before the edit begins, since the call returns only once the field has been
// left. Screen and keyboard are local, so bells and remaining keys are copied into the result
// before they go.
NumberRun RunNumber(const std::function<void(SteppedKeys&)>& type, std::int16_t value,
                    int maxLength, std::int16_t minimum, std::int16_t maximum) {
  testing::FakeClock clock;
  LocalScreen screen;
  FakeKeyboard keys(clock);
  SteppedKeys stepped(keys);
  type(stepped);
  NumberRun run;
  run.value = value;
  // The prompt takes indexes 0 to 2. Two cells are enough to see whether the old one-digit value
  // is back.
  ScreenWatch watch([&](const LocalScreen& s) { run.shown.push_back(s.RowText(1).substr(3, 2)); });
  screen.AttachView(&watch);
  FieldEditor editor(screen, keys, clock);
  editor.EditNumber(true, 1, 1, "N: ", run.value, maxLength, minimum, maximum, run.exit);
  run.bells = screen.BellCount();
  run.keysLeft = keys.Queued();
  return run;
}

TEST(FieldEditorNumber, RefusesWhatIsNotANumberInBounds) {
  NumberRun run = RunNumber(
      [](SteppedKeys& k) {
        k.Type("13\r");                         // above the bounds
        // End keeps the shown 5 and puts the cursor behind it, so Backspace can remove it. Without
        // End, Backspace would ring a bell of its own and the count of four would be wrong.
        k.Extended(scan::kEnd).Type("\b\r");    // an empty field
        k.Type("-\r");                          // a sign without digits
        k.Type("1-2\r");                        // a sign inside
        // A leading zero is accepted, so this is 7 and ends the edit.
        k.Type("07\r");
      },
      5, 3, 1, 12);
  EXPECT_EQ(run.value, 7);
  EXPECT_EQ(run.exit, keycode::kEnter);
  EXPECT_EQ(run.bells, 4);
  EXPECT_EQ(run.keysLeft, 0u);
  // Every new round starts from the old value again.
  const std::vector<std::size_t> roundStarts = {0, 3, 6, 8, 12};
  for (std::size_t i : roundStarts) {
    ASSERT_LT(i, run.shown.size());
    EXPECT_EQ(run.shown[i], std::string("5") + kShade) << "key " << i;
  }
}

TEST(FieldEditorNumber, FunctionKeyLeavesWithTheOldValue) {
  {
    // F3 arrives while the refused 13 is still in the field. The bell rings, but no new round
    // starts: the old 5 returns with exit 61 + 142 = 203.
    NumberRun run = RunNumber([](SteppedKeys& k) { k.Type("13").Extended(scan::kF3); }, 5, 2, 1, 12);
    EXPECT_EQ(run.value, 5);
    EXPECT_EQ(run.exit, 203);
    EXPECT_EQ(run.bells, 1);
  }
  {
    // Here Enter has the 13 refused first. The new round shows 5 again, which is in bounds, so F3
    // leaves without a second bell.
    NumberRun run =
        RunNumber([](SteppedKeys& k) { k.Type("13\r").Extended(scan::kF3); }, 5, 2, 1, 12);
    EXPECT_EQ(run.value, 5);
    EXPECT_EQ(run.exit, 203);
    EXPECT_EQ(run.bells, 1);
  }
  {
    // Esc backs out of a refused entry at once, the old value kept, as a function key does.
    NumberRun run = RunNumber([](SteppedKeys& k) { k.Type("0\x1b" "9\x1b"); }, 5, 2, 1, 12);
    // The key string is written in two pieces because a hex escape takes in every hex digit that
    // follows, and the 9 would have become part of the Esc.
    EXPECT_EQ(run.value, 5);
    EXPECT_EQ(run.exit, keycode::kEsc);
    EXPECT_EQ(run.bells, 1);
    // The 9 and the second Esc, never read because the first Esc already ended the call.
    EXPECT_EQ(run.keysLeft, 2u);
  }
  {
    // A valid number left with Esc is taken; the caller decides what Esc means.
    NumberRun run = RunNumber([](SteppedKeys& k) { k.Type("9\x1b"); }, 5, 2, 1, 12);
    EXPECT_EQ(run.value, 9);
    EXPECT_EQ(run.exit, keycode::kEsc);
    EXPECT_EQ(run.bells, 0);
  }
}

TEST(FieldEditorNumber, WideBoundsAndNegativeNumbers) {
  {
    // Six digits fit the field but not 16 bits. Cut to 16 bits, 999999 would be 16959 and would
    // pass as lying within 0 to 32000, so the bounds have to be checked before the number is
    // narrowed.
    NumberRun run = RunNumber([](SteppedKeys& k) { k.Type("999999\r32000\r"); }, 0, 6, 0, 32000);
    EXPECT_EQ(run.value, 32000);
    EXPECT_EQ(run.bells, 1);
  }
  {
    // Digits far past 16 bits do not wrap round into the bounds.
    NumberRun run =
        RunNumber([](SteppedKeys& k) { k.Type("99999999999\r-7\r"); }, 3, 20, -10, 10);
    // The eleven digits are too many even for 32 bits. After their refusal a sign in front of a
    // digit is taken as part of the number.
    EXPECT_EQ(run.value, -7);
    EXPECT_EQ(run.bells, 1);
  }
}

TEST_F(FieldEditorTest, NumberInDisplayModeIsDrawnAndKept) {
  // Outside the bounds of 0 to 100 on purpose: they apply to what is entered, so display mode
  // draws the number as it is.
  std::int16_t value = -42;
  KeyCode exit = 9;
  keys.PushText("1\r");
  editor.EditNumber(false, 1, 2, "Pos ", value, 5, 0, 100, exit);
  EXPECT_EQ(value, -42);
  EXPECT_EQ(exit, 9);
  EXPECT_EQ(keys.Queued(), 2u);
  EXPECT_EQ(Text(1, 2, 10), "Pos -42__ ");
}

TEST(FieldEditorYesNo, AnswerFollowsTheLetterLeft) {
  struct Case {
    const char* name;
    bool start;
    std::vector<int> codes;
    bool want;
    int wantBells;
  };
  // The answer follows the last letter accepted, not what the field shows. Del empties the field
  // and the Y still counts; an n erased again by Backspace still means no. A refused x leaves the
  // answer alone, and the next letter overwrites.
  const std::vector<Case> cases = {
      {"Enter keeps yes", true, {'\r'}, true, 0},
      {"n gives no", true, {'n', '\r'}, false, 0},
      {"Y gives yes", false, {'Y', '\r'}, true, 0},
      {"Del then Enter counts by the letter held", true, {0, scan::kDel, '\r'}, true, 0},
      {"typed then erased counts by the typed letter", true, {'n', 8, '\r'}, false, 0},
      {"other letters beep, the next one overwrites", false, {'x', 'Y', '\r'}, true, 1},
      {"Down leaves as well", false, {0, scan::kDown}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeClock clock;
    LocalScreen screen;
    FakeKeyboard keys(clock);
    for (int code : c.codes) keys.PushKey(code);
    FieldEditor editor(screen, keys, clock);
    bool answer = c.start;
    KeyCode exit = 0;
    editor.EditYesNo(true, 2, 14, "Is this correct?  ", answer, exit);
    EXPECT_EQ(answer, c.want);
    EXPECT_EQ(screen.BellCount(), c.wantBells);
    EXPECT_EQ(keys.Queued(), 0u);
  }
}

// A question whose Yes goes ahead with a change: the keys a sysop backs out with never say Yes.
TEST(FieldEditorConfirmation, OnlyATypedYOrEnterOnAShownYIsYes) {
  struct Case {
    const char* name;
    bool start;
    std::vector<int> codes;  // 0 and a scan code for an extended key
    Confirmation want;
  };
  const Confirmation yes = Confirmation::Yes, no = Confirmation::No;
  const Confirmation cancelled = Confirmation::Cancelled;
  // A Y that was typed counts whichever way the field is left, except by Esc or Ctrl-C, while a Y
  // that was only shown needs Enter. So Down gives Yes after a typed Y and No past a shown one.
  // The first Right moves behind the letter and the second leaves the field, as Down does.
  const std::vector<Case> cases = {
      {"Enter on a shown Y", true, {'\r'}, yes},
      {"Enter on a shown N", false, {'\r'}, no},
      {"y typed, then Enter", false, {'y', '\r'}, yes},
      {"Y typed, then Down", false, {'Y', 0, scan::kDown}, yes},
      {"n typed on a shown Y", true, {'n', '\r'}, no},
      {"Esc on a shown Y", true, {27}, cancelled},
      {"Esc after a typed y", false, {'y', 27}, cancelled},
      {"Ctrl-C on a shown Y", true, {3}, cancelled},
      {"Ctrl-End (Ctrl-C) after a typed y", false, {'y', 0, scan::kCtrlEnd}, cancelled},
      {"Esc on a shown N", false, {27}, cancelled},
      {"Down past a shown Y", true, {0, scan::kDown}, no},
      {"Up past a shown Y", true, {0, scan::kUp}, no},
      {"PgDn past a shown Y", true, {0, scan::kPgDn}, no},
      {"F3 on a shown Y", true, {0, scan::kF3}, no},
      {"Ctrl-E on a shown Y", true, {5}, no},
      {"Right past a shown Y", true, {0, scan::kRight, 0, scan::kRight}, no},
      {"Del, then Enter on what the Y was", true, {0, scan::kDel, '\r'}, yes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeClock clock;
    LocalScreen screen;
    FakeKeyboard keys(clock);
    for (std::size_t i = 0; i < c.codes.size(); ++i) {
      // A 0 takes the next entry with it as its scan code, so no row of the table may end in 0.
      if (c.codes[i] == 0) {
        keys.PushExtended(c.codes[++i]);
      } else {
        keys.PushKey(c.codes[i]);
      }
    }
    FieldEditor editor(screen, keys, clock);
    bool answer = c.start;
    KeyCode exit = 0;
    EXPECT_EQ(editor.EditConfirmation(2, 14, "Is this correct?  ", answer, exit), c.want);
    // The flag is true for Yes alone. No and Cancelled both make it false, so a caller that must
    // tell them apart needs the returned value.
    EXPECT_EQ(answer, c.want == yes);
    EXPECT_EQ(keys.Queued(), 0u);
  }

  // A keyboard that has gone (every key Esc) never confirms.
  testing::FakeClock clock;
  LocalScreen screen;
  NoKeyboard none;
  FieldEditor editor(screen, none, clock);
  // Starts as yes, so the check below shows that the call really clears it.
  bool answer = true;
  KeyCode exit = 0;
  EXPECT_EQ(editor.EditConfirmation(2, 14, "Ok? ", answer, exit), cancelled);
  EXPECT_FALSE(answer);
}

TEST(FieldEditorKeys, PressedKeyNeverWaits) {
  testing::FakeClock clock;
  LocalScreen screen;
  FakeKeyboard keys(clock);
  FieldEditor editor(screen, keys, clock);
  volatile int hangup = 0;
  // The editor is given the address, so setting the variable to 1 later takes effect without
  // another call.
  editor.SetHangupFlag(&hangup);
  EXPECT_EQ(editor.PressedKey(), std::nullopt);
  keys.PushExtended(scan::kF3, 0);
  keys.PushKey(27, 0);
  keys.PushKey('a', 5000);  // not pressed yet
  EXPECT_EQ(editor.PressedKey(), std::optional<KeyCode>(203));
  EXPECT_EQ(editor.PressedKey(), std::optional<KeyCode>(keycode::kEsc));
  EXPECT_EQ(editor.PressedKey(), std::nullopt);
  // The clock has not moved, so none of the calls waited, not even those that found no key due.
  EXPECT_EQ(clock.Tick(), 0);
  EXPECT_FALSE(editor.KeyboardGone());
  hangup = 1;  // a stop signal reads as Esc at once
  EXPECT_EQ(editor.PressedKey(), std::optional<KeyCode>(keycode::kEsc));
  EXPECT_TRUE(editor.KeyboardGone());
  // The Esc came from the flag and not from the queue, where the a is still waiting.
  EXPECT_EQ(keys.Queued(), 1u);
}

TEST_F(FieldEditorTest, YesNoShowsTheAnswer) {
  bool answer = true;
  KeyCode exit = 0;
  // No key is queued yet: display mode has to return without asking for one.
  editor.EditYesNo(false, 2, 14, "Ok? ", answer, exit);
  EXPECT_EQ(Text(2, 14, 6), "Ok? Y ");
  answer = false;
  keys.PushText("\r");
  editor.EditYesNo(true, 2, 14, "Ok? ", answer, exit);
  EXPECT_EQ(Text(2, 14, 6), "Ok? N ");
  EXPECT_FALSE(answer);
}

TEST(FieldEditorKeys, ExtendedKeysBecomeScanCodePlus142) {
  struct Case {
    std::vector<int> codes;
    KeyCode want;
  };
  // Worked sums: 59 + 142 = 201 for F1 and 83 + 142 = 225 for Del. Ctrl-End gives 117 + 142 = 259,
  // which in 8 bits is 3, the code of Ctrl-C, and 114 + 142 = 256 becomes 0. The character with no
  // PC form turns into a question mark here, whereas EditField refuses it with a bell.
  const std::vector<Case> cases = {
      {{'a'}, 'a'},          {{0, scan::kF1}, 201},  {{0, scan::kF10}, 210},
      {{0, scan::kHome}, 213}, {{0, scan::kDel}, 225}, {{0, scan::kCtrlEnd}, 3},
      {{0, 114}, 0},         // the sum is kept to 8 bits
      {{kNoPcCharacter}, '?'},  // a character with no PC form, as a typed line takes it
  };
  for (const Case& c : cases) {
    testing::FakeClock clock;
    LocalScreen screen;
    FakeKeyboard keys(clock);
    for (int code : c.codes) keys.PushKey(code);
    FieldEditor editor(screen, keys, clock);
    EXPECT_EQ(editor.ReadKeyCode(), c.want);
    // One call has to take both codes of an extended key; a leftover scan code would be read as a
    // character next time.
    EXPECT_EQ(keys.Queued(), 0u);
  }
}

TEST(FieldEditorKeys, WaitsOnTheClockAndShowsTheScreenFirst) {
  testing::FakeClock clock;
  LocalScreen screen;
  int presents = 0;
  ScreenWatch watch([&](const LocalScreen&) { ++presents; });
  screen.AttachView(&watch);
  FakeKeyboard keys(clock);
  keys.PushKey('k', 90000);
  FieldEditor editor(screen, keys, clock);
  EXPECT_EQ(editor.ReadKeyCode(), 'k');
  EXPECT_EQ(clock.Tick(), 90000);
  // The screen is presented once before the wait, however long that lasts.
  EXPECT_EQ(presents, 1);
}

TEST(FieldEditorKeys, WithoutAKeyboardFieldsAreLeftWithEsc) {
  LocalScreen screen;
  NoKeyboard keyboard;
  testing::FakeClock clock;
  FieldEditor editor(screen, keyboard, clock);
  // The loss shows only when a key is asked for, so a new editor does not report it yet.
  EXPECT_FALSE(editor.KeyboardGone());
  std::string text = "AS IT IS";
  KeyCode exit = 0;
  editor.EditField(true, 1, 1, "", text, 20, exit);
  EXPECT_EQ(text, "AS IT IS");
  EXPECT_EQ(exit, keycode::kEsc);
  EXPECT_TRUE(editor.KeyboardGone());
  std::int16_t outOfBounds = 99;  // refused once, then given up instead of asked for ever
  // 99 is outside 1 to 12, so the Esc that stands for the missing keyboard rings the bell once and
  // hands the old number back, even though it is out of bounds itself.
  editor.EditNumber(true, 1, 2, "", outOfBounds, 3, 1, 12, exit);
  EXPECT_EQ(outOfBounds, 99);
  EXPECT_EQ(screen.BellCount(), 1);
}

TEST(FieldEditorKeys, HangupWhileWaitingLeavesWithEsc) {
  testing::FakeClock clock;
  LocalScreen screen;
  FakeKeyboard keys(clock);
  keys.PushText("late", 60000);
  volatile int hangup = 0;
  // Called during the clock's wait. The editor has to look at the flag again afterwards, or it
  // would go on waiting for keys due at tick 60000.
  clock.onWait = [&](std::int64_t) { hangup = 1; };  // the signal ends the wait early
  FieldEditor editor(screen, keys, clock);
  editor.SetHangupFlag(&hangup);
  std::string text = "KEPT";
  KeyCode exit = 0;
  editor.EditField(true, 1, 1, "", text, 10, exit);
  EXPECT_EQ(exit, keycode::kEsc);
  EXPECT_EQ(text, "KEPT");
  EXPECT_TRUE(editor.KeyboardGone());
  // All four letters of the late text are still queued, so the Esc did not use up a key.
  EXPECT_EQ(keys.Queued(), 4u);
}

TEST(FieldEditorText, StringOfCharAndShowLine) {
  EXPECT_EQ(StringOfChar('x', 3), "xxx");
  EXPECT_EQ(StringOfChar('x', 0), "");
  // The count is kept to 8 bits: 257 - 256 = 1.
  EXPECT_EQ(StringOfChar('x', 257), "x");
  LocalScreen screen;
  NoKeyboard keys;
  testing::FakeClock clock;
  FieldEditor editor(screen, keys, clock);
  // Starts in the middle of a row, to show that the line is written from the cursor on and that
  // the cursor then goes to column 1 of the next row.
  screen.GotoXY(5, 1);
  editor.ShowLine("Title");
  EXPECT_EQ(screen.RowText(1).substr(4, 5), "Title");
  EXPECT_EQ(screen.Column(), 1);
  EXPECT_EQ(screen.Row(), 2);
  editor.Beep();
  EXPECT_EQ(screen.BellCount(), 1);
}

}  // namespace
}  // namespace brimwold
