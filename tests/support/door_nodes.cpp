/*
 * Turns one caller's visit into prompt-and-reply steps and plays them against a real door process
 * on a pseudo-terminal. The script builder only makes data; the constructor writes the drop file
 * before it starts the child, and the steps then go through the caller object one at a time. The
 * split around the saving reply lets a test act just before or just after it.
 */
#include "tests/support/door_nodes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace brimwold::testing {

// The flags must match the board's settings, since a prompt that does not come stops Play at that
// step. The defaults give six steps before the save and two after it.
TurnScript ChallengeTurn(const TurnPlay& play) {
  TurnScript t;
  if (play.asksSex) t.beforeSave.push_back({"Are you a Male or Female ?", "m\r"});
  t.beforeSave.push_back({"Press any key to continue", "x"});
  t.beforeSave.push_back({"(y or N) ", "\r"});
  t.beforeSave.push_back({"Do you wish to play", "y\r"});
  t.beforeSave.push_back(
      {"Enter the number that you wish to challenge", std::to_string(play.opponent) + "\r"});
  t.beforeSave.push_back({"Press (Enter) to continue:", "\r"});  // the rules
  if (play.answersRight) {
    t.beforeSave.push_back({"guess?", play.answer + "\r"});
    t.save = {"Press (Enter) to continue:", "\r"};  // the congratulations
  } else {
    // The prefix makes the reply differ from the answer whatever that is, for example WRONGPARIS.
    t.beforeSave.push_back({"guess?", "WRONG" + play.answer + "\r"});
    t.beforeSave.push_back({"Would you care to try again", "n\r"});
    // With the answer on offer, Enter comes first and declining the offer is the saving reply;
    // otherwise that Enter is.
    if (play.showAnswer) {
      t.beforeSave.push_back({"Press (Enter) to continue:", "\r"});
      t.save = {"Do you want to see the correct answer?", "n\r"};
    } else {
      t.save = {"Press (Enter) to continue:", "\r"};
    }
  }
  t.afterSave.push_back({"Press (Enter) to continue:", "\r"});  // the standings
  t.afterSave.push_back({"Would you like to enter a question?", "n\r"});
  if (play.pointsInEffect) t.afterSave.push_back({"review the Point Standings", "n\r"});
  return t;
}

NodeDoor::NodeDoor(const std::string& gameDir, int node, const std::string& callerName)
    : name_(callerName) {
  // Relative, because the child runs in gameDir and gets this path as an argument.
  const std::string folder = "NODE" + std::to_string(node);
  ::mkdir((gameDir + "/" + folder).c_str(), 0755);
  std::string door32;
  for (const std::string& line : {std::string("0"), std::string("0"), std::string("38400"),
                                  std::string("Test BBS"), std::to_string(node), callerName,
                                  callerName, std::string("10"), std::string("120"),
                                  std::string("1"), std::to_string(node)}) {
    door32 += line + "\r\n";
  }
  WriteWholeFile(gameDir + "/" + folder + "/door32.sys", door32);
  line_.CloseSlave();  // the door opens the terminal by its name
  // What the door says on standard error (why it did not start) is kept beside its drop file.
  int err = ::open((gameDir + "/" + folder + "/stderr.txt").c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  door_ = std::make_unique<ChildProgram>(
      std::vector<std::string>{ProgramPath("vorndoor"), "VORN.CNF", folder + "/door32.sys"},
      gameDir, std::vector<std::string>{"TSLCOM1=" + line_.SlaveName()}, -1, -1, err);
  if (err >= 0) ::close(err);
}

bool NodeDoor::Answer(const Step& step, int timeoutMs) {
  return caller_.Answer(step.prompt, step.reply, timeoutMs);
}

// The time limit is for each step, so six steps at 1000 ms may take six seconds. After a failure
// the remaining replies are not sent.
bool NodeDoor::Play(const std::vector<Step>& steps, int timeoutMs) {
  for (const Step& step : steps) {
    if (!Answer(step, timeoutMs)) return false;
  }
  return true;
}

// SIGKILL cannot be caught, so the door gets no chance to tidy up.
void NodeDoor::Kill() { door_->Signal(SIGKILL); }

}  // namespace brimwold::testing
