/*
 * Puts a prompt and a value on the screen and lets the keyboard change the value in place until a
 * leaving key ends the edit. The public edit calls draw the field first and then run the key loop
 * in EditValue, which changes the string and the screen together. Its keys come from ReadKeyPress,
 * which builds a key from one or two codes of NextKey, where the waiting is done. Once no key can
 * arrive, keyboardGone_ is set and stays set, and a made-up Esc ends the edit.
 */
#include "questions/field_editor.h"

#include <algorithm>
#include <optional>

#include "platform/base/text_utils.h"

namespace brimwold {
namespace {

// The largest length StringOfChar can fill: its count is taken modulo 256, so a field of 256 would
// get no fill at all.
constexpr int kMaxFieldLength = 255;
constexpr std::uint8_t kIntensity = 0x08;

CharacterSet MakeSet(std::string_view members) {
  CharacterSet set;
  // Where char is signed, a character from 128 up is negative; without the cast it would become a
  // huge index and set would throw.
  for (char c : members) set.set(static_cast<std::uint8_t>(c));
  return set;
}

// Left and Right are absent because EditValue turns them into Up and Down at the ends of the
// value. The function keys are tested as a range, so their codes must stay consecutive.
bool IsLeavingKey(KeyCode k) {
  using namespace keycode;
  switch (k) {
    case kCtrlC:
    case kCtrlE:
    case kEnter:
    case kEsc:
    case kUp:
    case kPgUp:
    case kDown:
    case kPgDn:
      return true;
    default:
      return k >= kF1 && k <= kF10;
  }
}

bool IsFunctionKey(KeyCode k) { return k >= keycode::kF1 && k <= keycode::kF10; }

// An optional minus sign and one or more digits, nothing else. The magnitude stops growing
// once it is past every 16-bit value, so a long run of digits still reads as out of range.
std::optional<long> ParseNumber(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  long magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // The test comes before the multiplication, so the result stays below 1000010 and fits a
    // 32-bit long. "99999999" stops at 999999, yet the loop still looks at the remaining
    // characters and refuses a later non-digit.
    if (magnitude <= 100000) magnitude = magnitude * 10 + (c - '0');
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace

const CharacterSet& TextCharacters() {
  static const CharacterSet set = [] {
    CharacterSet s;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end.
    for (int c = 32; c <= 255; ++c) s.set(c);
    return s;
  }();
  return set;
}

const CharacterSet& NumberCharacters() {
  static const CharacterSet set = MakeSet("-0123456789");
  return set;
}

const CharacterSet& YesNoCharacters() {
  static const CharacterSet set = MakeSet("NYny");
  return set;
}

std::string StringOfChar(char character, int count) {
  // A count of -1 would give 255 characters, so callers that subtract a value's size must first
  // make sure it fits the field.
  return std::string(static_cast<std::size_t>(count & 0xFF), character);
}

FieldEditor::FieldEditor(LocalScreen& screen, Keyboard& keyboard, Clock& clock)
    : screen_(screen), keyboard_(keyboard), clock_(clock) {}

void FieldEditor::SetWindowOrigin(int column, int row) {
  originColumn_ = column;
  originRow_ = row;
}

void FieldEditor::EditFieldSet(bool edit, int column, int row, std::string_view prompt,
                               std::string& value, int maxLength, KeyCode& exitKey,
                               const CharacterSet& allowed) {
  maxLength = std::clamp(maxLength, 1, kMaxFieldLength);
  if (!edit) {
    DrawField(false, column, row, prompt, std::string_view(value).substr(0, maxLength),
              maxLength);
    return;
  }
  // In edit mode the caller's string itself is cut, even if no character is typed afterwards; the
  // display branch above cuts only the view it draws.
  if (value.size() > static_cast<std::size_t>(maxLength)) value.resize(maxLength);
  DrawField(true, column, row, prompt, value, maxLength);
  exitKey = EditValue(column + static_cast<int>(prompt.size()), row, value, maxLength, allowed)
                .exitKey;
}

void FieldEditor::EditField(bool edit, int column, int row, std::string_view prompt,
                            std::string& value, int maxLength, KeyCode& exitKey) {
  EditFieldSet(edit, column, row, prompt, value, maxLength, exitKey, TextCharacters());
}

void FieldEditor::EditNumber(bool edit, int column, int row, std::string_view prompt,
                             std::int16_t& value, int maxLength, std::int16_t minimum,
                             std::int16_t maximum, KeyCode& exitKey) {
  std::string text = IntToText(value);
  for (;;) {
    EditFieldSet(edit, column, row, prompt, text, maxLength, exitKey, NumberCharacters());
    if (!edit) return;
    std::optional<long> number = ParseNumber(text);
    // The range is checked on the long, before narrowing: 70000 cast first would turn into 4464
    // and could pass. A lone "-" gives no number and is refused too.
    if (number && *number >= minimum && *number <= maximum) {
      value = static_cast<std::int16_t>(*number);
      return;
    }
    Beep();
    text = IntToText(value);
    // After a refusal, Enter, Ctrl-C and the arrows go round again with the old value shown.
    if (IsFunctionKey(exitKey) || exitKey == keycode::kEsc) return;
    // Without a keyboard the same refused text would come back for ever.
    if (keyboardGone_) return;
  }
}

void FieldEditor::EditYesNo(bool edit, int column, int row, std::string_view prompt,
                            bool& answer, KeyCode& exitKey) {
  if (!edit) {
    DrawField(false, column, row, prompt, answer ? "Y" : "N", 1);
    return;
  }
  // The letter counts whatever key left the field, Esc included; EditConfirmation is the stricter
  // form.
  exitKey = EditYesNoField(column, row, prompt, answer).exitKey;
}

Confirmation FieldEditor::EditConfirmation(int column, int row, std::string_view prompt,
                                           bool& answer, KeyCode& exitKey) {
  EditResult result = EditYesNoField(column, row, prompt, answer);
  exitKey = result.exitKey;
  if (exitKey == keycode::kEsc || exitKey == keycode::kCtrlC || keyboardGone_) {
    answer = false;
    return Confirmation::Cancelled;
  }
  // A "Y" only shown is taken by Enter alone: an arrow or a function key passes it by.
  answer = answer && (result.typed || exitKey == keycode::kEnter);
  return answer ? Confirmation::Yes : Confirmation::No;
}

FieldEditor::EditResult FieldEditor::EditYesNoField(int column, int row, std::string_view prompt,
                                                    bool& answer) {
  std::string text = answer ? "Y" : "N";
  DrawField(true, column, row, prompt, text, 1);
  EditResult result = EditValue(column + static_cast<int>(prompt.size()), row, text, 1,
                                YesNoCharacters());
  // A field emptied with Del falls back on the letter it held last: "Y", Del, Enter still answers
  // yes.
  char letter = text.empty() ? result.lastFirst : text.front();
  answer = letter == 'Y' || letter == 'y';
  return result;
}

void FieldEditor::DrawField(bool edit, int column, int row, std::string_view prompt,
                            std::string_view value, int maxLength) {
  char fill = static_cast<char>(edit ? kEditFill : kDisplayFill);
  // The extra blank clears the cell just past the field, where the cursor stands when the value is
  // full.
  std::string pad = StringOfChar(fill, maxLength - static_cast<int>(value.size())) + " ";
  LowVideo();
  GotoField(column, row);
  screen_.Write(prompt);
  HighVideo();
  screen_.Write(value);
  if (!edit) LowVideo();
  screen_.Write(pad);
  HighVideo();
}

// Throughout the loop p stays between 0 and value.size(), and the value stays within maxLength,
// which the substr, erase and insert calls rely on. The caller must have drawn the field and cut
// the value beforehand.
FieldEditor::EditResult FieldEditor::EditValue(int valueColumn, int row, std::string& value,
                                               int maxLength, const CharacterSet& allowed) {
  using namespace keycode;
  const std::size_t max = static_cast<std::size_t>(maxLength);
  const char fill = static_cast<char>(kEditFill);
  EditResult result;
  result.lastFirst = value.empty() ? 0 : value.front();
  std::size_t p = 0;  // characters left of the cursor
  bool firstKey = true;
  bool leaving = false;
  // A typed character that the field takes: the first one replaces a shown value; typing
  // overwrites, up to the field's length.
  auto type = [&](KeyCode k) {
    // With "ABC" shown, X as the first key leaves "X"; Right and then X gives "AXC", and End and
    // then X gives "ABCX".
    if (firstKey) {
      value.clear();
      screen_.Write(StringOfChar(fill, maxLength));
      GotoField(valueColumn, row);
    }
    if (p < max) {
      result.typed = true;
      ++p;
      if (value.size() < p) {
        value.push_back(static_cast<char>(k));
      } else {
        value[p - 1] = static_cast<char>(k);
      }
      screen_.Write(std::string(1, static_cast<char>(k)));
    } else {
      Beep();
    }
  };
  while (!leaving) {
    // Placing the cursor anew for each key lets the branches below write the rest of the value
    // without moving back afterwards.
    GotoField(valueColumn + static_cast<int>(p), row);
    KeyPress key = ReadKeyPress();
    KeyCode k = key.code;
    // This comes first because such a key carries no usable code.
    if (key.noPcForm) {
      Beep();
    } else if (!key.extended && k >= 0x80) {
      // A PC character from the upper half, never one of the keys below.
      if (allowed.test(k)) {
        type(k);
      } else {
        Beep();
      }
    } else if (k == kHome) {
      p = 0;
    } else if (k == kEnd) {
      p = value.size();
    } else if (k == kLeft) {
      // Left at the start leaves as Up, and Right at the end leaves as Down, so a caller sees just
      // the vertical keys. In an empty field either one leaves at once.
      if (p > 0) {
        --p;
      } else {
        result.exitKey = kUp;
        leaving = true;
      }
    } else if (k == kRight) {
      if (p < value.size()) {
        ++p;
      } else {
        result.exitKey = kDown;
        leaving = true;
      }
    } else if (k == kDel) {
      if (p < value.size()) {
        value.erase(p, 1);
        // The added fill covers the cell the shorter value gives up: Del on the B of "ABCD" writes
        // "CD" and one fill character.
        screen_.Write(value.substr(p, max) + fill);
      }
    } else if (k == kIns) {
      // A full field has no room: the blank would push the last character out.
      if (p < value.size() && value.size() >= max) {
        Beep();
      } else if (p < value.size()) {
        value.insert(p, 1, ' ');
        screen_.Write(value.substr(p, max));
      }
    } else if (k == kBackspace) {
      if (p > 0) {
        value.erase(p - 1, 1);
        // The cursor still stands at p, so the backspace steps onto the removed character's cell
        // before the rest is rewritten.
        screen_.Write("\b" + value.substr(p - 1, max) + fill);
        --p;
      } else {
        Beep();
      }
    } else if (IsLeavingKey(k)) {
      result.exitKey = k;
      // The test for extended below keeps a special key with no use here from being typed as the
      // character that shares its code.
      leaving = true;
    } else if (!key.extended && allowed.test(k)) {
      type(k);
    } else {
      Beep();
    }
    // Even a refused key ends the replacing of the shown value.
    firstKey = false;
    if (!value.empty()) result.lastFirst = value.front();
  }
  // Redraws the field in its resting look, with the display fill in place of the edit fill, and
  // leaves the screen at low intensity.
  GotoField(valueColumn, row);
  HighVideo();
  screen_.Write(value);
  LowVideo();
  screen_.Write(StringOfChar(kDisplayFill, maxLength - static_cast<int>(value.size())));
  return result;
}

KeyCode FieldEditor::ReadKeyCode() {
  KeyPress key = ReadKeyPress();
  return key.noPcForm ? KeyCode{'?'} : key.code;
}

KeyPress FieldEditor::ReadKeyPress() {
  KeyPress key;
  int code = NextKey();
  if (code < 0) {
    keyboardGone_ = true;
    key.code = keycode::kEsc;
    return key;
  }
  if (code == kNoPcCharacter) {
    key.noPcForm = true;
    return key;
  }
  // A zero announces an extended key whose scan code follows as a second code; the offset moves it
  // into the range of the key constants.
  if (code == 0) {
    int scan = NextKey();
    if (scan < 0) {
      keyboardGone_ = true;
      key.code = keycode::kEsc;
      return key;
    }
    key.extended = true;
    code = scan + kExtendedKeyOffset;
  }
  key.code = static_cast<KeyCode>(code & 0xFF);
  return key;
}

std::optional<KeyCode> FieldEditor::PressedKey() {
  // The flag is tested before the keyboard, so keys still waiting are passed over after a hang-up.
  if (hangup_ != nullptr && *hangup_ != 0) {
    keyboardGone_ = true;
    return keycode::kEsc;
  }
  if (!keyboard_.KeyWaiting()) return std::nullopt;
  return ReadKeyCode();
}

void FieldEditor::Beep() { screen_.Write("\a"); }

void FieldEditor::ShowLine(std::string_view text) {
  screen_.Write(text);
  screen_.Write("\r\n");
}

// The flag and the keyboard are looked at again after each wait, so a wake-up that brings no key
// simply leads to another wait. A null waiter means there is nothing to wait on, and waiting would
// not end.
int FieldEditor::NextKey() {
  for (;;) {
    if (hangup_ != nullptr && *hangup_ != 0) return -1;
    if (keyboard_.KeyWaiting()) break;
    Waitable* waiter = keyboard_.KeyWaiter();
    if (waiter == nullptr) return -1;
    screen_.Present();
    clock_.Wait(-1, std::span<Waitable* const>(&waiter, 1));
  }
  return keyboard_.ReadKey();
}

void FieldEditor::GotoField(int column, int row) {
  // Both positions count from 1, hence the subtraction: with the origin at column 5, field column
  // 2 is screen column 6.
  screen_.GotoXY(originColumn_ + column - 1, originRow_ + row - 1);
}

void FieldEditor::LowVideo() {
  // Only the intensity bit changes, so the caller's colours survive: 0x0A becomes 0x02, and
  // HighVideo turns it back.
  screen_.SetAttribute(static_cast<std::uint8_t>(screen_.Attribute() & ~kIntensity));
}

void FieldEditor::HighVideo() {
  screen_.SetAttribute(static_cast<std::uint8_t>(screen_.Attribute() | kIntensity));
}

}  // namespace brimwold
