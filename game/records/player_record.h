// The player file's record: one player of the ladder, 83 bytes, as the door, the maintenance
// utility and the player-file tool read and write it.
#pragma once

#include "platform/base/record_fields.h"

namespace brimwold {

struct PlayerRecord {
  PascalText<15> LastName;
  PascalText<15> FirstName;
  PascalText<30> FullName;
  PascalText<6> LastOn;  // yymmdd of the last turn; empty before the first
  Int16Le Position;
  Int16Le TimesChallenged;
  Int16Le TimesLost;
  Int16Le LostOnQuestion;
  Int32Le Points;
  char Sex;  // 'M', 'F' or a blank while not yet asked
};

// LastOn's two-digit year in full: 80-99 are the 1900s (the sysop's first record carries
// 800101), 00-79 the 2000s.
constexpr int LastOnYear(int twoDigits) {
  return twoDigits >= 80 ? 1900 + twoDigits : 2000 + twoDigits;
}

static_assert(FixedRecord<PlayerRecord>);
static_assert(sizeof(PlayerRecord) == 83);

}  // namespace brimwold
