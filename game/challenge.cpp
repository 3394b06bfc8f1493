/*
 * Works out who may be challenged and for what stake, hides and compares the answer, and settles
 * the result, with no input or output of its own. The position and stake of a chosen offer come
 * back later in a ChallengeOutcome, on which the two settling functions act. Points must be
 * settled before the exchange, because both steps use positions as indexes and the exchange moves
 * the players.
 */
#include "game/challenge.h"

#include <algorithm>

#include "platform/base/text_utils.h"

namespace brimwold {
namespace {

constexpr std::array<std::string_view, kMaxChances> kGuessOrdinals = {
    "First", "Second", "Third", "Fourth", "Fifth",
    "Sixth", "Seventh", "Eighth", "Ninth", "Tenth"};
constexpr std::size_t kMaxAnswerLength = 40;

}  // namespace

std::string_view GuessOrdinal(int guess) {
  int k = std::clamp(guess, 1, kMaxChances);
  return kGuessOrdinals[static_cast<std::size_t>(k - 1)];
}

std::array<ChallengeOffer, 3> ChallengeOffers(int callerIndex) {
  // Below entry 29 the offer stays at 26-28. Near the top the floors 1, 2 and 3 keep the positions
  // distinct: caller 2 gets 1, 2 and 3, of which only 1 is above him, and caller 4 gets all three.
  int p = std::min(callerIndex, kLowestOfferedFrom);
  int a = std::max(p - 3, 1);
  int b = std::max(p - 2, 2);
  int c = std::max(p - 1, 3);
  // Only players above the caller: the top player is never offered himself.
  return {{{a, 2500, a < p}, {b, 2000, b < p}, {c, 1500, c < p}}};
}

OfferChoice ChooseOpponent(const std::array<ChallengeOffer, 3>& offers, std::string_view reply) {
  std::string upper = UpperText(reply);
  if (upper == "Q") return {OfferReply::Quit, {}};
  int n = TextToInt(upper);
  for (const ChallengeOffer& offer : offers) {
    // The flag is tested too, since an entry that is not offered still carries a position: caller
    // 2 typing 3 gets Invalid.
    if (offer.Offered && offer.Position == n) return {OfferReply::Chosen, offer};
  }
  return {OfferReply::Invalid, {}};
}

std::int32_t TopExtraStake(std::string_view topExtraPoints) { return TextToInt(topExtraPoints); }

MaskedAnswer MaskAnswer(std::string_view answerText) {
  MaskedAnswer m;
  // Cut before the mask is copied from it, so both strings have equal length and an index in one
  // fits the other.
  m.Answer = UpperText(answerText).substr(0, kMaxAnswerLength);
  m.Mask = m.Answer;
  for (char& c : m.Mask) {
    if (c >= 'A' && c <= 'Z') {
      c = '*';
    } else if (c >= '0' && c <= '9') {
      c = 'N';
    }
  }
  return m;
}

bool GuessIsCorrect(const MaskedAnswer& masked, std::string_view guess) {
  return UpperText(guess) == masked.Answer;
}

void RevealGuess(MaskedAnswer& masked, std::string_view guess) {
  std::string upper = UpperText(guess);
  std::size_t n = std::min(upper.size(), masked.Answer.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Hits stay in the mask from guess to guess. For PARIS, masked *****, the guess PASTA gives
    // PA***.
    if (upper[i] == masked.Answer[i]) masked.Mask[i] = upper[i];
  }
}

std::int32_t ReducedStake(std::int32_t stake, std::int32_t wrongGuessPoints) {
  return std::max<std::int32_t>(stake - wrongGuessPoints, 0);
}

bool PlayedToday(const PlayerRecord& caller, std::string_view today) {
  return caller.LastOn.Get() == today;
}

void BeginTurn(PlayerRecord& caller, std::string_view today, bool resetChallengeCounts) {
  caller.LastOn.Set(today);
  if (resetChallengeCounts) {
    caller.TimesChallenged.Set(0);
    caller.TimesLost.Set(0);
  }
}

void RecordChallenge(Ladder& ladder, int opponentIndex) {
  PlayerRecord& opponent = ladder.Entry(opponentIndex);
  opponent.TimesChallenged.Set(opponent.TimesChallenged.Get() + 1);
}

ChallengePoints SettleChallengePoints(Ladder& ladder, int callerIndex,
                                      const ChallengeOutcome& outcome, bool pointsInEffect) {
  ChallengePoints given;
  if (!pointsInEffect) return given;
  if (outcome.AnsweredCorrectly) {
    PlayerRecord& caller = ladder.Entry(callerIndex);
    // Added in 64 bits, so that the sum itself cannot overflow.
    caller.Points.Set(static_cast<std::int64_t>(caller.Points.Get()) + outcome.Stake);
    given.Caller = outcome.Stake;
  } else if (outcome.DefenderIndex > 0) {
    PlayerRecord& defender = ladder.Entry(outcome.DefenderIndex);
    defender.Points.Set(static_cast<std::int64_t>(defender.Points.Get()) + kDefenderPoints);
    given.Defender = kDefenderPoints;
  }
  return given;
}

bool SettleChallengeExchange(Ladder& ladder, int callerIndex, const ChallengeOutcome& outcome,
                             int nextQuestionNumber) {
  if (!outcome.AnsweredCorrectly || outcome.OpponentIndex <= 0) return false;
  ExchangePositions(ladder, callerIndex, outcome.OpponentIndex, nextQuestionNumber);
  return true;
}

}  // namespace brimwold
