// The screen-form fields of the sysop programs: a prompt and a value at a place on the local
// screen, edited with the cursor keys until a key that leaves the field, which is handed back.
// Shared by VORNQUES and VORNUTIL.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/clock.h"
#include "platform/console/key_codes.h"
#include "platform/console/keyboard.h"
#include "platform/console/local_screen.h"

namespace brimwold {

inline constexpr std::uint8_t kEditFill = 176;     // light shade
inline constexpr std::uint8_t kDisplayFill = '_';

// One key as the editor reads it. Typed PC characters from 128 up share their one-byte codes
// with extended keys ("╔" and F1 are both 201); only `extended` tells them apart.
struct KeyPress {
  KeyCode code = 0;
  bool extended = false;
  bool noPcForm = false;  // a character typed that the PC character set has no form for
};

// How a yes/no question that guards a change was left. Cancelled: with Esc or Ctrl-C, or
// because the keyboard has gone.
enum class Confirmation { Yes, No, Cancelled };

using CharacterSet = std::bitset<256>;
const CharacterSet& TextCharacters();    // 32-255: the PC characters, accented letters included
const CharacterSet& NumberCharacters();  // "-", "0"-"9"
const CharacterSet& YesNoCharacters();   // "N", "Y", "n", "y"

// Count copies of the character; the count is taken modulo 256.
std::string StringOfChar(char character, int count);

// The editor draws on the caller's screen in the caller's colour, switching only the intensity
// bit: the prompt at low, the value at high intensity.
class FieldEditor {
 public:
  FieldEditor(LocalScreen& screen, Keyboard& keyboard, Clock& clock);
  Clock& TheClock() { return clock_; }

  // Field positions count from the top left corner of this window (1, 1 by default), as a
  // framed window's inside does.
  void SetWindowOrigin(int column, int row);
  // A flag the program's hang-up signals set (the terminal closed, the sysop's session ended):
  // once it is set no key is waited for any more, as if the keyboard had gone.
  void SetHangupFlag(const volatile int* hangup) { hangup_ = hangup; }

  // With `edit` false the field is only drawn; value and exit key stay as they are. In edit mode
  // the value is edited until a leaving key, which is stored in `exitKey`.
  void EditFieldSet(bool edit, int column, int row, std::string_view prompt, std::string& value,
                    int maxLength, KeyCode& exitKey, const CharacterSet& allowed);
  void EditField(bool edit, int column, int row, std::string_view prompt, std::string& value,
                 int maxLength, KeyCode& exitKey);
  // Leaves only with a number from minimum to maximum, or with F1-F10 or Esc keeping the old
  // value (Esc abandons what was typed).
  void EditNumber(bool edit, int column, int row, std::string_view prompt, std::int16_t& value,
                  int maxLength, std::int16_t minimum, std::int16_t maximum, KeyCode& exitKey);
  void EditYesNo(bool edit, int column, int row, std::string_view prompt, bool& answer,
                 KeyCode& exitKey);
  // A yes/no question whose Yes goes ahead with a change, edited as EditYesNo. The keys a sysop
  // backs out with never say Yes: Esc and Ctrl-C cancel, and Yes takes a typed "y" or "Y", or
  // Enter on a "Y" shown; leaving a shown "Y" any other way is No. `answer` becomes true only
  // for Yes.
  Confirmation EditConfirmation(int column, int row, std::string_view prompt, bool& answer,
                                KeyCode& exitKey);

  // Waits for one key. A keyboard that can never give one (no local console, or its terminal
  // has gone) reads as Esc, so that a form is left instead of waited on for ever. A character
  // with no PC form reads as "?", as a typed line takes it.
  KeyCode ReadKeyCode();
  // The same key, with what ReadKeyCode folds away: whether it was an extended key, and a
  // character with no PC form (which a field refuses with the bell).
  KeyPress ReadKeyPress();
  // The next key the sysop has already pressed, without waiting for one; nullopt when there is
  // none. Esc once the hang-up flag is set, as ReadKeyCode gives then.
  std::optional<KeyCode> PressedKey();
  // An Esc has been made up because no key could arrive any more (or the hang-up flag is set).
  bool KeyboardGone() const { return keyboardGone_; }
  void Beep();
  void ShowLine(std::string_view text);  // the text and a line end at the cursor

 private:
  // What one edit left behind besides the value: the key, the first character the value held
  // last (a one-letter field emptied by Del still counts by it), and whether a character was
  // typed into it.
  struct EditResult {
    KeyCode exitKey = 0;
    char lastFirst = 0;
    bool typed = false;
  };

  // The yes/no field edited from `answer`; the answer is the letter it was left with.
  EditResult EditYesNoField(int column, int row, std::string_view prompt, bool& answer);

  void DrawField(bool edit, int column, int row, std::string_view prompt, std::string_view value,
                 int maxLength);
  EditResult EditValue(int column, int row, std::string& value, int maxLength,
                       const CharacterSet& allowed);
  int NextKey();  // -1 when no key can ever arrive
  void GotoField(int column, int row);
  void LowVideo();
  void HighVideo();

  LocalScreen& screen_;
  Keyboard& keyboard_;
  Clock& clock_;
  int originColumn_ = 1;
  int originRow_ = 1;
  bool keyboardGone_ = false;
  const volatile int* hangup_ = nullptr;
};

}  // namespace brimwold
