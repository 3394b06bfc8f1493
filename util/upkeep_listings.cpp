/*
 * Turns the raw bytes of a player file or a question file into one finished string, as text, CSV
 * or JSON; it opens no file and prints nothing itself. Both listings first gather their records
 * into a vector, so the three forms show the same records in the same order and the text form can
 * end with their count. For CSV and JSON the stored text is turned into UTF-8 field by field, then
 * handed to a shared line or array writer that sets separators and line ends. Nothing is kept
 * between calls, and `utf8` touches the text form alone.
 */
#include "util/upkeep_listings.h"

#include <cstdint>
#include <span>
#include <vector>

#include "game/records/question_record.h"
#include "game/web_standings.h"
#include "platform/base/cp437.h"
#include "platform/base/text_utils.h"
#include "platform/base/web_text.h"
#include "util/player_maintenance.h"
#include "util/question_maintenance.h"

namespace brimwold {
namespace {

// The text form's heading: List users' (without the blank its window puts before the lines),
// with the column its lines end in named too.
std::string PlayerHeading() { return std::string(kListHeading.substr(1)) + " Sex"; }

// Zero takes the plural: 0 gives "0 players", 1 gives "1 player".
std::string Count(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// A one-character field: the blank of a sex not asked yet is no character.
std::string SexText(char sex) { return sex == ' ' ? "" : Utf8FromCp437(std::string(1, sex)); }

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The comma goes before a field rather than after it, so a line never ends in a spare one.
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  return line + "\n";
}

// A JSON document of one array, one element a line.
std::string JsonArray(std::string_view key, const std::vector<std::string>& elements) {
  // Neither the key nor the elements are escaped here: an element must come in as finished JSON.
  std::string out = "{\n  \"" + std::string(key) + "\": [";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    out += i == 0 ? "\n    " : ",\n    ";
    out += elements[i];
  }
  // With no elements the bracket closes on the line that opened it, as in "players": []; otherwise
  // it closes on a line of its own.
  out += elements.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

std::vector<QuestionRecord> QuestionsOf(std::string_view bytes) {
  std::vector<QuestionRecord> records;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // Starting one record in skips the header. The bound adds to `at` instead of subtracting from
  // size(), which would wrap round for a file shorter than a record. In a file of 3.5 records,
  // records 1 and 2 are read and the half is dropped; an empty or header-only file gives none.
  for (std::size_t at = sizeof(QuestionRecord); at + sizeof(QuestionRecord) <= bytes.size();
       at += sizeof(QuestionRecord)) {
    records.push_back(
        RecordFromBytes<QuestionRecord>(std::span(data + at, sizeof(QuestionRecord))));
  }
  return records;
}

}  // namespace

std::string PlayerListing(std::string_view playerFile, ListingForm form, bool utf8) {
  std::vector<PlayerRecord> players;
  for (const PlayerRecord& record : PlayerRecordsOf(playerFile)) {
    // Filtered before the form is chosen, so a free record is neither printed nor counted.
    if (IsPlayer(record)) players.push_back(record);
  }
  std::string out;
  switch (form) {
    case ListingForm::Text:
      out = PlayerHeading() + "\n";
      // Laid out in the PC set, one column a byte, and only then turned into the locale's.
      for (const PlayerRecord& p : players) {
        out += TextForLocale(PlayerListLine(p, p.FullName.Get()), utf8) + "\n";
      }
      return out + Count(players.size(), "player", "players") + "\n";
    case ListingForm::Csv:
      out = CsvLine({"position", "name", "last_on", "last_turn", "times_challenged", "times_lost",
                     "points", "sex"});
      for (const PlayerRecord& p : players) {
        // The fields must keep the order of the heading above. LastOn goes out twice: as stored,
        // and as the date LastTurnDate makes of it.
        out += CsvLine({std::to_string(p.Position.Get()), Utf8FromCp437(p.FullName.Get()),
                        Utf8FromCp437(p.LastOn.Get()), LastTurnDate(p.LastOn.Get()),
                        std::to_string(p.TimesChallenged.Get()),
                        std::to_string(p.TimesLost.Get()), std::to_string(p.Points.Get()),
                        SexText(p.Sex)});
      }
      return out;
    case ListingForm::Json: {
      std::vector<std::string> elements;
      for (const PlayerRecord& p : players) {
        // An empty date becomes null in JSON, where the CSV row passes the empty text on.
        const std::string lastTurn = LastTurnDate(p.LastOn.Get());
        elements.push_back(
            "{\"position\": " + std::to_string(p.Position.Get()) +
            ", \"name\": " + JsonQuoted(Utf8FromCp437(p.FullName.Get())) +
            ", \"last_on\": " + JsonQuoted(Utf8FromCp437(p.LastOn.Get())) +
            ", \"last_turn\": " + (lastTurn.empty() ? "null" : JsonQuoted(lastTurn)) +
            ", \"times_challenged\": " + std::to_string(p.TimesChallenged.Get()) +
            ", \"times_lost\": " + std::to_string(p.TimesLost.Get()) +
            ", \"points\": " + std::to_string(p.Points.Get()) +
            ", \"sex\": " + JsonQuoted(SexText(p.Sex)) + "}");
      }
      return JsonArray("players", elements);
    }
  }
  // Each case above returns, so only a form outside the three gets here, with an empty string.
  return out;
}

std::string QuestionListing(std::string_view questionFile, ListingForm form, bool utf8) {
  const std::vector<QuestionRecord> questions = QuestionsOf(questionFile);
  std::string out;
  switch (form) {
    case ListingForm::Text:
      for (std::size_t i = 0; i < questions.size(); ++i) {
        // Counted from the record's place, not stored in it: removing a question renumbers those
        // after it.
        const int number = static_cast<int>(i + 1);
        // A question takes two lines but counts once at the end: 5 questions give 10 lines, then
        // "5 questions".
        out += TextForLocale(PrintedQuestionLine(number, questions[i]), utf8) + "\n";
        out += TextForLocale(PrintedAnswerLine(questions[i]), utf8) + "\n";
      }
      return out + Count(questions.size(), "question", "questions") + "\n";
    case ListingForm::Csv:
      out = CsvLine({"number", "question", "answer"});
      for (std::size_t i = 0; i < questions.size(); ++i) {
        out += CsvLine({std::to_string(i + 1), Utf8FromCp437(questions[i].QuestionText.Get()),
                        Utf8FromCp437(questions[i].AnswerText.Get())});
      }
      return out;
    case ListingForm::Json: {
      std::vector<std::string> elements;
      for (std::size_t i = 0; i < questions.size(); ++i) {
        elements.push_back("{\"number\": " + std::to_string(i + 1) + ", \"question\": " +
                           JsonQuoted(Utf8FromCp437(questions[i].QuestionText.Get())) +
                           ", \"answer\": " +
                           JsonQuoted(Utf8FromCp437(questions[i].AnswerText.Get())) + "}");
      }
      return JsonArray("questions", elements);
    }
  }
  return out;
}

}  // namespace brimwold
