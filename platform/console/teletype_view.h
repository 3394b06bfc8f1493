// The local screen of the line-mode programs: no drawing of the model, every text goes straight
// to the terminal as it is written, as on a teletype. The terminal interprets the escapes itself;
// CP437 is translated when it shows UTF-8.
#pragma once

#include <string_view>

#include "platform/console/local_screen.h"

namespace brimwold {

class TeletypeView final : public ScreenView {
 public:
  TeletypeView();  // standard output, translated when the locale is UTF-8
  TeletypeView(int fd, bool translate) : fd_(fd), translate_(translate) {}
  ~TeletypeView() override;  // a terminal that was sent colours gets its plain colours back
  TeletypeView(const TeletypeView&) = delete;
  TeletypeView& operator=(const TeletypeView&) = delete;

  void Present(const LocalScreen&) override {}
  void Transcript(std::string_view text) override;
  void Cleared() override;

 private:
  int fd_;
  bool translate_;
  bool escapesSent_ = false;
};

}  // namespace brimwold
