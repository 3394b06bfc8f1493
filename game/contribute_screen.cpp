// A question from the caller for the new-question file, typed over a shaded field and confirmed.
#include <string>

#include "game/visit.h"
#include "platform/base/text_utils.h"

namespace brimwold {
namespace {

constexpr char kLightShade = static_cast<char>(176);
constexpr int kQuestionRow = 7;
constexpr int kAnswerRow = 10;
constexpr std::size_t kMaxQuestion = 60;
constexpr std::size_t kMaxAnswer = 20;

// The shaded field on `row`, typed over; empty when the caller left it blank or the visit ended.
std::string ReadField(DoorLayer& door, int row, int colour, std::size_t width, bool clearTwice) {
  door.GotoXY(1, row);
  ColourLine(door, colour, std::string(width, kLightShade));
  door.GotoXY(1, row);
  std::string reply = ReadReply(door, width);
  if (door.VisitOver) return {};
  door.GotoXY(1, row);
  door.ClearToEol();
  if (clearTwice) door.GotoXY(1, row);
  ColourLine(door, colour, reply);
  return reply;
}

enum class Attempt { Accepted, Again, Abandoned };

Attempt EnterQuestion(DoorLayer& door, std::string& question, std::string& answer) {
  question.clear();
  answer.clear();
  door.ClearScreen();
  ColourLine(door, 6, "You may enter up to 60 characters for the question.");
  ColourLine(door, 6, "And up to 20 characters for the answer");
  ColourLine(door, 7, "A blank response will return you to the Board");
  EmptyLines(door, 2);
  ColourLine(door, 7, "Enter your question");
  std::string reply = ReadField(door, kQuestionRow, 3, kMaxQuestion, false);
  if (reply.empty()) return Attempt::Abandoned;
  question = UpperText(reply);

  EmptyLines(door, 1);
  ColourLine(door, 3, "What is the answer ");
  reply = ReadField(door, kAnswerRow, 2, kMaxAnswer, true);
  if (reply.empty()) return Attempt::Abandoned;
  answer = UpperText(reply);

  EmptyLines(door, 3);
  ColourLine(door, 6, "Okay here is what you have entered !");
  EmptyLines(door, 1);
  ColourLine(door, 3, question);
  EmptyLines(door, 1);
  ColourLine(door, 3, answer);
  door.ColourText(1, "Is this correct ? (Y or n)  ");
  reply = UpperText(ReadReply(door, 1));
  if (door.VisitOver) return Attempt::Abandoned;
  return reply == "N" ? Attempt::Again : Attempt::Accepted;
}

}  // namespace

void ContributeQuestion(Visit& visit) {
  DoorLayer& door = visit.door;
  std::string question;
  std::string answer;
  Attempt attempt;
  do {
    attempt = EnterQuestion(door, question, answer);
  } while (attempt == Attempt::Again);
  if (attempt == Attempt::Abandoned) return;
  // The log shows the texts as the new-question file holds them.
  question = CommasToBlanks(question);
  answer = CommasToBlanks(answer);

  FileFailure appended;
  {
    // vornutil's merge empties the file after reading it: a line added in between would be lost.
    FileLock lock;
    LockGameFile(visit, lock, visit.Settings.NewQuestionFileName);
    appended = AppendContribution(door.Files(), visit.Settings.NewQuestionFileName, question,
                                  answer, door.CallerName);
  }
  StopOnFailure(visit, appended);
  EmptyLines(door, 1);
  ColourLine(door, 2, "Thanks for the new question, at least you will get one correct");
  door.PressEnter();
  WriteLog(visit, kLogUserQuestion, question);
  WriteLog(visit, kLogUserAnswer, answer);
}

}  // namespace brimwold
