/*
 * Ties the maintenance functions to the numbered items of the two pull-downs, returning a new
 * table by value on each call.
 */
#include "util/maintenance_operations.h"

#include "util/player_maintenance.h"
#include "util/question_maintenance.h"

namespace brimwold {

MaintenanceOperations MaintenanceMenus() {
  MaintenanceOperations operations;
  // Every slot has the same type, so swapped lines still compile but run the wrong operation under
  // a label.
  operations.user[0] = ListUsers;
  operations.user[1] = PrintUserList;
  operations.user[2] = DeleteUsers;
  operations.user[3] = DeleteUserByName;
  operations.user[4] = VerifyUsersFile;
  operations.user[5] = EditUserFile;
  operations.question[0] = VerifyQuestionFile;
  operations.question[1] = MergeNewQuestionFile;
  operations.question[2] = ConvertQuestionFileToTextFile;
  operations.question[3] = ConvertQuestionTextFileToQuestionFile;
  operations.question[4] = PrintQuestionFile;
  operations.question[5] = EditQuestionFile;
  return operations;
}

}  // namespace brimwold
