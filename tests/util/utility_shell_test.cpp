/*
 * Drives the utility with scripted keys and compares the screens recorded at its waits, the files
 * it leaves, its printed lines and its run-time error stops with what is expected. Some tests call
 * the shell's steps one by one, with StartUp first; others run the whole program through
 * RunVornutil, from the title to the closing screen. Keys are queued before the call that reads
 * them, because a wait on an empty queue ends the test with an exception. Most checks look at a
 * recorded screen and not at the live one, which may have changed since the wait.
 */
#include "util/utility_shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>


#include "tests/util/utility_rig.h"

namespace brimwold {
namespace {

using namespace pc_colour;
using testing::UtilityRig;
namespace scan = testing::scan;

constexpr std::uint8_t kYellowOnBlue = ColourAttribute(kYellow, kBlue);
constexpr std::uint8_t kGreyOnBlue = ColourAttribute(kLightGrey, kBlue);
constexpr std::uint8_t kWhiteOnBlue = ColourAttribute(kWhite, kBlue);
constexpr std::uint8_t kHighlight = ColourAttribute(kBlack, kLightGrey);

std::string At(const LocalScreen& screen, int column, int row, int count) {
  // Columns count from 1 and the string from 0, so column 24 starts at index 23.
  return screen.RowText(row).substr(column - 1, count);
}

std::string Trimmed(const LocalScreen& screen, int row) {
  std::string text = screen.RowText(row);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// What a screen shown at a wait is: the title, the bar, or one of the pull-downs.
std::string WhatIsShown(const LocalScreen& screen) {
  // The order matters: the header window with the bar stays open under a pull-down, so a test for
  // the bar's text ahead of the pull-downs would report "bar" for them too.
  if (screen.RowText(7).find("Pellmark") != std::string::npos) return "title";
  if (screen.RowText(4).find("List users (Screen )") != std::string::npos) return "user";
  if (screen.RowText(4).find("Verify Question file") != std::string::npos) return "question";
  if (screen.RowText(2).find("User Maintanence") != std::string::npos) return "bar";
  return "other";
}

std::vector<std::string> Flow(const UtilityRig& rig) {
  std::vector<std::string> flow;
  for (const LocalScreen& shown : rig.Shown()) {
    std::string what = WhatIsShown(shown);
    // Neighbouring waits on the same screen count once, so moving through the items of a pull-down
    // adds nothing to the flow. A pull-down that closes and opens again with no other screen
    // waited on in between also appears once.
    if (flow.empty() || flow.back() != what) flow.push_back(what);
  }
  return flow;
}

void ExpectClosingScreen(const LocalScreen& screen) {
  EXPECT_EQ(Trimmed(screen, 1), "Thank you for Supporting \"Brimwold\"");
  EXPECT_EQ(screen.Cell(1, 1).attribute, ColourAttribute(kWhite, kBlack));
  EXPECT_EQ(Trimmed(screen, 2), "Brought to you by Pellmark");
  EXPECT_EQ(screen.Cell(1, 2).attribute, ColourAttribute(kLightRed, kBlack));
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(Trimmed(screen, row), "") << row;
  EXPECT_EQ(screen.Row(), 4);
  EXPECT_EQ(screen.Attribute(), ColourAttribute(kLightGrey, kBlack));
  EXPECT_TRUE(screen.CursorVisible());
}

TEST(UtilityShell, TitleScreenShowsItsFiveLinesUntilAKey) {
  UtilityRig rig;
  rig.keys.Type("x");
  rig.shell.StartUp();
  rig.shell.TitleScreen();

  // An assertion and not an expectation, since front() on an empty list would be undefined.
  ASSERT_EQ(rig.Shown().size(), 1u);
  const LocalScreen& title = rig.Shown().front();
  EXPECT_GT(rig.clock.WaitedMs(), 0);  // the window exploded open
  EXPECT_FALSE(title.CursorVisible());
  struct Line {
    int row;
    std::string text;
    int foreground;
  };
  const Line lines[] = {
      {7, "Pellmark", kLightGreen},
      {10, "Version 4.0", kLightCyan},
      {11, "Brimwold Utility", kWhite},
      {12, "To be used with User file created by Vorn version 7.05 or greater", kLightRed},
      {13, "Press any key to continue", kYellow},
  };
  for (const Line& line : lines) {
    // Each line is centred on column 40 with the half length rounded down: "Pellmark" has 8
    // characters and starts at 36, "Version 4.0" has 11 and starts at 35.
    int column = 40 - static_cast<int>(line.text.size()) / 2;
    EXPECT_EQ(At(title, column, line.row, line.text.size()), line.text);
    EXPECT_EQ(title.Cell(column, line.row).attribute, ColourAttribute(line.foreground, kBlue));
    EXPECT_EQ(Trimmed(title, line.row).size(), 80u);  // the frame's right side
  }
  // The inside of the frame is columns 2 to 79, which makes 78 blanks on a row without text.
  for (int row : {6, 8, 9}) EXPECT_EQ(At(title, 2, row, 78), std::string(78, ' '));
  EXPECT_EQ(title.Cell(1, 5), (ScreenCell{201, kYellowOnBlue}));
  EXPECT_EQ(title.Cell(80, 14), (ScreenCell{188, kYellowOnBlue}));
  // Rows 4 and 15 lie just outside the frame, whose corners are on rows 5 and 14.
  EXPECT_EQ(Trimmed(title, 4), "");
  EXPECT_EQ(Trimmed(title, 15), "");

  // Closed again: the black screen beneath.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Trimmed(rig.screen, row), "") << row;
  EXPECT_EQ(rig.AttributeAt(40, 7), ColourAttribute(kLightGrey, kBlack));
  EXPECT_EQ(rig.utility.LastKey, 'x');
}

// Each case answers the two questions in order and expects one line in the file for each answer.
// An empty answer takes the default, and the path gets a backslash at its end only when it has
// none. In the last case the two backspaces rub out "ab", so the player file counts as not
// answered and becomes VORN.USR.
TEST(UtilityShell, FirstRunAsksForBothSettingsAndWritesTheFile) {
  struct Case {
    const char* name;
    std::string playerAnswer;
    std::string pathAnswer;
    std::string wantFile;
  };
  const Case cases[] = {
      {"two empty answers", "\r", "\r", "VORN.USR\r\n\\\r\n"},
      {"a path without its backslash", "PLAYERS.DAT\r", "C:\\PCB\\MAIN\r",
       "PLAYERS.DAT\r\nC:\\PCB\\MAIN\\\r\n"},
      {"a path with its backslash", "ab\b\b\r", "/srv/pcb\\\r", "VORN.USR\r\n/srv/pcb\\\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UtilityRig rig;
      rig.keys.Type(c.playerAnswer).Type(c.pathAnswer);
    rig.shell.StartUp();
    EXPECT_FALSE(RunStoppable([&] { rig.shell.ReadConfiguration(); }));
    EXPECT_EQ(rig.dir.Read("VORNUTIL.cfg"), c.wantFile);
    std::size_t cut = c.wantFile.find("\r\n");
    EXPECT_EQ(rig.utility.UtilPlayerFile, c.wantFile.substr(0, cut));
    // The path is what lies between the first line end and the last. For the first case the file
    // has 13 bytes and cut is 8, so the path starts at 10 and is 13 - 8 - 4 = 1 character long:
    // the 4 stands for the two line ends of two bytes each.
    EXPECT_EQ(rig.utility.PcbUsersDir, c.wantFile.substr(cut + 2, c.wantFile.size() - cut - 4));
  }

  // Typed text is the PC set's, as the keyboard gives it: the upper half kept, a character with
  // no PC form as "?", and the cursor and function keys typing nothing.
  {
    UtilityRig rig;
    rig.keys.Type("caf\x82").RawCode(kNoPcCharacter).Extended(scan::kF1).Extended(scan::kLeft);
    rig.keys.Type("\r\r");
    rig.shell.StartUp();
    EXPECT_FALSE(RunStoppable([&] { rig.shell.ReadConfiguration(); }));
    EXPECT_EQ(rig.dir.Read("VORNUTIL.cfg"), "caf\x82?\r\n\\\r\n");
  }

  // The dialogue as the sysop sees it: the answers echoed under the prompts.
  UtilityRig rig;
  rig.keys.Type("mine.usr\r").Type("C:\\PCB");
  rig.keys.Type("\r");
  rig.shell.StartUp();
  rig.shell.ReadConfiguration();
  // This is the screen at the wait for the final Enter, so the path still has no backslash added.
  // The cursor stands right after its six characters, on column 7.
  const LocalScreen& asked = rig.LastShown();
  EXPECT_EQ(Trimmed(asked, 1), "Enter the name of your Vorn user file (default = VORN.USR)");
  EXPECT_EQ(Trimmed(asked, 2), "mine.usr");
  EXPECT_EQ(Trimmed(asked, 3), "");
  EXPECT_EQ(Trimmed(asked, 4), "Enter the Entire path of your PCBoard users file (C:\\PCB\\MAIN)");
  EXPECT_EQ(Trimmed(asked, 5), "C:\\PCB");
  EXPECT_EQ(asked.Cell(1, 2).attribute, ColourAttribute(kLightGreen, kBlack));
  EXPECT_TRUE(asked.CursorVisible());
  EXPECT_EQ(asked.Column(), 7);
  EXPECT_EQ(asked.Row(), 5);
}

// A file that is there is taken as it is, even when it lacks lines: an absent line gives an empty
// setting, not the default that an empty answer would give. No keys are queued, so asking a
// question would fail the test.
TEST(UtilityShell, AnExistingFileIsUsedUnchanged) {
  struct Case {
    std::string file;
    std::string wantPlayerFile;
    std::string wantUsersDir;
  };
  const Case cases[] = {
      {"mine.usr\r\n/srv/pcb\r\n", "mine.usr", "/srv/pcb"},  // no backslash added
      {"only.usr\r\n", "only.usr", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    UtilityRig rig;
    rig.dir.Write("vornutil.CFG", c.file);  // found whatever its letter case
    rig.shell.StartUp();
    EXPECT_FALSE(RunStoppable([&] { rig.shell.ReadConfiguration(); }));  // no key asked for
    EXPECT_EQ(rig.utility.UtilPlayerFile, c.wantPlayerFile);
    EXPECT_EQ(rig.utility.PcbUsersDir, c.wantUsersDir);
    EXPECT_EQ(rig.dir.Read("vornutil.CFG"), c.file);
    // No second file may appear under the spelling the utility uses when it creates one.
    EXPECT_FALSE(rig.dir.Exists("VORNUTIL.cfg"));
  }
}

TEST(UtilityShell, AConfigurationThatCannotBeWrittenIsARunTimeError) {
  UtilityRig rig;
  // A folder under the file's name lets the questions be asked but makes creating the file fail.
  // The two Enters answer them, so the run gets as far as the write.
  ASSERT_EQ(::mkdir((rig.dir / "VORNUTIL.cfg").c_str(), 0755), 0);  // a folder of that name
  rig.keys.Type("\r\r");
  rig.shell.StartUp();
  std::optional<RunTimeError> stop = RunStoppable([&] { rig.shell.ReadConfiguration(); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->number, kDosAccessDenied);
}

TEST(UtilityShell, AConfigurationThatCannotBeReadIsARunTimeErrorAndNeverAskedForAnew) {
  // The permission bits do not hold root back, so the read below would succeed and there would be
  // no error to see.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads anything";
  UtilityRig rig;
  // The mode is taken away once the contents are written and given back before the final read,
  // which would otherwise be refused as well. With no keys queued, a fall back to the first-run
  // questions would end in an exception instead of the expected stop.
  rig.dir.Write("VORNUTIL.cfg", "mine.usr\r\n\\\r\n");
  ::chmod((rig.dir / "VORNUTIL.cfg").c_str(), 0);
  rig.shell.StartUp();
  std::optional<RunTimeError> stop = RunStoppable([&] { rig.shell.ReadConfiguration(); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->number, kDosAccessDenied);
  ::chmod((rig.dir / "VORNUTIL.cfg").c_str(), 0644);
  EXPECT_EQ(rig.dir.Read("VORNUTIL.cfg"), "mine.usr\r\n\\\r\n");  // never asked for anew
}

TEST(UtilityShell, MainScreenWithTheBarTheDeskAndTheHelpLine) {
  UtilityRig rig;
  rig.keys.Type("\x1b");
  rig.shell.StartUp();
  rig.shell.MainScreen();
  rig.shell.MainLoop();

  // The only wait is the one on the bar, so this is the full main screen as it stood before Esc
  // closed its header.
  const LocalScreen& main = rig.LastShown();
  EXPECT_FALSE(main.CursorVisible());
  EXPECT_EQ(At(main, 29, 1, 25), "[ Brimwold File Utility ]");
  EXPECT_EQ(main.Cell(29, 1).attribute, kWhiteOnBlue);
  EXPECT_EQ(main.Cell(1, 1), (ScreenCell{218, kGreyOnBlue}));
  EXPECT_EQ(main.Cell(80, 3), (ScreenCell{217, kGreyOnBlue}));
  EXPECT_EQ(At(main, 4, 2, 16), "User Maintanence");
  EXPECT_EQ(At(main, 23, 2, 20), "Question Maintanence");
  EXPECT_EQ(At(main, 46, 2, 24), "Return to system [ ESC ]");
  EXPECT_EQ(main.Cell(4, 2).attribute, kHighlight);
  // The first letter of a choice that is not selected has its own colour: the Q on column 23 is
  // light cyan, while the rest of the text from column 24 is yellow. The selected choice is
  // highlighted from its first letter on.
  EXPECT_EQ(main.Cell(23, 2).attribute, ColourAttribute(kLightCyan, kBlue));
  EXPECT_EQ(main.Cell(24, 2).attribute, kYellowOnBlue);
  EXPECT_EQ(main.Cell(1, 4), (ScreenCell{201, ColourAttribute(kWhite, kLightGrey)}));
  EXPECT_EQ(main.Cell(40, 12), (ScreenCell{' ', ColourAttribute(kWhite, kLightGrey)}));
  EXPECT_EQ(main.Cell(80, 22), (ScreenCell{188, ColourAttribute(kWhite, kLightGrey)}));
  EXPECT_EQ(main.Cell(1, 23), (ScreenCell{218, kGreyOnBlue}));
  const std::string help =
      "Use arrow keys to change selection - Return to select - ESC previous menu";
  EXPECT_EQ(At(main, 4, 24, help.size()), help);
  EXPECT_EQ(main.Cell(4, 24).attribute, kYellowOnBlue);

  EXPECT_EQ(rig.utility.Windows().OpenCount(), 0);  // Esc closed the header window
}

// Each case is a complete run, and its keys must be exactly enough to end it: one too few ends in
// an exception from the clock, one too many is left in the queue. From a pull-down it takes two
// Esc keys to leave, one to close it and one on the bar, while Left from either pull-down ends the
// run without another key. The case that opens the question pull-down again lists it once, because
// Flow merges equal neighbours.
TEST(UtilityShell, KeysOnTheBarAndInThePullDowns) {
  struct Case {
    const char* name;
    std::function<void(testing::WaitedKeys&)> keys;
    std::vector<std::string> flow;  // what each wait showed
  };
  const std::vector<Case> cases = {
      {"Esc on the bar", [](auto& k) { k.Type("\x1b"); }, {"title", "bar"}},
      {"\"r\" returns to the system", [](auto& k) { k.Type("r"); }, {"title", "bar"}},
      {"Return to system chosen with End",
       [](auto& k) { k.Extended(scan::kEnd).Type("\r"); }, {"title", "bar"}},
      {"\"q\" opens the question pull-down", [](auto& k) { k.Type("q\x1b\x1b"); },
       {"title", "bar", "question", "bar"}},
      {"Down opens the user pull-down", [](auto& k) { k.Extended(scan::kDown).Type("\x1b\x1b"); },
       {"title", "bar", "user", "bar"}},
      {"Right in the user pull-down opens the question pull-down",
       [](auto& k) { k.Type("\r").Extended(scan::kRight).Type("\x1b\x1b"); },
       {"title", "bar", "user", "question", "bar"}},
      {"Right in the question pull-down opens it again",
       [](auto& k) { k.Type("q").Extended(scan::kRight).Type("\x1b\x1b"); },
       {"title", "bar", "question", "bar"}},
      {"Left in the user pull-down ends the utility",
       [](auto& k) { k.Type("u").Extended(scan::kLeft); }, {"title", "bar", "user"}},
      {"Left in the question pull-down ends the utility",
       [](auto& k) { k.Type("q").Extended(scan::kLeft); }, {"title", "bar", "question"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UtilityRig rig;
    // With a configuration present the first-run questions are skipped, so the waits are those of
    // the title and the menus alone.
    rig.dir.Write("VORNUTIL.cfg", "VORN.USR\r\n\\\r\n");
      rig.keys.Type(" ");  // the title's key
    c.keys(rig.keys);
    EXPECT_FALSE(RunVornutil(rig.utility, MaintenanceOperations{}));
    EXPECT_EQ(Flow(rig), c.flow);
    EXPECT_EQ(rig.keys.Queued(), 0u);
    ExpectClosingScreen(rig.screen);
  }
}

// The highlighted item of the pull-down shown, 0 for none.
int HighlightedItem(const LocalScreen& screen) {
  // One column inside the highlight of each pull-down is enough to tell the item. Item n is on row
  // 3 + n, so item 3 is looked for on row 6.
  int column = WhatIsShown(screen) == "user" ? 5 : 24;
  for (int item = 1; item <= 6; ++item)
    if (screen.Cell(column, 3 + item).attribute == kHighlight) return item;
  return 0;
}

// Every key here answers one wait, and the eleven keys give the eleven entries of the list. Right
// from user item 3 leads to question item 1; Down and Right then show question items 2 and 1.
// After Esc, Enter on the bar opens the user pull-down although the question one was open last,
// and it comes back on item 3.
TEST(UtilityShell, WhereThePullDownsStartAgain) {
  UtilityRig rig;
  rig.dir.Write("VORNUTIL.cfg", "VORN.USR\r\n\\\r\n");
  rig.keys.Type(" \r").Extended(scan::kDown).Extended(scan::kDown).Extended(scan::kRight);
  rig.keys.Extended(scan::kDown).Extended(scan::kRight);
  rig.keys.Type("\x1b\r\x1b\x1b");
  EXPECT_FALSE(RunVornutil(rig.utility, MaintenanceOperations{}));
  std::vector<std::string> seen;
  for (const LocalScreen& shown : rig.Shown()) {
    std::string what = WhatIsShown(shown);
    if (what == "user" || what == "question") what += " " + std::to_string(HighlightedItem(shown));
    seen.push_back(what);
  }
  // The user pull-down opens again on the item it was left from; the question pull-down always
  // on its first item.
  EXPECT_EQ(seen, (std::vector<std::string>{"title", "bar", "user 1", "user 2", "user 3",
                                            "question 1", "question 2", "question 1", "bar",
                                            "user 3", "bar"}));
}

TEST(UtilityShell, APullDownShowsAgainAfterItsOperationWithTheItemHighlighted) {
  UtilityRig rig;
  rig.dir.Write("VORNUTIL.cfg", "VORN.USR\r\n\\\r\n");
  int ran = 0;
  // Starts at a depth no run can give, so an operation that never ran cannot pass the check on the
  // open windows.
  int depthInside = -1;
  MaintenanceOperations operations;
  // The array counts from 0, so index 2 is the third item of the pull-down.
  operations.user[2] = [&](UtilityContext& utility) {
    ++ran;
    depthInside = utility.Windows().OpenCount();
    // This window covers all 25 rows and 80 columns, so the pull-down can look the same afterwards
    // only if it is put back once the operation ends.
    utility.Windows().OpenWindow(1, 1, 25, 80, kWhiteOnBlue, kWhiteOnBlue, frame_style::kNone, 0,
                                 false, false);
    utility.Windows().WriteLine("Deleting...");
    utility.PauseBox();
    utility.Windows().CloseWindow();
  };
  rig.keys.Type(" \r").Extended(scan::kDown).Extended(scan::kDown);
  rig.keys.Type("\r");  // item 3, "Delete Users"
  rig.keys.Type("k");   // its pause box
  rig.keys.Extended(scan::kDown);
  rig.keys.Type("\r");  // item 4 has no operation yet: the pull-down stays
  rig.keys.Type("\x1b\x1b");
  EXPECT_FALSE(RunVornutil(rig.utility, operations));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(depthInside, 2);  // the header and the pull-down

  // The waits: title, bar, pull-down on items 1, 2, 3, the operation's pause, the pull-down on
  // item 3 again, on item 4, on item 4 again after Enter, the bar.
  const std::vector<LocalScreen>& shown = rig.Shown();
  // The waits on the pull-down are numbers 2, 3, 4, 6, 7 and 8, counted from 0, with the pause box
  // at 5 between them. Entries 2 and 3 of this list are therefore item 3 just before and just
  // after the operation, and entries 4 and 5 are item 4 before and after an Enter that runs
  // nothing.
  std::vector<std::size_t> pullDowns;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (WhatIsShown(shown[i]) == "user") pullDowns.push_back(i);
  ASSERT_EQ(pullDowns.size(), 6u);
  const LocalScreen& before = shown[pullDowns[2]];
  const LocalScreen& after = shown[pullDowns[3]];
  EXPECT_EQ(UtilityRig::ScreenText(after), UtilityRig::ScreenText(before));
  // The text comparison above ignores colours, so the cells of the highlight are compared as well,
  // over its whole width of 30 columns on row 6.
  for (int column = 5; column <= 34; ++column) {
    ASSERT_EQ(after.Cell(column, 6), before.Cell(column, 6));
    EXPECT_EQ(after.Cell(column, 6).attribute, kHighlight) << column;  // "Delete Users"
  }
  EXPECT_EQ(At(after, 10, 6, 20), "Delete Users        ");
  EXPECT_EQ(UtilityRig::ScreenText(shown[pullDowns[5]]),
            UtilityRig::ScreenText(shown[pullDowns[4]]));
  EXPECT_EQ(shown[pullDowns[5]].Cell(10, 7).attribute, kHighlight);
  EXPECT_TRUE(rig.EverShown("Deleting..."));
}

// The offer changes only the wording of the box: n in either letter case turns non-stop on whether
// or not it was offered, and the other keys tried leave it off. The box must put back what it
// covered and hide the cursor again.
TEST(UtilityShell, PauseBoxWaitsForAKeyAndNGoesNonStop) {
  struct Case {
    bool offered;
    char key;
    bool wantNonStop;
  };
  const Case cases[] = {{false, 'x', false}, {false, 'N', true}, {false, 'n', true},
                        {true, '\r', false}, {true, 'n', true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + (c.offered ? " offered" : ""));
    UtilityRig rig;
    rig.OpenPullDown(UtilityShell::PullDown::User);
    std::string before = rig.Screen();
    rig.utility.NonStopOffered = c.offered;
      rig.keys.Type(std::string(1, c.key));
    rig.utility.PauseBox();

    const LocalScreen& box = rig.LastShown();
    // Without the offer the text is 22 blanks and 29 characters, 51 in all. It starts on column 2,
    // so its last character is on column 52, the cursor waits on column 53, and 27 blanks fill the
    // row up to the frame.
    std::string want = c.offered ? std::string(20, ' ') + "Press [N]on-stop or any key to continue"
                                 : std::string(22, ' ') + "Press any key to continue ...";
    EXPECT_EQ(At(box, 2, 24, 78), want + std::string(78 - want.size(), ' '));
    EXPECT_EQ(box.Cell(2 + static_cast<int>(want.size()) - 1, 24).attribute, kYellowOnBlue);
    EXPECT_EQ(box.Cell(1, 23), (ScreenCell{218, kGreyOnBlue}));
    EXPECT_TRUE(box.CursorVisible());
    EXPECT_EQ(box.Column(), 2 + static_cast<int>(want.size()));
    EXPECT_EQ(box.Row(), 24);
    EXPECT_EQ(rig.utility.NonStop, c.wantNonStop);
    EXPECT_EQ(rig.utility.LastKey, static_cast<KeyCode>(c.key));
    EXPECT_EQ(rig.Screen(), before);
    EXPECT_FALSE(rig.screen.CursorVisible());
  }

  // Non-stop: no box and no key until an operation clears the flag.
  UtilityRig rig;
  // No key is queued, so a pause that still waited would end the test with an exception.
  rig.utility.NonStop = true;
  std::string before = rig.Screen();
  rig.utility.PauseBox();
  EXPECT_EQ(rig.Screen(), before);
}

TEST(UtilityShell, ErrorBoxClearsTheWindowAndShowsTheMessageUntilAKey) {
  // Two shadow colours are tried to show that the argument reaches the screen. The shadow is
  // looked for one column right of the frame, at column 60, and one row below it, at row 19.
  for (std::uint8_t shadow : {kWhiteOnBlue, ColourAttribute(kBlack, kBlack)}) {
    UtilityRig rig;
    rig.OpenPullDown(UtilityShell::PullDown::Question);
      rig.keys.Type("x");
    rig.utility.ErrorBox("Could not find NEW_QUES.DAT file", shadow);

    const LocalScreen& box = rig.LastShown();
    // The message is centred like the title's lines: 32 characters start on column 40 - 16 = 24.
    EXPECT_EQ(At(box, 24, 15, 32), "Could not find NEW_QUES.DAT file");
    EXPECT_EQ(box.Cell(24, 15).attribute, kWhiteOnBlue);
    EXPECT_EQ(At(box, 27, 17, 26), "Press any key to continue ");
    EXPECT_EQ(box.Cell(27, 17).attribute, kYellowOnBlue);
    EXPECT_EQ(box.Cell(20, 13), (ScreenCell{201, kWhiteOnBlue}));
    EXPECT_EQ(box.Cell(59, 18), (ScreenCell{188, kWhiteOnBlue}));
    EXPECT_EQ(box.Cell(60, 14).attribute, shadow);
    EXPECT_EQ(box.Cell(22, 19).attribute, shadow);
    // The pull-down's inside was cleared first.
    EXPECT_EQ(At(box, 24, 4, 43), std::string(43, ' '));
    // Closing the box does not bring the items back: the pull-down's window is still open but
    // stays empty until it is drawn again.
    EXPECT_EQ(At(rig.screen, 24, 4, 43), std::string(43, ' '));
    EXPECT_EQ(rig.utility.Windows().OpenCount(), UtilityRig::PullDownDepth());
    EXPECT_EQ(rig.screen.RowText(15).find("NEW_QUES"), std::string::npos);
  }
}

// A message box over the desk, and the lines Verify Question file writes there, give the screen
// back when they go: the pull-down shows again exactly as before.
TEST(UtilityShell, EveryMessageLeavesThePullDownAsItWas) {
  struct Case {
    const char* name;
    UtilityShell::PullDown menu;
    int item;
    std::vector<std::pair<std::string, std::string>> files;
    bool noPrinter = false;
    std::string message;
  };
  using enum UtilityShell::PullDown;
  // 82 bytes: one of value 1, the character 0 and 80 null bytes. The nulls come from a count,
  // because a string made from a literal would end at the first one.
  const std::string questions = std::string(1, 1) + "0" + std::string(80, '\0');
  const std::string player(83, 'p');
  const Case cases[] = {
      {"verify", Question, 1, {}, false, "Could not find QUESTION.DAT file"},
      {"merge", Question, 2, {}, false, "Could not find QUESTION.DAT file"},
      {"merge", Question, 2, {{"question.dat", questions}}, false,
       "Could not find NEW_QUES.DAT file"},
      {"to text", Question, 3, {}, false, "Could not find QUESTION.DAT file"},
      {"from text", Question, 4, {}, false, "Could not find QUESTION.TXT file"},
      {"print", Question, 5, {}, false, "Could not find QUESTION.DAT file"},
      {"print", Question, 5, {{"question.dat", questions}}, true,
       "No printer: set LPT1 to a file or device, or install lp"},
      {"edit", Question, 6, {}, false, "Could not find QUESTION.DAT file"},
      {"print users", User, 2, {{"VORN.USR", player}}, true,
       "No printer: set LPT1 to a file or device, or install lp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.message);
    UtilityRig rig;
    for (const auto& [name, bytes] : c.files) rig.dir.Write(name, bytes);
    rig.utility.UtilPlayerFile = "VORN.USR";
    // Declared outside the condition so that the changed environment lasts until the end of the
    // case and does not end with the block that sets it.
    std::optional<testing::ScopedEnv> noLpt, emptyPath;
    if (c.noPrinter) {
      noLpt.emplace("LPT1", nullptr);
      emptyPath.emplace("PATH", rig.dir.Path().c_str());  // no lp there
    }
    // The rig's own shell was built with no operations, so a second one with the real menus runs
    // on the same context, keyboard and screen.
    UtilityShell shell(rig.utility, MaintenanceMenus());
    shell.StartUp();
    shell.MainScreen();
    // The first item is highlighted at the start, so item n needs n - 1 Downs. Enter runs it, x
    // answers its message and Esc closes the pull-down.
    for (int i = 1; i < c.item; ++i) rig.keys.Extended(scan::kDown);
    rig.keys.Type("\r").Type("x").Type("\x1b");
    EXPECT_FALSE(RunStoppable([&] { shell.PullDownLoop(c.menu); }));
    EXPECT_EQ(rig.keys.Queued(), 0u);

    const std::vector<LocalScreen>& shown = rig.Shown();
    // For item 3 there are five waits: items 1, 2 and 3, the message, and the pull-down again. The
    // message is therefore entry 3, with the pull-down before it in entry 2 and after it in entry
    // 4. A second message or an extra pause would change the count.
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(c.item + 2));
    const LocalScreen& message = shown[c.item];
    const int length = static_cast<int>(c.message.size());
    // Only the first question item writes its message on row 18, without the error box; the others
    // show theirs on the box's row 15. For a length of 32 the columns come to 45 - 17 + 3 = 31 on
    // row 18 and 40 - 16 = 24 on row 15.
    const int row = c.item == 1 && c.menu == Question ? 18 : 15;
    const int column = row == 18 ? 45 - (length + 3) / 2 + 3 : 40 - length / 2;
    EXPECT_EQ(At(message, column, row, length), c.message);
    if (row == 15) {
      // The box is wide enough for a blank between the message and either side of its frame.
      EXPECT_EQ(message.Cell(column - 1, row), (ScreenCell{' ', kWhiteOnBlue}));
      EXPECT_EQ(message.Cell(column + length, row), (ScreenCell{' ', kWhiteOnBlue}));
    }
    EXPECT_EQ(UtilityRig::ScreenText(shown[c.item + 1]), UtilityRig::ScreenText(shown[c.item - 1]));
    // ScreenText holds characters only, so the cells are compared one by one to catch a colour
    // that was not put back.
    for (int r = 1; r <= LocalScreen::kRows; ++r) {
      for (int col = 1; col <= LocalScreen::kColumns; ++col) {
        ASSERT_EQ(shown[c.item + 1].Cell(col, r), shown[c.item - 1].Cell(col, r)) << col << "," << r;
      }
    }
    // An operation that stops at its message must not have sent anything to the printer before it.
    EXPECT_EQ(rig.Printed(), "");
  }
}

TEST(UtilityShell, PrintedLinesReachLpt1WithTheScreenShownFirst) {
  UtilityRig rig;
  std::vector<std::string> shownAtPresent;
  testing::ScreenWatch watch([&](const LocalScreen& shown) {
    shownAtPresent.push_back(UtilityRig::ScreenText(shown));
  });
  rig.screen.AttachView(&watch);
  std::vector<std::string> printedAfterFirst;
  EXPECT_FALSE(rig.Run([&](UtilityContext& utility) {
    utility.Windows().WriteLine("Page 1");
    utility.PrintLine("User Name");
    // Read inside the operation to show that a line is in the file as soon as PrintLine returns,
    // without waiting for the printout to be finished.
    printedAfterFirst.push_back(rig.Printed());
    utility.PrintLine("\f");
  }));
  // PrintLine ends the form feed with a line end too, as it does any other text.
  EXPECT_EQ(rig.Printed(), "User Name\r\n\f\r\n");
  EXPECT_EQ(printedAfterFirst, std::vector<std::string>{"User Name\r\n"});
  // The third showing comes from Run, which finishes the printout after the operation returns.
  ASSERT_EQ(shownAtPresent.size(), 3u);  // before each line and before the end
  EXPECT_NE(shownAtPresent.front().find("Page 1"), std::string::npos);
  // The watch is destroyed before the rig, and the screen must not keep a pointer to it. It also
  // has no part in the next run.
  rig.screen.AttachView(nullptr);

  // The first run has finished its printout, so the new value of LPT1 counts for the next line.
  // The folder in this path does not exist, and opening it gives the path error.
  testing::ScopedEnv broken("LPT1", (rig.dir / "no/such/folder/printer").c_str());
  std::optional<RunTimeError> stop =
      rig.Run([](UtilityContext& utility) { utility.PrintLine("x"); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->number, kDosPathNotFound);
}

struct Record {
  // A byte array has no padding, so a record is exactly 5 bytes. The 12 bytes of the test file
  // hold two whole records, "abcde" and "fghij", and two bytes more.
  std::uint8_t bytes[5];
};

TEST(UtilityShell, AFailingFileOperationStopsTheProgramWithItsWindowsOpen) {
  UtilityRig rig;
  rig.dir.Write("VORNUTIL.cfg", "VORN.USR\r\n\\\r\n");
  MaintenanceOperations operations;
  bool after = false;
  operations.question[0] = [&](UtilityContext& utility) {
    utility.Windows().OpenWindow(10, 5, 10, 60, kYellowOnBlue, kYellowOnBlue,
                                 frame_style::kDouble, 0, true, false);
    utility.Windows().WriteAt(12, 7, "Question file record 1 had  3", kWhiteOnBlue);
    utility.CheckFile(kDosAccessDenied);
    after = true;
  };
  // A space for the title, q for the question pull-down and Enter for its first item. No Esc
  // follows, because the stop ends the run from inside the operation.
  rig.keys.Type(" q\r");
  std::optional<RunTimeError> stop = RunVornutil(rig.utility, operations);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->number, kDosAccessDenied);
  EXPECT_EQ(stop->address, 0u);
  EXPECT_FALSE(after);
  // The header, the pull-down and the operation's own window: the stop leaves all three open, and
  // the text written last can still be read on the screen.
  EXPECT_EQ(rig.utility.Windows().OpenCount(), 3);  // not closed
  EXPECT_NE(rig.Row(12).find("record 1 had  3"), std::string::npos);

  // Whole records are read until the end; a torn last one is no record. A failed write stops.
  rig.dir.Write("records", "abcdefghijkl");
  EXPECT_FALSE(rig.Run([](UtilityContext& utility) {
    DosFile file;
    // The name is given in capitals although the file is "records", so the open must find it
    // whatever its letter case.
    utility.CheckFile(file.Open("RECORDS", OpenMode::Read));
    Record record{};
    EXPECT_TRUE(utility.ReadRecord(file, record));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record.bytes), 5), "abcde");
    EXPECT_TRUE(utility.ReadRecord(file, record));
    // The two bytes left over give false and no run-time error, so a read loop ends in the same
    // way at a torn record as at a clean end.
    EXPECT_FALSE(utility.ReadRecord(file, record));
  }));
  stop = rig.Run([](UtilityContext& utility) {
    DosFile file;
    utility.CheckFile(file.Open("records", OpenMode::Read));
    // The file is open for reading only, so the write fails and must stop the operation with the
    // write error, leaving the bytes on disk as they were.
    utility.WriteRecord(file, Record{});
  });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->number, kRunErrorWrite);
  EXPECT_EQ(rig.dir.Read("records"), "abcdefghijkl");
}

TEST(UtilityShell, TheFieldEditorCountsInTheCurrentWindowsInside) {
  // No key is queued, so these calls have to draw the field and return without waiting for one.
  UtilityRig rig;
  TextWindows& windows = rig.utility.Windows();
  KeyCode key = 0;
  std::string value = "AB";
  windows.OpenWindow(5, 10, 6, 30, kYellowOnBlue, kYellowOnBlue, frame_style::kDouble, 0, false,
                     false);
  rig.utility.Editor().EditField(false, 2, 3, "Name ", value, 4, key);
  // The window starts at row 5, column 10, and its frame takes one cell on each side, so the
  // inside begins at row 6, column 11. Column 2 and row 3 counted from there are column 12 and row
  // 8 of the screen. Two underscores fill the value up to its width of 4.
  EXPECT_EQ(rig.Text(12, 8, 10), "Name AB__ ");
  windows.OpenWindow(1, 1, 25, 80, kYellowOnBlue, kYellowOnBlue, frame_style::kNone, 0, false,
                     false);
  rig.utility.Editor().EditField(false, 2, 3, "Name ", value, 4, key);
  // This window has no frame and starts at 1, 1, so window and screen positions are the same.
  EXPECT_EQ(rig.Text(2, 3, 10), "Name AB__ ");
  windows.CloseWindow();
  // With the second window closed the first is current again, and position 1, 1 is column 11, row
  // 6. The value fills its width of 2, so no underscore follows.
  rig.utility.Editor().EditField(false, 1, 1, "X", value, 2, key);
  EXPECT_EQ(rig.Text(11, 6, 4), "XAB ");
}

// No keyboard at all (no terminal, or it has gone): every wait reads as Esc, the run ends at
// the closing screen and the unanswered first-run questions write no file.
TEST(UtilityShell, WithoutAKeyboardTheRunEndsAndWritesNothing) {
  testing::KeyboardlessUtility run;
  UtilityContext& utility = run.utility;
  EXPECT_FALSE(RunVornutil(utility, MaintenanceOperations{}));
  EXPECT_FALSE(run.dir.Exists("VORNUTIL.cfg"));
  // Both settings still get their defaults in memory, although nothing is saved for the next run.
  EXPECT_EQ(utility.UtilPlayerFile, "VORN.USR");
  EXPECT_EQ(utility.PcbUsersDir, "\\");
  ExpectClosingScreen(run.screen);
}

}  // namespace
}  // namespace brimwold
