// The door's visit from the layer's start to the return to the BBS.
#pragma once

#include "door/door_layer.h"

namespace brimwold {

// Runs one caller's visit over an initialised layer. It never returns: every path ends in
// DoorEnd, or in the layer's fatal-error path for a failing game file (both throw DoorExit).
[[noreturn]] void RunVisit(DoorLayer& door);

}  // namespace brimwold
