/*
 * Builds the parts of the door layer in dependency order, each later part taking references to the
 * earlier ones, then installs callbacks for calls in the opposite direction. Until the constructor
 * body has run, those hooks are empty, so a part's own constructor cannot count on them.
 */
#include "door/door_layer.h"

#include <utility>

namespace brimwold {

// Each part is given what it asks of the others; the calls go up from output to input, the
// console and the session only through these hooks.
DoorLayer::DoorLayer(DoorDevices devices)
    : devices_(std::move(devices)),
      files_([screen = devices_.screen](std::string_view line) {
        // The pointer comes from the member, which is initialised first; the parameter has already
        // been moved from.
        screen->Write(line);
        screen->Write("\r\n");
      }),
      context_{devices_, *this, line_, files_},
      output_(context_),
      input_(context_, output_),
      console_(context_, output_, input_),
      session_(context_, output_, input_, console_) {
  // These lambdas hold this object's address, so the layer must stay where it was built.
  auto timeLeft = [this] { return session_.TimeLeft(); };
  auto showAndLog = [this](std::string_view text, bool show) { session_.ShowAndLog(text, show); };
  auto statusLine = [this](int page) { console_.StatusLine(page); };
  // The display switch is read at each call, so a change takes effect with the next text sent.
  output_.SetHooks({
      .serveSysop = [this] { console_.LocalKeyDuringOutput(); },
      .carrierCheck = [this] { input_.CarrierCheck(); },
      .timeLimitCheck = [this] { input_.TimeLimitCheck(); },
      .timeLeft = timeLeft,
      .promptLine = [this](std::string_view p, std::string_view h) { input_.PromptLine(p, h); },
      .promptInput = [this](std::string_view p, std::string_view h) { input_.PromptInput(p, h); },
      .statusLine = statusLine,
      .print = [this](std::string_view text) { console_.PrintText(text); },
      .localDisplay = [this] { return Pcb.Display.On(); },
  });
  input_.SetHooks({
      .sysopKey = [this](int scan) { console_.SysopKey(scan); },
      .statusLine = statusLine,
      .setActivity = [this](char code) { console_.SetActivity(code); },
      .showAndLog = showAndLog,
      .timeLeft = timeLeft,
  });
  // The session needs no hooks: built last, it holds the other three parts directly.
  console_.SetHooks({
      .showAndLog = showAndLog,
      .eventCheck = [this](bool atStart) { return session_.EventCheck(atStart); },
      .timeLeft = timeLeft,
  });
}

}  // namespace brimwold
