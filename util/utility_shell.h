// VORNUTIL's shell: start-up and the title screen, the utility's configuration file, the main
// screen with its bar menu and two pull-downs, and the closing screen. The maintenance
// operations run from the pull-downs (util/maintenance_operations.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/run_time_error.h"
#include "platform/window_kit/text_menus.h"
#include "util/maintenance_operations.h"
#include "util/utility_context.h"

namespace brimwold {

inline constexpr std::string_view kUtilityConfigFile = "VORNUTIL.cfg";
// The first run's answers when the sysop presses Enter.
inline constexpr std::string_view kDefaultPlayerFile = "VORN.USR";
inline constexpr std::string_view kDefaultUsersDir = "\\";

// The two lines of VORNUTIL.cfg: the player file and the folder of PCBoard's users index.
struct UtilitySettings {
  std::string PlayerFile;
  std::string UsersDir;
};
// The settings of an open VORNUTIL.cfg, by the text file line rules (a missing line is empty);
// a failed read stops the run (100).
UtilitySettings ReadUtilitySettings(UtilityFiles& files, DosFile& file);

class UtilityShell {
 public:
  enum class PullDown { User, Question };

  UtilityShell(UtilityContext& utility, MaintenanceOperations operations);

  // The whole run, from the kit's start to the closing screen. A run-time error stop unwinds
  // through it (see RunVornutil).
  void Run();

  // The steps of Run, for tests that start part-way (an operation's test opens the main screen
  // and its pull-down's window first).
  void StartUp();            // kit start, black background, cursor hidden, screen cleared
  void TitleScreen();        // until a key
  // The dialogue's colours and a cleared screen, then VORNUTIL.cfg: read, or asked for and
  // written on the first run.
  void ReadConfiguration();
  void MainScreen();         // header with the bar, desk, help line; the menus filled
  void MainLoop();           // bar and pull-downs until the sysop leaves
  void PullDownLoop(PullDown menu);
  void OpenPullDownWindow(PullDown menu);
  void ClosingScreen();

  MenuDescription& BarMenu() { return bar_; }
  MenuDescription& Menu(PullDown menu) { return menu == PullDown::User ? user_ : question_; }

 private:
  void FillMenus();
  void FirstRunDialogue();
  std::string ReadLine(std::size_t maxLength);
  void WriteConfiguration(const std::string& playerFile, const std::string& usersDir);
  void RunOperation(PullDown menu, int item);

  UtilityContext& utility_;
  TextWindows& windows_;
  MaintenanceOperations operations_;
  TextMenus menus_;
  MenuDescription bar_;
  MenuDescription user_;
  MenuDescription question_;
};

// The program: the shell's run with the operations; nullopt at its orderly end (exit status 0),
// or the run-time error that stopped it.
std::optional<RunTimeError> RunVornutil(UtilityContext& utility,
                                        const MaintenanceOperations& operations);

}  // namespace brimwold
