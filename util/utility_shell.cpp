/*
 * Runs the interactive utility from title screen to farewell: it loads or asks for the two
 * settings, then lets a bar menu open one of two pull-downs, whose items run the maintenance
 * operations. The settings go into the shared UtilityContext before the first menu appears, since
 * the operations take nothing but that context. Menu text and operations are tied together by
 * position alone. A run-time error anywhere in the run is thrown past all the loops to
 * RunVornutil, so the closing screen is seen only after a normal exit.
 */
#include "util/utility_shell.h"

#include <utility>

#include "platform/dos/text_file.h"

namespace brimwold {
namespace {

using namespace pc_colour;
using namespace util_colour;

constexpr std::uint8_t kDesk = ColourAttribute(kWhite, kLightGrey);
constexpr std::uint8_t kHighlight = ColourAttribute(kBlack, kLightGrey);
constexpr std::uint8_t kHotKey = ColourAttribute(kLightCyan, kBlue);
constexpr std::uint8_t kPullDownShadow = ColourAttribute(kDarkGrey, kBlack);

constexpr std::size_t kMaxAnswer = 255;
// The two widths are the lengths of the longest items: "List users (Screen )" has 20 characters,
// "Convert Question text file to Question file" 43. A longer item needs a larger width here.
constexpr std::size_t kUserItemWidth = 20;
constexpr std::size_t kQuestionItemWidth = 43;

constexpr std::string_view kHelpLine =
    "Use arrow keys to change selection - Return to select - ESC previous menu";

void FillItems(MenuDescription& menu, std::initializer_list<std::string_view> items,
               std::size_t width) {
  int i = 0;
  for (std::string_view item : items) {
    std::string text(item);
    // Shorter items are filled with blanks to the width, so "Delete Users" (12) gets 8 at width
    // 20. Longer ones are not cut, and width 0 leaves the text as it is.
    if (text.size() < width) text.append(width - text.size(), ' ');
    menu.Items[i++] = std::move(text);
  }
  menu.ItemCount = static_cast<std::int16_t>(i);
  // One flag an item, all on: six items give "111111".
  menu.EnabledFlags = std::string(i, '1');
}

}  // namespace

// The menus' key reader holds a reference to `utility`, which must therefore outlive the shell. It
// asks the editor directly, not through UtilityContext::ReadKey, so a key pressed in a menu leaves
// LastKey alone.
UtilityShell::UtilityShell(UtilityContext& utility, MaintenanceOperations operations)
    : utility_(utility),
      windows_(utility.Windows()),
      operations_(std::move(operations)),
      menus_(utility.Windows(), [&utility] { return utility.Editor().ReadKeyCode(); }) {
  FillMenus();
}

void UtilityShell::Run() {
  StartUp();
  TitleScreen();
  ReadConfiguration();
  MainScreen();
  MainLoop();
  ClosingScreen();
}

void UtilityShell::StartUp() {
  windows_.Start();
  windows_.TextBackground(kBlack);
  windows_.HideCursor();
  windows_.ClearWindow();
}

void UtilityShell::TitleScreen() {
  windows_.OpenWindow(5, 1, 10, 80, kYellowOnBlue, kYellowOnBlue, frame_style::kDouble,
                      kYellowOnBlue, false, true);
  windows_.CentreAt(7, 1, 80, "Pellmark", ColourAttribute(kLightGreen, kBlue));
  windows_.CentreAt(10, 1, 80, "Version 4.0", ColourAttribute(kLightCyan, kBlue));
  windows_.CentreAt(11, 1, 80, "Brimwold Utility", kWhiteOnBlue);
  windows_.CentreAt(12, 1, 80, "To be used with User file created by Vorn version 7.05 or greater",
                    ColourAttribute(kLightRed, kBlue));
  windows_.CentreAt(13, 1, 80, "Press any key to continue", kYellowOnBlue);
  utility_.ReadKey();
  windows_.CloseWindow();
}

void UtilityShell::ReadConfiguration() {
  windows_.TextBackground(kBlack);
  windows_.TextColour(kLightGreen);
  windows_.ClearWindow();
  windows_.ShowCursor();
  windows_.WriteLine();
  windows_.WriteLine();
  DosFile file;
  if (int error = file.Open(kUtilityConfigFile, OpenMode::Read); error != 0) {
    // Only a missing file means a first run: one that is there but will not open is never
    // written over.
    if (DosFile::Exists(kUtilityConfigFile)) utility_.RunTimeStop(error);
    FirstRunDialogue();
    // Answers cut short by a terminal that went away are used for this run but not stored.
    if (utility_.KeyboardGone()) return;
    // The file just written is opened again, so a first run takes its settings through the same
    // reading as later runs.
    utility_.CheckFile(file.Open(kUtilityConfigFile, OpenMode::Read));
  }
  UtilitySettings settings = ReadUtilitySettings(utility_, file);
  utility_.UtilPlayerFile = settings.PlayerFile;
  utility_.PcbUsersDir = settings.UsersDir;
}

void UtilityShell::FirstRunDialogue() {
  windows_.ClearWindow();
  windows_.WriteLine("Enter the name of your Vorn user file (default = VORN.USR)");
  std::string playerFile = ReadLine(kMaxAnswer);
  if (playerFile.empty()) playerFile = kDefaultPlayerFile;
  windows_.WriteLine();
  windows_.WriteLine("Enter the Entire path of your PCBoard users file (C:\\PCB\\MAIN)");
  std::string usersDir = ReadLine(kMaxAnswer);
  // The empty test must come first, as back() on an empty string is undefined. "C:\PCB\MAIN" gains
  // a closing backslash, and an empty answer becomes "\".
  if (usersDir.empty() || usersDir.back() != '\\') usersDir += '\\';
  utility_.UtilPlayerFile = playerFile;
  utility_.PcbUsersDir = usersDir;
  if (!utility_.KeyboardGone()) WriteConfiguration(playerFile, usersDir);
}

// Line input as the console gave it: typed characters (the PC set's upper half included)
// echoed, Backspace taking the last one back, Enter ending the line.
std::string UtilityShell::ReadLine(std::size_t maxLength) {
  std::string line;
  for (;;) {
    KeyPress press = utility_.Editor().ReadKeyPress();
    // Checked before the key is used: once the terminal has gone every key reads as Esc, so Enter
    // would never come and the loop would not end. What was typed so far is still returned.
    if (utility_.KeyboardGone()) break;
    if (press.extended) continue;  // the cursor and function keys type nothing here
    // A character the PC set has no form for is stored as "?", as the line-mode programs do.
    KeyCode key = press.noPcForm ? KeyCode{'?'} : press.code;
    if (key == keycode::kEnter) break;
    if (key == keycode::kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        // Steps back, blanks the character and steps back again. On an empty line Backspace does
        // nothing, so the prompt is not eaten.
        windows_.Write("\b \b");
      }
    } else if (key >= ' ') {
      // A full line only beeps; Backspace and Enter still work. Control characters below the blank
      // match no branch and are dropped.
      if (line.size() < maxLength) {
        line.push_back(static_cast<char>(key));
        windows_.Write(std::string(1, static_cast<char>(key)));
      } else {
        utility_.Editor().Beep();
      }
    }
  }
  windows_.WriteLine();
  return line;
}

// Written whole and then put in place, so a first run cut short leaves no half-written file.
void UtilityShell::WriteConfiguration(const std::string& playerFile, const std::string& usersDir) {
  FileRewrite file;
  utility_.CheckFile(file.Begin(kUtilityConfigFile));
  // Player file first, users folder second: ReadUtilitySettings tells the two lines apart only by
  // this order.
  std::string text = playerFile + "\r\n" + usersDir + "\r\n";
  // A failed or short write throws here, so Commit is not reached.
  utility_.CheckWrite(file.Write(text), text.size());
  utility_.CheckFile(file.Commit());
}

void UtilityShell::FillMenus() {
  // MainLoop tests these items by number: 1 opens the user pull-down, 2 the question one. Moving
  // an item means changing the tests there.
  FillItems(bar_, {"User Maintanence", "Question Maintanence", "Return to system [ ESC ]"}, 0);
  bar_.DefaultItem = 1;
  bar_.ItemSpacing = 3;
  bar_.BarRow = 1;
  bar_.HotKeys = true;
  // Item n of a pull-down runs entry n - 1 of its operations array, so the order of these texts
  // and of that array must change together.
  FillItems(user_,
            {"List users (Screen )", "Print user list", "Delete Users", "Delete User by Name",
             "Verify users file", "Edit User file"},
            kUserItemWidth);
  FillItems(question_,
            {"Verify Question file", "Merge New Question file",
             "Convert Question file to text file", "Convert Question text file to Question file",
             "Print Question file", "Edit Question file"},
            kQuestionItemWidth);
  for (MenuDescription* menu : {&user_, &question_}) {
    menu->DisabledColour = kGreyOnBlue;
    menu->HighlightWholeLine = true;
  }
  for (MenuDescription* menu : {&bar_, &user_, &question_}) {
    menu->CurrentItem = 0;
    menu->HighlightColour = kHighlight;
    menu->HotKeyColour = kHotKey;
  }
}

void UtilityShell::MainScreen() {
  windows_.ClearWindow();
  windows_.HideCursor();
  // The header window stays open under the whole menu session; MainLoop closes it on the way out.
  windows_.OpenWindow(1, 1, 3, 80, kYellowOnBlue, kGreyOnBlue, frame_style::kSingle, 0, false,
                      false);
  windows_.FrameTitle(2, kWhiteOnBlue, "[ Brimwold File Utility ]");
  windows_.DrawBox(4, 1, 19, 80, kDesk, kDesk, frame_style::kDouble, 0, false, false);
  windows_.DrawBox(23, 1, 3, 80, kYellowOnBlue, kGreyOnBlue, frame_style::kSingle, 0, false,
                   false);
  windows_.CentreAt(24, 1, 80, kHelpLine, kYellowOnBlue);
  FillMenus();
}

void UtilityShell::MainLoop() {
  for (;;) {
    // Cleared so that an item from the last round is not taken for a new choice. Anything but 1 or
    // 2 afterwards ends the loop, item 3 included.
    bar_.CurrentItem = 0;
    menus_.BarMenu(bar_);
    if (bar_.CurrentItem == 1) {
      PullDownLoop(PullDown::User);
    } else if (bar_.CurrentItem == 2) {
      PullDownLoop(PullDown::Question);
    } else {
      windows_.CloseWindow();  // the header
      return;
    }
  }
}

// Both pull-downs start on row 3, the bottom row of the header window, and their 8 rows are six
// items and two rows of frame. The question window's 45 columns are its item width of 43 and the
// two sides.
void UtilityShell::OpenPullDownWindow(PullDown menu) {
  if (menu == PullDown::User) {
    windows_.OpenWindow(3, 4, 8, 32, kYellowOnBlue, kGreyOnBlue, frame_style::kHanging,
                        kPullDownShadow, true, false);
  } else {
    windows_.OpenWindow(3, 23, 8, 45, kYellowOnBlue, kGreyOnBlue, frame_style::kHanging,
                        kPullDownShadow, true, false);
  }
}

void UtilityShell::PullDownLoop(PullDown menu) {
  MenuDescription& description = Menu(menu);
  windows_.HideCursor();
  OpenPullDownWindow(menu);
  for (;;) {
    // Only the question menu has its default put back before each pass; the user menu keeps what
    // its description holds.
    if (menu == PullDown::Question) description.DefaultItem = 0;
    menus_.PullDownMenu(description);
    // This range test also guards the array index in RunOperation, which does no check of its own.
    if (description.CurrentItem < 1 || description.CurrentItem > kPullDownItems) break;
    RunOperation(menu, description.CurrentItem);
  }
  windows_.CloseWindow();
}

void UtilityShell::RunOperation(PullDown menu, int item) {
  const Operation& operation =
      (menu == PullDown::User ? operations_.user : operations_.question)[item - 1];
  // An entry with no operation set does nothing, and the pull-down comes up again.
  if (!operation) return;
  operation(utility_);
  // Ends whatever the operation printed as its own job. An operation stopped by a run-time error
  // throws past this call.
  utility_.FinishPrintout();
}

void UtilityShell::ClosingScreen() {
  windows_.TextColour(kLightGrey);
  // MainScreen and the pull-downs hid the cursor, so it is shown again before the program ends.
  windows_.ShowCursor();
  windows_.ClearWindow();
  windows_.TextColour(kWhite);
  windows_.WriteLine("Thank you for Supporting \"Brimwold\"");
  windows_.TextColour(kLightRed);
  windows_.WriteLine("Brought to you by Pellmark");
  windows_.TextColour(kLightGrey);
  windows_.WriteLine();
}

// Gives nullopt when the user left through the menu, or the error that stopped the run.
std::optional<RunTimeError> RunVornutil(UtilityContext& utility,
                                        const MaintenanceOperations& operations) {
  UtilityShell shell(utility, operations);
  return RunStoppable([&shell] { shell.Run(); });
}

UtilitySettings ReadUtilitySettings(UtilityFiles& files, DosFile& file) {
  TextReader reader(file);
  UtilitySettings settings;
  settings.PlayerFile = reader.ReadLine();
  settings.UsersDir = reader.ReadLine();
  // Looked at once, after both lines: a read error stops the run with 100 before either setting is
  // handed back.
  if (reader.Error() != 0) files.RunTimeStop(kRunErrorReadPastEnd);
  return settings;
}

}  // namespace brimwold
