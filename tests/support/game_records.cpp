/*
 * Makes player and question records and joins them into the bytes of whole game files. Records are
 * laid end to end with nothing between them, so a record's place in the vector fixes its place in
 * the file.
 */
#include "tests/support/game_records.h"

#include <cstring>

namespace brimwold::testing {

PlayerRecord FilledPlayer(std::uint8_t byte) {
  PlayerRecord r;
  std::memset(&r, byte, sizeof r);
  return r;
}

PlayerRecord PatternedPlayer(int seed) {
  PlayerRecord r;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&r);
  // Neighbouring bytes differ, and so do records of neighbouring seeds: byte 0 is 14 for seed 2
  // and 21 for seed 3. Values wrap at 256.
  for (std::size_t i = 0; i < sizeof r; ++i) bytes[i] = static_cast<std::uint8_t>(seed * 7 + i);
  return r;
}

// "ANNA MARIE QUILL" gives the first name ANNA and the last name QUILL; the middle name stays only
// in the full name.
PlayerBuilder& PlayerBuilder::Named(std::string_view fullName) {
  FullName(fullName);
  FirstName(fullName.substr(0, fullName.find(' ')));
  // No blank: npos + 1 is 0, the whole name.
  return LastName(fullName.substr(fullName.find_last_of(' ') + 1));
}

PlayerBuilder& PlayerBuilder::LastName(std::string_view text) {
  record_.LastName.Set(text);
  return *this;
}

PlayerBuilder& PlayerBuilder::FirstName(std::string_view text) {
  record_.FirstName.Set(text);
  return *this;
}

PlayerBuilder& PlayerBuilder::FullName(std::string_view text) {
  record_.FullName.Set(text);
  return *this;
}

PlayerBuilder& PlayerBuilder::LastOn(std::string_view text) {
  record_.LastOn.Set(text);
  return *this;
}

PlayerBuilder& PlayerBuilder::Position(int value) {
  record_.Position.Set(value);
  return *this;
}

PlayerBuilder& PlayerBuilder::TimesChallenged(int value) {
  record_.TimesChallenged.Set(value);
  return *this;
}

PlayerBuilder& PlayerBuilder::TimesLost(int value) {
  record_.TimesLost.Set(value);
  return *this;
}

PlayerBuilder& PlayerBuilder::LostOnQuestion(int value) {
  record_.LostOnQuestion.Set(value);
  return *this;
}

PlayerBuilder& PlayerBuilder::Points(std::int32_t value) {
  record_.Points.Set(value);
  return *this;
}

PlayerBuilder& PlayerBuilder::Sex(char value) {
  record_.Sex = value;
  return *this;
}

std::string PlayerFileBytes(const std::vector<PlayerRecord>& records) {
  std::string bytes;
  for (const PlayerRecord& r : records) bytes += RecordText(r);
  return bytes;
}

QuestionRecord QuestionOf(std::string_view question, std::string_view answer) {
  QuestionRecord r;
  // Clears the bytes the two texts may not reach, so equal questions give equal file bytes.
  std::memset(&r, 0, sizeof r);
  r.QuestionText.Set(question);
  r.AnswerText.Set(answer);
  return r;
}

std::string QuestionFileBytes(const std::vector<std::pair<std::string, std::string>>& questions,
                              const std::string& header) {
  // The file opens with a record whose question text is the number of questions, so one question
  // makes two records, the first holding "1". A header that is not empty replaces that number,
  // which lets a test make it disagree with the records that follow.
  std::string bytes =
      RecordText(QuestionOf(header.empty() ? std::to_string(questions.size()) : header, "0"));
  for (const auto& [question, answer] : questions) bytes += RecordText(QuestionOf(question, answer));
  return bytes;
}

}  // namespace brimwold::testing
