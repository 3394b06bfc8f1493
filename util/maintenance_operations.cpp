#include "util/maintenance_operations.h"

#include "util/question_maintenance.h"

namespace brimwold {

MaintenanceOperations MaintenanceMenus() {
  MaintenanceOperations operations;
  operations.question[0] = VerifyQuestionFile;
  operations.question[1] = MergeNewQuestionFile;
  operations.question[2] = ConvertQuestionFileToTextFile;
  operations.question[3] = ConvertQuestionTextFileToQuestionFile;
  operations.question[4] = PrintQuestionFile;
  operations.question[5] = EditQuestionFile;
  return operations;
}

}  // namespace brimwold
