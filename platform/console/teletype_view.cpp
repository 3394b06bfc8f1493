#include "platform/console/teletype_view.h"

#include <unistd.h>

#include "platform/base/control_bytes.h"
#include "platform/base/cp437.h"
#include "platform/base/descriptor_io.h"

namespace brimwold {

TeletypeView::TeletypeView() : TeletypeView(STDOUT_FILENO, LocaleIsUtf8()) {}

TeletypeView::~TeletypeView() {
  if (escapesSent_) WriteAllTo(fd_, "\x1b[0m");
}

// A write that fails drops the text; the program carries on with its files.
void TeletypeView::Transcript(std::string_view text) {
  if (text.find(kEsc) != std::string_view::npos) escapesSent_ = true;
  if (translate_) {
    WriteAllTo(fd_, TeletypeText(text));
  } else {
    WriteAllTo(fd_, text);
  }
}

void TeletypeView::Cleared() { WriteAllTo(fd_, "\x1b[2J\x1b[H"); }

}  // namespace brimwold
