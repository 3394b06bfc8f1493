#include "util/maintenance_operations.h"

namespace brimwold {

MaintenanceOperations MaintenanceMenus() {
  MaintenanceOperations operations;
  return operations;
}

}  // namespace brimwold
