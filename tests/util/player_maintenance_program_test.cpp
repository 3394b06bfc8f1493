// The user pull-down of the real vornutil in a terminal window of 80 x 25.
#include <gtest/gtest.h>

#include <string>

#include "game/records/player_record.h"
#include "tests/support/game_records.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_window.h"

namespace brimwold {
namespace {

using testing::HaveTmux;
using testing::ProgramPath;
using testing::TempDir;
using testing::TmuxWindow;

// Makes one record on a zero-filled base and returns it as file bytes, so two results joined with
// + are a player file of two players.
std::string PlayerBytes(const std::string& name, const std::string& lastOn, int position,
                        std::int32_t points) {
  return testing::PlayerFileBytes({testing::PlayerBuilder(testing::FilledPlayer(0))
                                       .FullName(name)
                                       .LastOn(lastOn)
                                       .Position(position)
                                       .Points(points)
                                       .Sex('F')});
}

TEST(VornutilPlayers, ListUsersShowsThePlayersAndComesBackToTheMenu) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  // The config names vorn.usr in lower case while the file on disk is VORN.USR, so the list below
  // appears only if the program finds the name without regard to case.
  dir.Write("VORNUTIL.cfg", "vorn.usr\r\n\\\r\n");
  const std::string players =
      PlayerBytes("ANN LEE", "890615", 1, 2500) + PlayerBytes("BOB RAY", "", 2, 0);
  dir.Write("VORN.USR", players);
  // The shell prints the exit status once the program ends and then sleeps, which keeps the window
  // open long enough to read EXIT=0 from it.
  TmuxWindow window(dir.Path(), "cd '" + dir.Path() + "' && '" + ProgramPath("vornutil") +
                                    "'; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(window.Shows("Press any key to continue")) << window.Screen();
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("[ Brimwold File Utility ]")) << window.Screen();
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("List users (Screen )")) << window.Screen();
  window.Keys("Enter");
  ASSERT_TRUE(window.Shows("Press any key to continue ...")) << window.Screen();
  EXPECT_EQ(window.Row(1),
            " User Name                   Last on   Position  Challenged   Lost    Points");
  EXPECT_EQ(window.Row(3),
            " ANN LEE                     06/15/89        1        0         0       2500 F");
  // BOB RAY has no date and 0 points: the date keeps its slashes and the points column stays
  // blank.
  EXPECT_EQ(window.Row(4),
            " BOB RAY                       /  /          2        0         0            F");
  window.Keys("x");
  ASSERT_TRUE(window.Shows("Delete User by Name")) << window.Screen();
  // The pull-down is open again here, and it takes two Escapes from it to end the program.
  window.Keys("Escape");
  window.Keys("Escape");
  ASSERT_TRUE(window.Shows("EXIT=0")) << window.Screen();
  // Listing must leave the player file byte for byte as it was written above.
  EXPECT_EQ(dir.Read("VORN.USR"), players);
}

}  // namespace
}  // namespace brimwold
