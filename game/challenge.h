// The rules of a challenge that need nobody on the line: which players a caller may challenge
// and for how much, the masked answer and what a guess reveals, the stake after a wrong guess,
// and how the result is settled on the ladder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_file.h"  // kMaxChances: Chances is never above it
#include "game/ladder.h"

namespace brimwold {

inline constexpr std::int32_t kDefenderPoints = 500;  // to the opponent who held off a challenge
inline constexpr int kLowestOfferedFrom = 29;          // callers further down are offered 26-28

// "First" ... "Tenth", for the guess prompt; guess k (1-10) uses GuessOrdinal(k).
std::string_view GuessOrdinal(int guess);

struct ChallengeOffer {
  int Position = 0;
  std::int32_t Stake = 0;
  bool Offered = false;  // only a position above the caller's
};

// The three lines of the offer (A 2500, B 2000, C 1500) for the caller in entry `callerIndex`.
std::array<ChallengeOffer, 3> ChallengeOffers(int callerIndex);

enum class OfferReply { Chosen, Quit, Invalid };

struct OfferChoice {
  OfferReply Reply = OfferReply::Invalid;
  ChallengeOffer Offer;  // when Chosen
};

// The caller's reply to the offer: "Q" (in any case) quits, otherwise its digits must name one
// of the offered positions.
OfferChoice ChooseOpponent(const std::array<ChallengeOffer, 3>& offers, std::string_view reply);

// The top player's stake: the number of the TopExtraPoints setting as written.
std::int32_t TopExtraStake(std::string_view topExtraPoints);

struct MaskedAnswer {
  std::string Answer;  // the answer upper-cased, at most 40 characters
  std::string Mask;    // letters as '*', digits as 'N', every other character as it is
};

MaskedAnswer MaskAnswer(std::string_view answerText);

// The guess (upper-cased here) is right when it equals the answer exactly.
bool GuessIsCorrect(const MaskedAnswer& masked, std::string_view guess);

// Shows in the mask every character the guess has in the right place.
void RevealGuess(MaskedAnswer& masked, std::string_view guess);

// The stake after a wrong guess under the penalty rule; never below 0.
std::int32_t ReducedStake(std::int32_t stake, std::int32_t wrongGuessPoints);

// Once a day: the caller's LastOn is today's stamp.
bool PlayedToday(const PlayerRecord& caller, std::string_view today);

// The caller elected to play: the day is stamped, and the counts cleared under that setting.
void BeginTurn(PlayerRecord& caller, std::string_view today, bool resetChallengeCounts);

// The opponent is chosen: he counts one more challenge.
void RecordChallenge(Ladder& ladder, int opponentIndex);

struct ChallengeOutcome {
  bool AnsweredCorrectly = false;
  int OpponentIndex = 0;  // 0 = no opponent (the top player playing for extra points)
  int DefenderIndex = 0;  // the opponent of a failed challenge, 0 = none
  std::int32_t Stake = 0;
};

struct ChallengePoints {
  std::int32_t Caller = 0;
  std::int32_t Defender = 0;
};

// Points of a settled challenge, when points are in effect: the stake to a caller who answered,
// 500 to the defender of a failed challenge. Returns what each was given.
ChallengePoints SettleChallengePoints(Ladder& ladder, int callerIndex,
                                      const ChallengeOutcome& outcome, bool pointsInEffect);

// After the congratulations: a caller who answered against an opponent takes his position.
// True when the two changed places.
bool SettleChallengeExchange(Ladder& ladder, int callerIndex, const ChallengeOutcome& outcome,
                             int nextQuestionNumber);

}  // namespace brimwold
