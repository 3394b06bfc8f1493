// VORNUTIL itself in a terminal window of 80 x 25, as the sysop runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/game_records.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_window.h"

namespace brimwold {
namespace {

using testing::HaveTmux;
using testing::ProgramPath;
using testing::QuestionFileBytes;
using testing::TempDir;
using testing::TmuxWindow;

// The 1-based column where `text` starts on a row read back from the terminal (UTF-8, so the
// frame characters take several bytes each); 0 when it is not there.
int ColumnOf(const std::string& row, const std::string& text) {
  // find() gives a byte offset, which the loop below turns into a column by counting the
  // characters before it.
  std::size_t at = row.find(text);
  if (at == std::string::npos) return 0;
  int column = 1;
  for (std::size_t i = 0; i < at; ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx and add no column. With one three-byte frame
    // character before the text, `at` is 3 but just the lead byte counts, so the result is 2.
    if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

// Starting in the temporary directory lets the utility find and create its files there. The exit
// code is echoed before another command can replace $?, stty then prints the terminal modes, and
// the sleep keeps the window open while its screen is read.
std::string RunInWindow(const TempDir& dir) {
  return "cd '" + dir.Path() + "' && '" + ProgramPath("vornutil") +
         "'; echo EXIT=$?; stty -a; sleep 60";
}

// Reads the stty output that follows EXIT=, so call it once the utility has ended.
void ExpectTerminalAsItWas(TmuxWindow& window) {
  std::string screen = window.Screen();
  // stty marks a mode that is off with a minus, as in -icanon, so the leading space matches it
  // switched on. The space after echo also keeps echoe and echok from matching.
  EXPECT_NE(screen.find(" icanon"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" echo "), std::string::npos) << screen;
}

// The directory starts without VORNUTIL.cfg, so the two set-up questions come before the menu.
TEST(VornutilProgram, FirstRunTheMenusAndTheClosingScreen) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  TmuxWindow window(dir.Path(), RunInWindow(dir));
  ASSERT_TRUE(window.Shows("Press any key to continue")) << window.Screen();
  // The opening lines are centred at (81 - length) / 2, rounded down: the 11 characters of
  // "Version 4.0" start at 35.
  EXPECT_EQ(ColumnOf(window.Row(7), "Pellmark"), 36);
  EXPECT_EQ(ColumnOf(window.Row(10), "Version 4.0"), 35);
  EXPECT_EQ(ColumnOf(window.Row(11), "Brimwold Utility"), 32);
  EXPECT_EQ(ColumnOf(window.Row(12), "To be used with User file created by Vorn version 7.05 or greater"), 8);
  EXPECT_EQ(ColumnOf(window.Row(13), "Press any key to continue"), 28);

  window.Keys("x");
  ASSERT_TRUE(window.Shows("Enter the name of your Vorn user file (default = VORN.USR)"))
      << window.Screen();
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("Enter the Entire path of your PCBoard users file (C:\\PCB\\MAIN)"))
      << window.Screen();
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("[ Brimwold File Utility ]")) << window.Screen();
  // Enter alone takes the defaults: the user file's name on the first line, and a single backslash
  // as the path on the second.
  EXPECT_EQ(dir.Read("VORNUTIL.cfg"), "VORN.USR\r\n\\\r\n");

  std::string bar = window.Row(2);
  EXPECT_EQ(ColumnOf(bar, "User Maintanence"), 4) << bar;
  EXPECT_EQ(ColumnOf(bar, "Question Maintanence"), 23) << bar;
  EXPECT_EQ(ColumnOf(bar, "Return to system [ ESC ]"), 46) << bar;
  EXPECT_EQ(ColumnOf(window.Row(24),
                     "Use arrow keys to change selection - Return to select - ESC previous menu"),
            4);

  window.Keys("Down");
  ASSERT_TRUE(window.Shows("List users (Screen )")) << window.Screen();
  EXPECT_EQ(ColumnOf(window.Row(9), "Edit User file"), 10);
  window.Keys("Right");
  ASSERT_TRUE(window.Shows("Verify Question file")) << window.Screen();
  EXPECT_EQ(window.Screen().find("List users"), std::string::npos);
  // Escape closes the pull-down but not the utility; q then opens the question pull-down from the
  // bar.
  window.Keys("Escape");
  window.Keys("q");
  ASSERT_TRUE(window.Shows("Convert Question text file to Question file")) << window.Screen();
  window.Keys("Escape");
  window.Keys("Escape");
  ASSERT_TRUE(window.Shows("EXIT=0")) << window.Screen();
  EXPECT_EQ(window.Row(1), "Thank you for Supporting \"Brimwold\"");
  EXPECT_EQ(window.Row(2), "Brought to you by Pellmark");
  EXPECT_EQ(window.Row(4), "EXIT=0");  // the shell goes on below the closing lines
  ExpectTerminalAsItWas(window);
  EXPECT_EQ(dir.Read("VORNUTIL.cfg"), "VORN.USR\r\n\\\r\n");
}

TEST(VornutilProgram, LeftInAPullDownEndsTheUtility) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  // With the config in place the set-up questions are skipped, and the first key leads straight to
  // the menu.
  dir.Write("VORNUTIL.cfg", "VORN.USR\r\n\\\r\n");
  TmuxWindow window(dir.Path(), RunInWindow(dir));
  ASSERT_TRUE(window.Shows("Press any key to continue")) << window.Screen();
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("[ Brimwold File Utility ]")) << window.Screen();
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("List users (Screen )")) << window.Screen();
  // No Escape is sent: Left alone has to end the utility with code 0 and the closing screen.
  window.Keys("Left");
  ASSERT_TRUE(window.Shows("EXIT=0")) << window.Screen();
  EXPECT_EQ(window.Row(1), "Thank you for Supporting \"Brimwold\"");
  ExpectTerminalAsItWas(window);
}

TEST(VornutilProgram, MergeNewQuestionFileFromTheQuestionMenu) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.Write("VORNUTIL.cfg", "VORN.USR\r\n\\\r\n");
  dir.Write("QUESTION.DAT", QuestionFileBytes({{"Q1", "A1"}}));
  // Two questions around an empty line, which must not count as a record: 1 stored + 2 new = 3.
  // The third field is not expected in QUESTION.DAT.
  dir.Write("NEW_QUES.DAT", "WHAT IS 2+2,FOUR,Marta Quill\r\n\r\nWHO,ME,Sysop\r\n");
  TmuxWindow window(dir.Path(), RunInWindow(dir));
  ASSERT_TRUE(window.Shows("Press any key to continue")) << window.Screen();
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("[ Brimwold File Utility ]")) << window.Screen();
  window.Keys("q");
  ASSERT_TRUE(window.Shows("Merge New Question file")) << window.Screen();
  // Merge is the second item, one step below the item highlighted first.
  window.Keys("Down");
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("Merging record 2")) << window.Screen();
  ASSERT_TRUE(window.Shows("Press any key to continue ...")) << window.Screen();
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("Question file had 3 questions")) << window.Screen();
  EXPECT_NE(window.Screen().find("Reseting question count to 3"), std::string::npos);
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("Convert Question text file to Question file")) << window.Screen();
  // The operation's window must be gone once the pull-down is back.
  EXPECT_EQ(window.Screen().find("Question file had"), std::string::npos);
  window.Keys("Escape");
  window.Keys("Escape");
  ASSERT_TRUE(window.Shows("EXIT=0")) << window.Screen();
  EXPECT_EQ(dir.Read("QUESTION.DAT"),
            QuestionFileBytes({{"Q1", "A1"}, {"WHAT IS 2+2", "FOUR"}, {"WHO", "ME"}}));
  // The new questions are used up by the merge, so running it again cannot add them twice.
  EXPECT_EQ(dir.Read("NEW_QUES.DAT"), "");
  ExpectTerminalAsItWas(window);
}

TEST(VornutilProgram, AFailingFileOperationIsARunTimeError) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  // A directory under the config's name makes opening it for writing fail even for root, which
  // file permissions alone would not.
  ASSERT_EQ(::mkdir((dir / "VORNUTIL.cfg").c_str(), 0755), 0);  // cannot be written
  TmuxWindow window(dir.Path(), RunInWindow(dir));
  ASSERT_TRUE(window.Shows("Press any key to continue")) << window.Screen();
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("Enter the name of your Vorn user file")) << window.Screen();
  // These accept both defaults, after which saving the config fails.
  window.Keys("Enter");
  window.Keys("Enter");
  // The exit code carries the same number as the run-time error on the screen.
  ASSERT_TRUE(window.Shows("EXIT=5")) << window.Screen();
  EXPECT_NE(window.Screen().find("Runtime error 5 at 0000:0000."), std::string::npos)
      << window.Screen();
  ExpectTerminalAsItWas(window);
}

}  // namespace
}  // namespace brimwold
