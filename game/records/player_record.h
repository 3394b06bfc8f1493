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

static_assert(FixedRecord<PlayerRecord>);
static_assert(sizeof(PlayerRecord) == 83);

}  // namespace brimwold
