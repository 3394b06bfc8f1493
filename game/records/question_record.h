// The question file's and the next-question file's record, 82 bytes.
#pragma once

#include "platform/base/record_fields.h"

namespace brimwold {

struct QuestionRecord {
  PascalText<60> QuestionText;
  PascalText<20> AnswerText;
};

static_assert(FixedRecord<QuestionRecord>);
static_assert(sizeof(QuestionRecord) == 82);

}  // namespace brimwold
