// VORNCFG: writes the configuration file prompt by prompt, after backing up the old one
// to "VORNCNF.bak" and offering each of its values.
#pragma once

#include <optional>

#include "door/caller_line.h"
#include "door/caller_output.h"
#include "door/door_devices.h"
#include "door/file_access.h"
#include "door/layer_state.h"
#include "platform/console/line_input.h"
#include "platform/runtime/run_time_error.h"

namespace brimwold {

// What the dialogue shows its text with: the door's caller output without a caller, so only on
// the local screen, in the colours of the default table.
struct ConfigOutput {
  explicit ConfigOutput(const DoorDevices& devices);

  const DoorDevices& devices;
  LayerState state;
  CallerLine line;  // none: there is no caller
  LayerFiles files;
  CallerOutput output;
};

// The whole dialogue. The answers are lines of `in` (a line that is not there counts as Enter),
// the configuration file's name taken as typed and its lines in the PC character set. nullopt
// for an orderly end; otherwise what stopped the program.
std::optional<RunTimeError> RunConfigProgram(ConfigOutput& out, LineInput& in);

}  // namespace brimwold
