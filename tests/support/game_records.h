// The game's records for the tests: player records built field by field over a background
// whose bytes show whether a program kept what it should, question records, and the files of
// both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/records/player_record.h"
#include "game/records/question_record.h"
#include "platform/base/record_fields.h"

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

// The bytes of one record as a file holds it.
template <FixedRecord Record>
std::string RecordText(const Record& record) {
  auto bytes = RecordBytes(record);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The bytes of a player file holding these records in order.
std::string PlayerFileBytes(const std::vector<PlayerRecord>& records);

// A question record of this question and answer, every other byte zero.
QuestionRecord QuestionOf(std::string_view question, std::string_view answer);

// A question file (QUESTION.DAT) of these questions and answers, behind its header record; the
// header counts them unless `header` gives its text (a stale count).
std::string QuestionFileBytes(const std::vector<std::pair<std::string, std::string>>& questions,
                              const std::string& header = "");

}  // namespace brimwold::testing
