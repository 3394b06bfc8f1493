// Player records for the tests: a record built field by field over a background whose bytes
// show whether a program kept what it should, and the player file of such records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/records/player_record.h"

namespace brimwold::testing {

// Backgrounds: every byte `byte`; or byte i being seed * 7 + i, so that each record's bytes
// are its own and a moved or rewritten byte shows.
PlayerRecord FilledPlayer(std::uint8_t byte);
PlayerRecord PatternedPlayer(int seed);

// Sets the fields a test names and leaves every other byte of the background as it is:
//   PlayerRecord r = PlayerBuilder(ClearedPlayer()).Named("ANN LEE").Points(10).Position(1);
class PlayerBuilder {
 public:
  explicit PlayerBuilder(const PlayerRecord& background) : record_(background) {}

  // FullName, with FirstName up to its first blank and LastName behind its last one.
  PlayerBuilder& Named(std::string_view fullName);
  PlayerBuilder& LastName(std::string_view text);
  PlayerBuilder& FirstName(std::string_view text);
  PlayerBuilder& FullName(std::string_view text);
  PlayerBuilder& LastOn(std::string_view text);
  PlayerBuilder& Position(int value);
  PlayerBuilder& TimesChallenged(int value);
  PlayerBuilder& TimesLost(int value);
  PlayerBuilder& LostOnQuestion(int value);
  PlayerBuilder& Points(std::int32_t value);
  PlayerBuilder& Sex(char value);

  operator PlayerRecord() const { return record_; }

 private:
  PlayerRecord record_;
};

// The bytes of a player file holding these records in order.
std::string PlayerFileBytes(const std::vector<PlayerRecord>& records);

}  // namespace brimwold::testing
