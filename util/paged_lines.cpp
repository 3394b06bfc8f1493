#include "util/paged_lines.h"

#include <algorithm>

namespace brimwold {

void PagedLines::MakeRoom(int lines) {
  const int row = CursorRow();
  const int overflow = row + lines - 1 - VisibleRows();
  if (overflow <= 0) return;
  TextWindows& windows = utility_.Windows();
  if (utility_.NonStop || row == 1) {
    // Nothing to show first (or no wait wanted): the lines above move up to make the room.
    ScrollUp(overflow);
    windows.GotoInWindow(1, std::max(1, row - overflow));
    return;
  }
  utility_.PauseBox();
  windows.ClearWindow();
}

int PagedLines::VisibleRows() const {
  TextWindows::Area inside = utility_.Windows().Inside();
  return std::max(1, std::min(inside.Bottom(), UtilityContext::kPauseBoxTop - 1) - inside.top + 1);
}

int PagedLines::CursorRow() const {
  return utility_.Screen().Row() - utility_.Windows().Inside().top + 1;
}

// A line feed on the inside's bottom row scrolls the whole inside by a line.
void PagedLines::ScrollUp(int lines) {
  TextWindows& windows = utility_.Windows();
  const int bottom = windows.Inside().height;
  for (int i = 0; i < lines; ++i) {
    windows.GotoInWindow(1, bottom);
    windows.Write("\n");
  }
}

}  // namespace brimwold
