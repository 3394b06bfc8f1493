// The game's record layouts, byte for byte.
#include <gtest/gtest.h>

#include <cstddef>

#include "game/records/player_record.h"
#include "game/records/question_record.h"

namespace brimwold {
namespace {

// The fields follow one another without padding: Points starts at 78, not a multiple of four, and
// the single byte at 82 makes the size 83. Aligning Points would move it to 80 and make existing
// player files unreadable.
TEST(GameRecords, PlayerRecordLayout) {
  EXPECT_EQ(sizeof(PlayerRecord), 83u);
  EXPECT_EQ(offsetof(PlayerRecord, LastName), 0u);
  EXPECT_EQ(offsetof(PlayerRecord, FirstName), 16u);
  EXPECT_EQ(offsetof(PlayerRecord, FullName), 32u);
  EXPECT_EQ(offsetof(PlayerRecord, LastOn), 63u);
  EXPECT_EQ(offsetof(PlayerRecord, Position), 70u);
  EXPECT_EQ(offsetof(PlayerRecord, TimesChallenged), 72u);
  EXPECT_EQ(offsetof(PlayerRecord, TimesLost), 74u);
  EXPECT_EQ(offsetof(PlayerRecord, LostOnQuestion), 76u);
  EXPECT_EQ(offsetof(PlayerRecord, Points), 78u);
  EXPECT_EQ(offsetof(PlayerRecord, Sex), 82u);
}

// The answer field takes 82 - 61 = 21 bytes: a length byte and twenty characters.
TEST(GameRecords, QuestionRecordLayout) {
  EXPECT_EQ(sizeof(QuestionRecord), 82u);
  EXPECT_EQ(offsetof(QuestionRecord, QuestionText), 0u);
  EXPECT_EQ(offsetof(QuestionRecord, AnswerText), 61u);
}

}  // namespace
}  // namespace brimwold
