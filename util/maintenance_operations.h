// The twelve maintenance operations behind VORNUTIL's two pull-down menus.
//
// An operation is a plain function of the utility's context, `void ListUsers(UtilityContext&)`,
// kept in the file of its menu (util/player_maintenance.* for the user pull-down,
// util/question_maintenance.* for the question pull-down). It is added to its menu in
// MaintenanceMenus() (util/maintenance_operations.cpp) by item number, slot 0 for item 1:
//
//   operations.user[0] = ListUsers;               // "List users (Screen )"
//   operations.question[5] = EditQuestionFile;    // "Edit Question file"
//
// The shell runs the operation when its item is chosen and shows the pull-down again, with the
// item still highlighted, when it returns. An item whose slot is empty does nothing.
#pragma once

#include <array>
#include <functional>

#include "util/utility_context.h"

namespace brimwold {

using Operation = std::function<void(UtilityContext&)>;

inline constexpr int kPullDownItems = 6;

struct MaintenanceOperations {
  // User pull-down items 1-6: List users (Screen ), Print user list, Delete Users, Delete User
  // by Name, Verify users file, Edit User file.
  std::array<Operation, kPullDownItems> user;
  // Question pull-down items 1-6: Verify Question file, Merge New Question file, Convert
  // Question file to text file, Convert Question text file to Question file, Print Question
  // file, Edit Question file.
  std::array<Operation, kPullDownItems> question;
};

// The operations the program runs.
MaintenanceOperations MaintenanceMenus();

}  // namespace brimwold
