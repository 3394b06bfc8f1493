#include "util/maintenance_operations.h"

#include "util/player_maintenance.h"

namespace brimwold {

MaintenanceOperations MaintenanceMenus() {
  MaintenanceOperations operations;
  operations.user[0] = ListUsers;
  operations.user[1] = PrintUserList;
  operations.user[2] = DeleteUsers;
  operations.user[3] = DeleteUserByName;
  operations.user[4] = VerifyUsersFile;
  operations.user[5] = EditUserFile;
  return operations;
}

}  // namespace brimwold
