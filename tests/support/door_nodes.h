// Doors on several nodes of one game folder, as a multi-node board runs them: each node has a
// folder of its own with its caller's DOOR32.SYS, each door is the real vorndoor on a
// pseudo-terminal of its own, and all run in the game's folder. The caller's part of a turn is
// written as steps (a prompt the door shows, the caller's reply), split where the door saves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace brimwold::testing {

struct Step {
  std::string prompt;  // its next showing is awaited (the n-th one counts once)
  std::string reply;
};

// One caller's turn: the steps up to the reply after which the door saves, that reply, and the
// steps to the end of the visit.
struct TurnScript {
  std::vector<Step> beforeSave;
  Step save;
  std::vector<Step> afterSave;
};

struct TurnPlay {
  int opponent = 0;             // the position typed at the offer
  bool answersRight = true;     // the answer at the first guess, or a wrong one and no more
  std::string answer = "PARIS";
  bool pointsInEffect = false;  // the points bulletin's review question at the end
  bool showAnswer = true;       // setting 13: the answer offered after a failed challenge
  bool asksSex = false;         // the Zell option and a caller not yet asked
};

// The steps of a whole visit with a challenge, for a caller with ANSI graphics.
TurnScript ChallengeTurn(const TurnPlay& play);

class NodeDoor {
 public:
  // Writes NODE<n>/door32.sys for the caller (ANSI on) in `gameDir` and starts vorndoor there:
  // vorndoor VORN.CNF NODE<n>/door32.sys, the caller on a pseudo-terminal (TSLCOM1).
  NodeDoor(const std::string& gameDir, int node, const std::string& callerName);

  bool Answer(const Step& step, int timeoutMs);
  // Every step in turn; false at the first prompt that did not come.
  bool Play(const std::vector<Step>& steps, int timeoutMs);
  int Wait(int timeoutMs) { return door_->Wait(timeoutMs); }
  void Kill();
  const std::string& Output() const { return line_.Output(); }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  Pty line_;
  Caller caller_{line_};
  std::unique_ptr<ChildProgram> door_;
};

}  // namespace brimwold::testing
