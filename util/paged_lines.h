// Lines an operation writes into its window, kept where the sysop can read them. The pause box
// covers the screen's three bottom rows, so a window reaching down to them can show only the
// rows above it at a pause: before a line would be written under the box, the full window is
// shown with the pause box and then cleared for the next lines. In non-stop mode nothing waits:
// the lines scroll within the rows above the box, so the last ones are in sight at the end.
#pragma once

#include "util/utility_context.h"

namespace brimwold {

class PagedLines {
 public:
  explicit PagedLines(UtilityContext& utility) : utility_(utility) {}

  // Room for `lines` more lines from the start of the cursor's row; called before each line,
  // and before a block of lines that belong together (totals shown at the next pause).
  void MakeRoom(int lines = 1);

 private:
  int VisibleRows() const;  // the rows of the current window's inside above the pause box
  int CursorRow() const;    // the cursor's row in the inside, from 1
  void ScrollUp(int lines);

  UtilityContext& utility_;
};

}  // namespace brimwold
