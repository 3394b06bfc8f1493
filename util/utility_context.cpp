#include "util/utility_context.h"

#include <algorithm>
#include <string>
#include <vector>

namespace brimwold {

using namespace util_colour;

UtilityContext::UtilityContext(const UtilityDevices& devices)
    : screen_(*devices.screen),
      clock_(*devices.clock),
      hangup_(devices.hangup),
      editor_(*devices.screen, *devices.keyboard, *devices.clock),
      windows_(*devices.screen, *devices.clock) {
  editor_.SetHangupFlag(devices.hangup);
  windows_.SetInsideListener([this](int column, int row) { editor_.SetWindowOrigin(column, row); });
}

KeyCode UtilityContext::ReadKey() {
  LastKey = editor_.ReadKeyCode();
  return LastKey;
}

void UtilityContext::PauseBox() {
  if (NonStop) return;
  windows_.OpenWindow(kPauseBoxTop, 1, 3, 80, kYellowOnBlue, kGreyOnBlue, frame_style::kSingle, 0, false, false);
  if (NonStopOffered) {
    windows_.Write(std::string(20, ' ') + "Press [N]on-stop or any key to continue");
  } else {
    windows_.Write(std::string(22, ' ') + "Press any key to continue ...");
  }
  windows_.ShowCursor();
  if (ReadKey() == 'n' || LastKey == 'N') NonStop = true;
  windows_.HideCursor();
  windows_.CloseWindow();
}

namespace {

// Room for a line of the box on the 80 columns, with a blank and the frame on each side.
constexpr std::size_t kErrorBoxLineMax = 74;

// The message in lines that fit: a new line at each "\n", and a line too long broken at a blank.
std::vector<std::string> BoxLines(std::string_view message) {
  std::vector<std::string> lines;
  for (;;) {
    std::size_t end = std::min(message.find('\n'), message.size());
    std::size_t next = end + 1;
    if (end > kErrorBoxLineMax) {
      end = message.rfind(' ', kErrorBoxLineMax);
      if (end == std::string_view::npos || end == 0) end = kErrorBoxLineMax;
      next = message[end] == ' ' ? end + 1 : end;
    }
    lines.emplace_back(message.substr(0, end));
    if (next > message.size()) return lines;
    message.remove_prefix(next);
  }
}

}  // namespace

void UtilityContext::ErrorBox(std::string_view message, std::uint8_t shadowColour) {
  windows_.ClearWindow();
  // The message is centred between columns 20 and 60; the box, from column 20 to 59, grows to
  // keep a blank between it and each side of the frame, and a row for each further line.
  const std::vector<std::string> lines = BoxLines(message);
  int length = 0;
  for (const std::string& line : lines) length = std::max(length, static_cast<int>(line.size()));
  const int first = (20 + 60) / 2 - length / 2;
  const int left = std::clamp(first - 2, 1, 20);
  const int right = std::clamp(first + length + 1, 59, LocalScreen::kColumns);
  const int rows = static_cast<int>(lines.size());
  windows_.OpenWindow(13, left, 5 + rows, right - left + 1, kWhiteOnBlue, kWhiteOnBlue,
                      frame_style::kDouble, shadowColour, true, true);
  for (int i = 0; i < rows; ++i) windows_.CentreAt(15 + i, 20, 60, lines[i], kWhiteOnBlue);
  windows_.CentreAt(16 + rows, 20, 60, "Press any key to continue ", kYellowOnBlue);
  ReadKey();
  windows_.CloseWindow();
}

void UtilityContext::PrintLine(std::string_view text) {
  screen_.Present();
  if (!printout_) {
    printout_ = std::make_unique<Printout>(kPrinterNumber);
    printout_->SetInterruptFlag(hangup_);
  }
  std::string line(text);
  line += "\r\n";
  if (int error = printout_->Print(line); error != 0) RunTimeStop(error);
}

void UtilityContext::FinishPrintout() {
  if (!printout_) return;
  screen_.Present();
  std::unique_ptr<Printout> printout = std::move(printout_);
  if (int error = printout->Finish(); error != 0) RunTimeStop(error);
}

bool UtilityContext::PrinterReady() {
  if (PrinterAvailable(kPrinterNumber)) return true;
  ErrorBox("No printer: set LPT1 to a file or device, or install lp");
  return false;
}

bool UtilityContext::PrintoutStopped() {
  while (std::optional<KeyCode> key = editor_.PressedKey()) {
    if (*key == keycode::kEsc) return true;
  }
  return false;
}

}  // namespace brimwold
