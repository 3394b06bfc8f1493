// What every part of the door layer works on: the program's devices, the visit's shared state,
// the caller's line and the layer's file access. Each part keeps its own workings beside these.
#pragma once

#include "door/caller_line.h"
#include "door/door_devices.h"
#include "door/file_access.h"
#include "door/layer_state.h"

namespace brimwold {

struct LayerContext {
  const DoorDevices& devices;
  LayerState& state;
  CallerLine& line;
  LayerFiles& files;
};

class LayerPart {
 protected:
  explicit LayerPart(const LayerContext& context)
      : clock_(*context.devices.clock),
        screen_(*context.devices.screen),
        keyboard_(*context.devices.keyboard),
        devices_(context.devices),
        state_(context.state),
        line_(context.line),
        files_(context.files) {}

  Clock& clock_;
  LocalScreen& screen_;
  Keyboard& keyboard_;
  const DoorDevices& devices_;
  LayerState& state_;
  CallerLine& line_;
  LayerFiles& files_;
};

}  // namespace brimwold
