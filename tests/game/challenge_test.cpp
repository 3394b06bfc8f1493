/*
 * Checks the rules of a ladder challenge: who may be challenged and for what stake, how the answer
 * is masked and revealed, how the stake shrinks, and how the result reaches the ladder. The pure
 * functions are fed literal values. The settling tests build a small ladder, describe the result
 * in a ChallengeOutcome and read the records back. Settling takes two calls in a fixed order:
 * points first, while the caller still stands at his old position, then the exchange, which moves
 * whole records.
 */
#include "game/challenge.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/ladder.h"
#include "tests/support/game_records.h"

namespace brimwold {
namespace {

// The first number becomes position 1, the top. Names carry the starting position, so after an
// exchange "PLAYER 3" found at position 2 shows that the whole record moved and not just its
// points.
Ladder LadderOfPoints(const std::vector<std::int32_t>& points) {
  Ladder ladder;
  for (std::int32_t p : points) {
    int position = ++ladder.PlayerCount;
    // Entries count from 1, so the count is raised before it serves as the index.
    ladder.Entry(position) = testing::PlayerBuilder(ClearedPlayer())
                                 .FullName("PLAYER " + std::to_string(position))
                                 .Points(p)
                                 .Position(position);
  }
  return ladder;
}

// Drops the slots not on offer, so a caller with fewer than three players above him gives a
// shorter list and the top player an empty one. The order of the slots is kept, highest position
// first.
std::vector<std::pair<int, std::int32_t>> Offered(int callerIndex) {
  std::vector<std::pair<int, std::int32_t>> out;
  for (const ChallengeOffer& o : ChallengeOffers(callerIndex)) {
    if (o.Offered) out.emplace_back(o.Position, o.Stake);
  }
  return out;
}

TEST(ChallengeOffers, ThePlayersJustAboveOrTheBottomRowOfThePyramid) {
  using Offers = std::vector<std::pair<int, std::int32_t>>;
  EXPECT_EQ(Offered(1), Offers{});  // nobody above the top player
  EXPECT_EQ(Offered(2), (Offers{{1, 2500}}));
  EXPECT_EQ(Offered(3), (Offers{{1, 2500}, {2, 2000}}));
  EXPECT_EQ(Offered(4), (Offers{{1, 2500}, {2, 2000}, {3, 1500}}));
  EXPECT_EQ(Offered(10), (Offers{{7, 2500}, {8, 2000}, {9, 1500}}));
  EXPECT_EQ(Offered(29), (Offers{{26, 2500}, {27, 2000}, {28, 1500}}));
  // From far below, the offers stay at 26 to 28, the same as for the player at 29, instead of
  // following the caller to 37 to 39.
  EXPECT_EQ(Offered(40), (Offers{{26, 2500}, {27, 2000}, {28, 1500}}));
}

TEST(ChooseOpponent, OnlyAnOfferedNumberIsAChoice) {
  // The caller at position 2 has one offer, position 1 for 2500. That makes "2", his own place, as
  // invalid as "3", while a leading zero does no harm.
  auto second = ChallengeOffers(2);
  struct Case {
    std::string reply;
    OfferReply result;
    int position;
  } cases[] = {
      {"1", OfferReply::Chosen, 1},  {"01", OfferReply::Chosen, 1}, {"2", OfferReply::Invalid, 0},
      {"3", OfferReply::Invalid, 0}, {"", OfferReply::Invalid, 0},  {"x", OfferReply::Invalid, 0},
      {"q", OfferReply::Quit, 0},    {"Q", OfferReply::Quit, 0},
  };
  for (const Case& c : cases) {
    OfferChoice choice = ChooseOpponent(second, c.reply);
    EXPECT_EQ(choice.Reply, c.result) << c.reply;
    if (c.result == OfferReply::Chosen) {
      EXPECT_EQ(choice.Offer.Position, c.position);
      EXPECT_EQ(choice.Offer.Stake, 2500);
    }
  }
  // The reply is a ladder position, not the number of a slot: 28 is the third offer and so carries
  // 1500.
  OfferChoice far = ChooseOpponent(ChallengeOffers(40), "28");
  EXPECT_EQ(far.Reply, OfferReply::Chosen);
  EXPECT_EQ(far.Offer.Stake, 1500);
  // Position 39 stands directly above the caller but is not among his offers, so being higher on
  // the ladder is not enough.
  EXPECT_EQ(ChooseOpponent(ChallengeOffers(40), "39").Reply, OfferReply::Invalid);
}

TEST(MaskAnswer, MasksLettersAndDigitsAndRevealsRightlyPlacedCharacters) {
  MaskedAnswer m = MaskAnswer("E=MC2");
  // Letters turn into * and digits into N, while other characters stay readable, which is why the
  // = shows from the start.
  EXPECT_EQ(m.Mask, "*=**N");
  EXPECT_FALSE(GuessIsCorrect(m, "E=MC3"));
  // Characters are compared place by place. The first four agree and are uncovered; the guessed 3
  // does not match the 2, so the last place stays N.
  RevealGuess(m, "E=MC3");
  EXPECT_EQ(m.Mask, "E=MCN");
  EXPECT_TRUE(GuessIsCorrect(m, "e=mc2"));
  // Case is ignored but length is not: one trailing space makes the guess wrong.
  EXPECT_FALSE(GuessIsCorrect(m, "E=MC2 "));

  MaskedAnswer lower = MaskAnswer("the 1st, ok!");
  EXPECT_EQ(lower.Answer, "THE 1ST, OK!");
  EXPECT_EQ(lower.Mask, "*** N**, **!");
  RevealGuess(lower, "tax");  // a short guess reveals only what it covers
  EXPECT_EQ(lower.Mask, "T** N**, **!");
  // The O and K are in the answer too, but here they lie past its twelve characters and reveal
  // nothing. The T uncovered by the guess before stays uncovered.
  RevealGuess(lower, "XXXXXXXXXXXXXXXXXXXXXOK");  // a long one stops at the answer's end
  EXPECT_EQ(lower.Mask, "T** N**, **!");
}

TEST(GuessOrdinal, NamesEachOfTenGuesses) {
  EXPECT_EQ(GuessOrdinal(1), "First");
  EXPECT_EQ(GuessOrdinal(3), "Third");
  EXPECT_EQ(GuessOrdinal(10), "Tenth");
}

TEST(ReducedStake, NeverGoesBelowZero) {
  std::int32_t stake = 1500;
  std::vector<std::int32_t> seen;
  for (int guess = 0; guess < 3; ++guess) {
    seen.push_back(stake);
    // 1500 less 1000 leaves 500, and 500 less 1000 stops at 0, so a later win can never cost
    // points.
    stake = ReducedStake(stake, 1000);
  }
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1500, 500, 0}));
  EXPECT_EQ(ReducedStake(0, 1000), 0);
}

TEST(Turn, OnceADayAndTheCountsReset) {
  PlayerRecord caller = ClearedPlayer();
  caller.TimesChallenged.Set(4);
  caller.TimesLost.Set(2);
  EXPECT_FALSE(PlayedToday(caller, "891224"));
  // Stamps the date on the record, which PlayedToday then compares. With false the counts from
  // earlier turns stay; the second call passes true and clears both.
  BeginTurn(caller, "891224", false);
  EXPECT_TRUE(PlayedToday(caller, "891224"));
  EXPECT_FALSE(PlayedToday(caller, "891225"));
  EXPECT_EQ(caller.TimesChallenged.Get(), 4);
  BeginTurn(caller, "891225", true);
  EXPECT_EQ(caller.TimesChallenged.Get(), 0);
  EXPECT_EQ(caller.TimesLost.Get(), 0);
}

TEST(SettleChallenge, ACorrectAnswerWinsTheStakeAndThePosition) {
  Ladder ladder = LadderOfPoints({9000, 5000, 100});
  RecordChallenge(ladder, 2);
  // The fields are: answered correctly, the opponent's position, the position that earns the
  // defender's points (0 for nobody), and the stake.
  ChallengeOutcome won{true, 2, 0, 2500};
  SettleChallengePoints(ladder, 3, won, true);
  EXPECT_EQ(ladder.Entry(3).Points.Get(), 2600);
  // The records at 2 and 3 change places, so the loser is read at 3 from here on. The challenge
  // recorded for him at position 2 travels with him, and the question number 7 is written to his
  // record.
  SettleChallengeExchange(ladder, 3, won, 7);
  EXPECT_EQ(ladder.Entry(2).FullName.Get(), "PLAYER 3");
  EXPECT_EQ(ladder.Entry(3).FullName.Get(), "PLAYER 2");
  EXPECT_EQ(ladder.Entry(3).TimesChallenged.Get(), 1);
  EXPECT_EQ(ladder.Entry(3).TimesLost.Get(), 1);
  EXPECT_EQ(ladder.Entry(3).LostOnQuestion.Get(), 7);
  // The stake is not taken from the loser: the winner's 2500 are new points.
  EXPECT_EQ(ladder.Entry(3).Points.Get(), 5000);

  // Without points the exchange is the whole effect.
  Ladder plain = LadderOfPoints({0, 0});
  ChallengeOutcome plainWin{true, 1, 0, 2500};
  SettleChallengePoints(plain, 2, plainWin, false);
  SettleChallengeExchange(plain, 2, plainWin, 3);
  EXPECT_EQ(plain.Entry(1).FullName.Get(), "PLAYER 2");
  EXPECT_EQ(plain.Entry(1).Points.Get(), 0);

  // A correct answer after the stake fell to 0 still exchanges.
  Ladder penalised = LadderOfPoints({10, 10});
  ChallengeOutcome zero{true, 1, 0, 0};
  SettleChallengePoints(penalised, 2, zero, true);
  SettleChallengeExchange(penalised, 2, zero, 3);
  EXPECT_EQ(penalised.Entry(1).FullName.Get(), "PLAYER 2");
  EXPECT_EQ(penalised.Entry(1).Points.Get(), 10);
}

TEST(SettleChallenge, AFailedChallengeGivesTheDefender500) {
  Ladder ladder = LadderOfPoints({9000, 5000, 100});
  // The remaining stake of 1500 plays no part in a loss. The defender goes from 9000 to 9500 and
  // the caller keeps his 100.
  ChallengeOutcome lost{false, 1, 1, 1500};
  SettleChallengePoints(ladder, 3, lost, true);
  SettleChallengeExchange(ladder, 3, lost, 7);
  EXPECT_EQ(ladder.Entry(1).Points.Get(), 9500);
  EXPECT_EQ(ladder.Entry(3).Points.Get(), 100);
  EXPECT_EQ(ladder.Entry(3).FullName.Get(), "PLAYER 3");

  SettleChallengePoints(ladder, 3, lost, false);  // no points in effect
  EXPECT_EQ(ladder.Entry(1).Points.Get(), 9500);

  // Cut off before the guesses: no defender, nobody gains.
  SettleChallengePoints(ladder, 3, ChallengeOutcome{false, 1, 0, 2500}, true);
  EXPECT_EQ(ladder.Entry(1).Points.Get(), 9500);
}

TEST(SettleChallenge, TheTopPlayerPlaysForExtraPointsAlone) {
  std::int32_t stake = TopExtraStake("750");
  EXPECT_EQ(stake, 750);
  // The comma is skipped and the text behind the number ignored.
  EXPECT_EQ(TopExtraStake("1,000 pts"), 1000);

  Ladder ladder = LadderOfPoints({9000, 5000});
  // Opponent 0 means nobody was challenged, so the exchange leaves the ladder alone and only 9000
  // + 750 is booked.
  ChallengeOutcome won{true, 0, 0, stake};
  SettleChallengePoints(ladder, 1, won, true);
  SettleChallengeExchange(ladder, 1, won, 4);
  EXPECT_EQ(ladder.Entry(1).FullName.Get(), "PLAYER 1");
  EXPECT_EQ(ladder.Entry(1).Points.Get(), 9750);
  EXPECT_EQ(ladder.Entry(1).TimesLost.Get(), 0);

  SettleChallengePoints(ladder, 1, ChallengeOutcome{false, 0, 0, stake}, true);
  EXPECT_EQ(ladder.Entry(1).Points.Get(), 9750);
  EXPECT_EQ(ladder.Entry(2).Points.Get(), 5000);
}

}  // namespace
}  // namespace brimwold
