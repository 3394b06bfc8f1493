#include "platform/console/terminal_view.h"

#include <algorithm>

#include "platform/base/cp437.h"
#include "platform/base/descriptor_io.h"

namespace brimwold {
namespace {

// The PC orders its colour bits blue-green-red, ANSI red-green-blue; the map is its own inverse.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void AppendCursorTo(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

}  // namespace

std::string TerminalColour(std::uint8_t attribute) {
  std::string out = "\x1b[0;";
  int fore = kPcToAnsi[attribute & 0x07];
  // Bright foregrounds as the bright colour set rather than bold, so the glyphs keep their weight.
  AppendNumber(out, (attribute & 0x08) ? 90 + fore : 30 + fore);
  out += ';';
  AppendNumber(out, 40 + kPcToAnsi[(attribute >> 4) & 0x07]);
  if (attribute & 0x80) out += ";5";
  out += 'm';
  return out;
}

TerminalView::TerminalView(int outputFd, bool utf8) : outputFd_(outputFd), utf8_(utf8) {}

TerminalView::~TerminalView() {
  if (!everDrawn_) return;
  std::string out = "\x1b[0m";
  if (Small() && size_.rows >= 2) {
    // The notice goes; the shell goes on from its row, or from the last screen's cursor.
    AppendCursorTo(out, 1, size_.rows);
    out += "\x1b[2K";
    if (leaveAtCursor_) AppendCursorTo(out, cursorColumn_, cursorRow_);
  } else if (leaveAtCursor_) {
    AppendCursorTo(out, cursorColumn_, cursorRow_);
  } else {
    AppendCursorTo(out, 1, LocalScreen::kRows);
    out += "\r\n";
  }
  WriteAllTo(outputFd_, out);
}

void TerminalView::AppendGlyph(std::string& out, std::uint8_t ch) const {
  if (utf8_) {
    AppendCp437Glyph(out, ch);
  } else {
    out.push_back(ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : (ch == 0 ? ' ' : '?'));
  }
}

int TerminalView::ShownRows() const {
  int rows = Small() ? size_.rows - 1 : size_.rows;
  return std::clamp(rows, 1, LocalScreen::kRows);
}

int TerminalView::ShownColumns() const { return std::min(size_.columns, LocalScreen::kColumns); }

int TerminalView::TopFor(const LocalScreen& screen) const {
  return std::max(1, screen.Row() - ShownRows() + 1);
}

void TerminalView::AppendSmallNotice(std::string& out) const {
  if (!Small() || size_.rows < 2) return;
  std::string text = " " + smallNotice_ + "; this terminal has " + std::to_string(size_.columns) +
                     " x " + std::to_string(size_.rows) + " ";
  AppendCursorTo(out, 1, size_.rows);
  out += TerminalColour(0x70);
  out.append(text, 0, static_cast<std::size_t>(size_.columns));
}

void TerminalView::Present(const LocalScreen& screen) {
  if (int top = TopFor(screen); top != top_) {
    top_ = top;
    drawn_ = false;
  }
  if (drawn_ && screen.Generation() == generation_ && !bellPending_) return;
  std::string out;
  // The cursor is hidden while it runs about the screen, then shown where the model has it
  // unless the program has hidden it; the session shows it again at the end.
  out += "\x1b[?25l";
  if (!drawn_) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    AppendSmallNotice(out);
  }
  int attribute = -1;  // unknown to the terminal
  int atColumn = 0;    // where the terminal cursor is, 0 when unknown
  int atRow = 0;
  const int columns = ShownColumns();
  const int bottom = top_ + ShownRows() - 1;
  for (int row = top_; row <= bottom; ++row) {
    for (int column = 1; column <= columns; ++column) {
      ScreenCell cell = screen.Cell(column, row);
      ScreenCell& shown = shown_[(row - 1) * LocalScreen::kColumns + (column - 1)];
      if (drawn_ && cell == shown) continue;
      if (atColumn != column || atRow != row) AppendCursorTo(out, column, row - top_ + 1);
      if (cell.attribute != attribute) {
        out += TerminalColour(cell.attribute);
        attribute = cell.attribute;
      }
      AppendGlyph(out, cell.character);
      shown = cell;
      // After the last column the terminal's cursor position depends on its wrap handling.
      atColumn = column < columns ? column + 1 : 0;
      atRow = row;
    }
  }
  if (bellPending_) out += '\a';
  cursorColumn_ = std::min(screen.Column(), columns);
  cursorRow_ = std::min(screen.Row(), bottom) - top_ + 1;
  AppendCursorTo(out, cursorColumn_, cursorRow_);
  if (screen.CursorVisible()) out += "\x1b[?25h";
  WriteAllTo(outputFd_, out);
  drawn_ = everDrawn_ = true;
  bellPending_ = false;
  generation_ = screen.Generation();
}

void HeadlessView::Transcript(std::string_view text) {
  pending_.append(text);
  if (pending_.size() >= kTranscriptBlock) Flush();
}

void HeadlessView::Flush() {
  if (pending_.empty()) return;
  WriteAllTo(outputFd_, pending_);
  pending_.clear();
}

}  // namespace brimwold
