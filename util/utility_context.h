// VORNUTIL's shared context: what every maintenance operation works with. An operation is a
// function `void Operation(UtilityContext& utility)` run from its pull-down item (see
// util/maintenance_operations.h for how it is added to a menu). Through the context it has:
//
// - Windows(): the text-window kit (OpenWindow, CloseWindow, WriteAt, WriteInWindow, CentreAt,
//   CentreInWindow, FillArea, HideCursor/ShowCursor, and the current window's text output:
//   Write, WriteLine, ClearWindow, GotoInWindow, TextColour). Colours are made with
//   ColourAttribute(foreground, background) and the pc_colour names.
// - Editor(): the field editor (EditField, EditNumber, EditYesNo); its positions count in the
//   current window's inside, which the kit keeps in step as windows open and close. Pass
//   `utility.LastKey` as the exit key so it receives the key that ended the edit.
// - ReadKey(): one key into LastKey, for every "wait for a key".
// - UtilPlayerFile, PcbUsersDir, LastKey, NonStopOffered, NonStop: the program-wide state.
// - PauseBox(), ErrorBox(message). Lines that may fill the window go through PagedLines
//   (util/paged_lines.h), which pauses before a line would fall under the pause box.
// - Editor().EditConfirmation for every yes/no question whose Yes changes something: Esc and
//   Ctrl-C cancel, and Esc in any field backs out of the operation's change.
// - UpperText (platform/base/text_utils.h): a-z to A-Z, cut to 60 characters.
// - PrinterReady() before a printout, PrintLine(text) for each line on the printer LPT1, and
//   PrintoutStopped() after each, so that Esc stops a long printout.
// - The run-time error stop of UtilityFiles (util/utility_files.h): CheckFile, ReadRecord,
//   WriteRecord, RunTimeStop. A failing file operation other than the opens an operation
//   expects to fail ends the program at once with "Runtime error N at 0000:0000." and status
//   N; the windows are not closed.
//
// Every operation closes exactly the windows it opened before it returns, so the pull-down is
// shown again unchanged. A loop that only a typed answer ends must also end when
// KeyboardGone() (the terminal has gone: every key then reads as Esc).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/clock.h"
#include "platform/base/text_utils.h"
#include "platform/console/key_codes.h"
#include "platform/console/keyboard.h"
#include "platform/console/local_screen.h"
#include "platform/dos/printer.h"
#include "platform/window_kit/text_windows.h"
#include "questions/field_editor.h"
#include "util/utility_files.h"

namespace brimwold {

// The colours of the utility's boxes and pull-downs, which many of its windows share.
namespace util_colour {
inline constexpr std::uint8_t kYellowOnBlue = ColourAttribute(pc_colour::kYellow, pc_colour::kBlue);
inline constexpr std::uint8_t kGreyOnBlue = ColourAttribute(pc_colour::kLightGrey, pc_colour::kBlue);
inline constexpr std::uint8_t kWhiteOnBlue = ColourAttribute(pc_colour::kWhite, pc_colour::kBlue);
}  // namespace util_colour

// What the utility runs on: the program's console and clock, or stand-ins in a test.
struct UtilityDevices {
  LocalScreen* screen = nullptr;
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  // Set by SIGTERM / SIGHUP: from then on no key is waited for (every key reads as Esc).
  const volatile int* hangup = nullptr;
};

class UtilityContext : public UtilityFiles {
 public:
  static constexpr int kPrinterNumber = 1;  // LPT1
  static constexpr int kPauseBoxTop = 23;   // the pause box takes rows 23-25

  explicit UtilityContext(const UtilityDevices& devices);
  UtilityContext(const UtilityContext&) = delete;
  UtilityContext& operator=(const UtilityContext&) = delete;

  TextWindows& Windows() { return windows_; }
  FieldEditor& Editor() { return editor_; }
  LocalScreen& Screen() { return screen_; }
  Clock& TheClock() { return clock_; }

  // --- program-wide state ------------------------------------------------------------
  std::string UtilPlayerFile;  // line 1 of VORNUTIL.cfg
  std::string PcbUsersDir;     // line 2, normally ending in a backslash
  KeyCode LastKey = 0;         // the key that ended the last key read or field edit
  bool NonStopOffered = false;
  bool NonStop = false;
  // From here on every pause box waits again, until "N" is pressed at one.
  void ClearNonStop() { NonStopOffered = NonStop = false; }

  // Waits for one key (the screen is drawn first) and keeps it in LastKey.
  KeyCode ReadKey();
  bool KeyboardGone() const { return editor_.KeyboardGone(); }

  // The pause box over the help line (rows 23-25): returns at once when NonStop is set;
  // otherwise waits for a key, and "n" or "N" sets NonStop. With NonStopOffered it offers
  // "[N]on-stop".
  void PauseBox();
  // Clears the current window and shows the message in a box in the middle of the screen until
  // a key is pressed. The box is 40 columns wide, wider when the message needs it. A "\n"
  // begins a new line of the box, and a line too long for the screen is broken at a blank.
  void ErrorBox(std::string_view message, std::uint8_t shadowColour = util_colour::kWhiteOnBlue);

  // One line on LPT1, ended by CR LF ("\f" for a form-feed line). The screen is drawn before
  // each line, so the sysop sees the window while a slow printer takes it. A printer that cannot
  // be opened or written stops the program (the DOS error of the open, else 101).
  void PrintLine(std::string_view text);
  // Ends the printout: to the spooler it goes as one job. The shell calls it after every
  // operation; an operation need not.
  void FinishPrintout();
  // Before a printout: true when there is a printer to print on; otherwise the sysop is told
  // how to set one up, in an ErrorBox.
  bool PrinterReady();
  // Whether the sysop has asked the printout under way to stop: Esc pressed since the last look
  // (any other key is dropped), or a signal telling the program to end. Never waits.
  bool PrintoutStopped();

 private:
  LocalScreen& screen_;
  Clock& clock_;
  const volatile int* hangup_;
  FieldEditor editor_;
  TextWindows windows_;
  std::unique_ptr<Printout> printout_;  // from the first line printed to FinishPrintout
};

}  // namespace brimwold
