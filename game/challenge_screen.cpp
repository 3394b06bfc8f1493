// The caller's turn on screen: the once-a-day test, the offer of opponents, the rules, the
// guesses at the masked answer, and the settling of the result.
#include <string>

#include "game/challenge.h"
#include "game/visit.h"
#include "platform/base/text_utils.h"

namespace brimwold {
namespace {

// In the order of ChallengeOffers. The stakes paid come from there and these are only their
// wording, so a changed amount must be changed in both places.
constexpr std::array<std::string_view, 3> kStakeTexts = {"  (2500 points)", "  (2000 points)",
                                                        "  (1500 points)"};

void GreetCaller(Visit& visit) {
  DoorLayer& door = visit.door;
  PlayerRecord& caller = visit.Caller();
  door.ClearScreen();
  EmptyLines(door, 5);
  // Changes the name in the record itself, not just what the screen shows.
  caller.FirstName.Set(UpperText(caller.FirstName.Get()));
  CentredLine(door, 7, "Welcome " + ShownName(caller.FirstName) + "!");
  if (caller.TimesChallenged.Get() != 0) {
    CentredLine(door, 3,
                "You have been challenged " + IntToText(caller.TimesChallenged.Get()) +
                    " and have lost " + IntToText(caller.TimesLost.Get()));
  }
  if (visit.Settings.PointsInEffect && caller.Points.Get() > 0) {
    CentredLine(door, 6, "You have " + IntToText(caller.Points.Get()) + " Points");
  }
  EmptyLines(door, 5);
}

// Refuses the turn for the given reason and marks it skipped; RunChallenge returns right after it,
// before the day is stamped.
void TryTomorrow(Visit& visit, std::string_view why) {
  DoorLayer& door = visit.door;
  EmptyLines(door, 2);
  ColourLine(door, 1, why);
  ColourLine(door, 7, "Try again tomorrow!");
  door.PressEnter();
  visit.TurnSkipped = true;
}

void ShowOffers(Visit& visit, const std::array<ChallengeOffer, 3>& offers) {
  DoorLayer& door = visit.door;
  door.DisplayLine("Who do you wish to challenge?");
  for (std::size_t i = 0; i < offers.size(); ++i) {
    const ChallengeOffer& offer = offers[i];
    // Entry is read only for an offered position. The caller in position 2 sees one filled line
    // and two blank ones.
    if (offer.Offered) {
      door.ColourText(5, IntToText(offer.Position) + " - ");
      door.ColourText(6, ShownName(visit.ladder.Entry(offer.Position).FullName));
    }
    // Three line ends whatever is offered.
    if (offer.Offered && visit.Settings.PointsInEffect) {
      ColourLine(door, 5, kStakeTexts[i]);
    } else {
      door.NewLine();
    }
  }
}

// Opponent and TopExtra both go on to the rules and the guesses; only Opponent is announced and
// counted as a challenge.
enum class OfferResult { Opponent, TopExtra, NoTurn };

// Shows the standings and the offer until the caller picks an opponent; NoTurn when the turn ends
// there ("Q", nobody to challenge, or the visit is over).
OfferResult ChooseChallenge(Visit& visit) {
  DoorLayer& door = visit.door;
  const GameSettings& s = visit.Settings;
  for (;;) {
    ShowStandings(visit);
    EmptyLines(door, 1);
    CentredLine(door, 6, "You are in the " + IntToText(visit.CallerIndex) + " position");
    EmptyLines(door, 1);
    // Both ways through this branch return, so the offers below are made only from position 2
    // down.
    if (visit.CallerIndex == 1) {
      ColourLine(door, 3, "There is no one to challenge!");
      if (!s.TopEarnsExtra) {
        door.PressEnter();
        return OfferResult::NoTurn;
      }
      ColourLine(door, 7, "But you still may win " + s.TopExtraPoints + " extra points");
      door.PressEnter();
      // Zero stands for no opponent from here on: ShowRules leaves out the lines about one, a
      // failure names no defender and SettleChallengeExchange moves nobody.
      visit.OpponentIndex = 0;
      visit.Stake = TopExtraStake(s.TopExtraPoints);
      door.ClearScreen();
      return OfferResult::TopExtra;
    }
    std::array<ChallengeOffer, 3> offers = ChallengeOffers(visit.CallerIndex);
    ShowOffers(visit, offers);
    door.ColourText(1, "Enter the number that you wish to challenge or Q to Quit  ");
    // Two characters are enough, as the highest position offered is 28.
    std::string reply = ReadReply(door, 2);
    // Tested before the reply is judged, or an ended visit could pass for an invalid choice and go
    // round the loop again.
    if (door.VisitOver) return OfferResult::NoTurn;
    OfferChoice choice = ChooseOpponent(offers, reply);
    if (choice.Reply == OfferReply::Quit) return OfferResult::NoTurn;
    if (choice.Reply == OfferReply::Chosen) {
      visit.OpponentIndex = choice.Offer.Position;
      visit.Stake = choice.Offer.Stake;
      return OfferResult::Opponent;
    }
    EmptyLines(door, 1);
    ColourLine(door, 7, "Invalid selection  ");
    door.PressEnter();
  }
}

void AnnounceOpponent(Visit& visit) {
  DoorLayer& door = visit.door;
  const PlayerRecord& opponent = visit.ladder.Entry(visit.OpponentIndex);
  door.ClearScreen();
  WriteLog(visit, kLogChallenged, ShownName(opponent.FullName));
  // Counted on the choice and not on the result, so the count is the same whether the caller then
  // answers, fails or leaves.
  RecordChallenge(visit.ladder, visit.OpponentIndex);
  visit.Turn.OpponentName = opponent.FullName.Get();
  visit.Caller().LastOn.Set(visit.Today);
  CentredLine(door, 7, "You have challenged " + ShownName(opponent.FullName));
}

void ShowRules(Visit& visit) {
  DoorLayer& door = visit.door;
  const GameSettings& s = visit.Settings;
  // False for the top player, who has nobody to lose to: he is not told the number of chances,
  // though AskGuesses holds him to the same s.Chances.
  bool opponent = visit.OpponentIndex > 0;
  EmptyLines(door, 1);
  ColourLine(door, 3, "The format of the answer will be shown to you");
  ColourLine(door, 3, "All alpha charcters will be shown as a *.");
  ColourLine(door, 3, "All numeric characters (digits) will be shown as a N.");
  ColourLine(door, 6, "There can be combinations of both *'s and N's and will be shown that way.");
  ColourLine(door, 6, "Special characters (!@#$%^&*()) will be shown as they are.");
  EmptyLines(door, 1);
  if (opponent) {
    ColourLine(door, 2,
               "You will have " + IntToText(s.Chances) + " chances to get the answer correct.");
  }
  EmptyLines(door, 1);
  if (s.PointsInEffect && opponent) {
    // The 500 is typed into the text, while the points given are kDefenderPoints; the two have to
    // be kept equal by hand.
    ColourLine(door, 7,
               "If you answer wrong " + ShownName(visit.ladder.Entry(visit.OpponentIndex).FullName) +
                   " gets 500 points.");
  }
  EmptyLines(door, 1);
  ColourLine(door, 1, "You will have " + IntToText(door.KeyboardTimeout) + " Minutes to answer.");
  EmptyLines(door, 1);
  if (s.ZellOption && opponent && visit.Caller().Sex == 'M' &&
      visit.ladder.Entry(visit.OpponentIndex).Sex == 'F') {
    ColourLine(door, 3, "Remember, Be a Gentleman!");
  }
  if (s.WrongGuessPenalty) {
    door.DisplayLine("For every wrong guess the points you are playing for will be reduced by " +
                     IntToText(s.WrongGuessPoints));
  }
  door.PressEnter();
}

// The guesses; returns when the answer is right, the chances are used up or the visit is over.
void AskGuesses(Visit& visit) {
  DoorLayer& door = visit.door;
  const GameSettings& s = visit.Settings;
  const std::string question = visit.Question();
  // Cleared first, so that a visit ending during the guesses counts as unanswered.
  visit.AnsweredCorrectly = false;
  door.ClearScreen();
  ColourLine(door, 7, "G O O D  L U C K !!");
  int guess = 0;
  MaskedAnswer masked = MaskAnswer(visit.Questions.Question.AnswerText.Get());
  EmptyLines(door, 1);
  WriteLog(visit, kLogQuestionAsked, question);
  WriteLog(visit, kLogCorrectAnswer, visit.Questions.Question.AnswerText.Get());
  // With Chances at 3 the guesses run 1, 2, 3. The third wrong one skips the question about trying
  // again and fails the loop test; answering n earlier gets there by raising guess to 3.
  do {
    ++guess;
    std::string_view ordinal = GuessOrdinal(guess);
    EmptyLines(door, 1);
    ColourLine(door, 1, "You will have " + IntToText(door.KeyboardTimeout) + " Minutes to answer.");
    ColourLine(door, 5, "The format of the answer will be shown to you");
    ColourLine(door, 6, question);
    ColourLine(door, 2, "What is your " + std::string(ordinal) + " guess?");
    if (s.WrongGuessPenalty) door.DisplayLine("You are playing for " + IntToText(visit.Stake));
    ColourLine(door, 3,
               masked.Mask + "   (Max " + IntToText(static_cast<int>(masked.Mask.size())) + " )");
    std::string reply = ReadReply(door, masked.Mask.size());
    if (door.VisitOver) return;
    EmptyLines(door, 1);
    std::string upper = UpperText(reply);
    WriteLog(visit, kLogUserAnswered, upper);
    if (GuessIsCorrect(masked, upper)) {
      visit.AnsweredCorrectly = true;
      return;
    }
    RevealGuess(masked, upper);
    ColourLine(door, 3, "Sorry your " + std::string(ordinal) + " guess was wrong");
    if (guess < s.Chances) {
      door.DisplayText("Would you care to try again (Y or n)  ");
      std::string again = ReadReply(door, 1);
      // Only n or N stops here; any other reply, an empty one too, goes on to the next guess.
      if (again == "n" || again == "N") guess = s.Chances;
    }
    EmptyLines(door, 1);
    // Taken off after the guess has been judged: from 2500 with a penalty of 500, a right second
    // guess is worth 2000 and a right third one 1500.
    if (s.WrongGuessPenalty) visit.Stake = ReducedStake(visit.Stake, s.WrongGuessPoints);
  } while (guess < s.Chances);
}

void OfferAnswer(Visit& visit) {
  DoorLayer& door = visit.door;
  door.ClearScreen();
  EmptyLines(door, 2);
  ColourLine(door, 2, "Since I am such a nice guy I will show you the answer if you want!");
  door.ColourText(7, "Do you want to see the correct answer? (Y/n) ");
  std::string reply = UpperText(ReadReply(door, 1));
  door.NewLine();
  // Anything but N shows the answer. It is read from the question itself, so it appears without
  // MaskAnswer's upper-casing and its cut at 40 characters.
  if (reply == "N") return;
  EmptyLines(door, 2);
  ColourLine(door, 7, "Your question was: " + visit.Question());
  ColourLine(door, 2, "The correct answer was: " + visit.Questions.Question.AnswerText.Get());
  door.PressEnter();
}

}  // namespace

// Leaves the outcome in the visit, as AnsweredCorrectly, OpponentIndex, DefenderIndex and Stake,
// for SettleChallenge to act on.
void RunChallenge(Visit& visit) {
  DoorLayer& door = visit.door;
  if (door.VisitOver) return;
  visit.DefenderIndex = 0;
  WriteLog(visit, " ", door.CallerName);
  visit.TurnSkipped = false;
  GreetCaller(visit);
  // Has to come before LastOn is stamped below, or the test would find today's date in it and
  // refuse every caller.
  if (PlayedToday(visit.Caller(), visit.Today)) {
    TryTomorrow(visit, "Sorry you have had your chance to play today");
    return;
  }
  if (!visit.QuestionLoaded) {
    // Without a question there is no turn to take: nothing is stamped or saved, so the caller
    // may play once the sysop has put the question file back.
    TryTomorrow(visit, "There is no question to play today");
    return;
  }
  visit.Caller().LastOn.Set(visit.Today);
  door.ColourText(1, Centre("Do you wish to play (Y or n)  "));
  std::string reply = ReadReply(door, 1);
  if (door.VisitOver) return;
  EmptyLines(door, 1);
  if (reply == "n" || reply == "N") {
    visit.TurnSkipped = true;
    return;
  }
  WriteLog(visit, kLogElectedToPlay);
  // Comes after GreetCaller, which has by then shown the counts that may be cleared here.
  BeginTurn(visit.Caller(), visit.Today, visit.Settings.ResetChallengeCounts);
  visit.Turn.CountsReset = visit.Settings.ResetChallengeCounts;

  OfferResult offer = ChooseChallenge(visit);
  if (offer == OfferResult::NoTurn) return;
  if (offer == OfferResult::Opponent) AnnounceOpponent(visit);
  ShowRules(visit);
  if (door.VisitOver) return;
  AskGuesses(visit);
  if (door.VisitOver || visit.AnsweredCorrectly) return;
  door.PressEnter();
  // Reached only when the guesses are over without a right answer, so a visit that broke off
  // earlier gives no defender points. For the top player this stays 0.
  visit.DefenderIndex = visit.OpponentIndex;
  if (visit.Settings.ShowAnswer) OfferAnswer(visit);
}

void SettleChallenge(Visit& visit) {
  DoorLayer& door = visit.door;
  const GameSettings& s = visit.Settings;
  ChallengeOutcome outcome{visit.AnsweredCorrectly, visit.OpponentIndex, visit.DefenderIndex,
                           visit.Stake};
  // The caller's own fields are all set by now; from here on entries move.
  NoteCaller(visit);
  LadderTurn& turn = visit.Turn;
  if (!visit.AnsweredCorrectly) {
    turn.DefenderPoints =
        SettleChallengePoints(visit.ladder, visit.CallerIndex, outcome, s.PointsInEffect).Defender;
    return;
  }
  PlayerRecord& caller = visit.Caller();
  door.ClearScreen();
  EmptyLines(door, 5);
  WriteLog(visit, kLogAnsweredCorrectly);
  door.ColourText(3, "  Congratulations ");
  door.ColourText(7, ShownName(caller.FirstName));
  ColourLine(door, 3, " You have answered the question correctly");
  if (s.PointsInEffect) {
    // Paid before the total is shown and while CallerIndex still points to the caller.
    turn.CallerPoints = SettleChallengePoints(visit.ladder, visit.CallerIndex, outcome, true).Caller;
    ColourLine(door, 2, "  You now have " + IntToText(caller.Points.Get()) + " total points.");
  }
  EmptyLines(door, 1);
  // Shown before the exchange is made, while OpponentIndex still leads to the opponent's name;
  // afterwards that entry would hold the caller.
  if (!s.PointsInEffect && visit.OpponentIndex > 0) {
    ColourLine(door, 2,
               "You have changed places with " +
                   ShownName(visit.ladder.Entry(visit.OpponentIndex).FullName));
  }
  door.PressEnter();
  if (door.VisitOver) return;
  // Done last, as the two indexes no longer point to the same players after it. If the visit ended
  // at the prompt above, this is not reached, though the points have been given.
  turn.Exchanged = SettleChallengeExchange(visit.ladder, visit.CallerIndex, outcome,
                                           visit.Questions.NextQuestionNumber);
  turn.LostOnQuestion = visit.Questions.NextQuestionNumber;
}

}  // namespace brimwold
