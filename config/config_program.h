// VORNCFG: writes the configuration file prompt by prompt, after backing up the old one
// to "VORNCNF.bak" and offering each of its values.
#pragma once

#include <optional>

#include "door/door_layer.h"
#include "platform/console/line_input.h"
#include "platform/runtime/run_time_error.h"

namespace brimwold {

// The whole dialogue. Text goes to the layer's local screen in the colours of its table; the
// answers are lines of `in` (a line that is not there counts as Enter), the configuration
// file's name taken as typed and its lines in the PC character set. nullopt for an orderly
// end; otherwise what stopped the program.
std::optional<RunTimeError> RunConfigProgram(DoorLayer& layer, LineInput& in);

}  // namespace brimwold
