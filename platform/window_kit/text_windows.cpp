/*
 * Keeps a stack of text windows on a character screen, draws their frames and shadows, and writes
 * text into the top one. Each entry holds the cells it covered and the cursor and colour in use
 * before it, so windows close in the reverse order of opening. Output comes in two kinds: direct
 * writes to given cells in a given colour, and Write, which follows the screen's own cursor and
 * attribute within the inside. When the top window changes, TellInside passes the new inside
 * corner to the listener.
 */
#include "platform/window_kit/text_windows.h"

#include <algorithm>

#include "platform/base/control_bytes.h"

namespace brimwold {
namespace {

constexpr std::uint8_t kBlank = ' ';

// Corners, then the horizontal and the vertical line, in the PC character set.
struct FrameGlyphs {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
constexpr FrameGlyphs kSingleFrame = {218, 191, 192, 217, 196, 179};
constexpr FrameGlyphs kDoubleFrame = {201, 187, 200, 188, 205, 186};
constexpr FrameGlyphs kHangingFrame = {194, 194, 192, 217, 196, 179};

const FrameGlyphs& GlyphsOf(int frameStyle) {
  switch (frameStyle) {
    case frame_style::kDouble:
      return kDoubleFrame;
    case frame_style::kHanging:
      return kHangingFrame;
    default:
      return kSingleFrame;
  }
}

int Length(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

TextWindows::TextWindows(LocalScreen& screen, Clock& clock) : screen_(screen), clock_(clock) {
  Start();
}

// The bottom entry has no frame and saves no cells. It must stay on the stack, because Window,
// FrameStyle and WindowTextColour read stack_.back() without a check.
void TextWindows::Start() {
  stack_.clear();
  Entry whole;
  whole.textColour = screen_.Attribute();
  stack_.push_back(std::move(whole));
  TellInside();
}

TextWindows::Area TextWindows::Inside() const {
  Area area = Window();
  // The frame takes one cell on each side: a 10 x 30 window at row 5, column 10 has an 8 x 28
  // inside at row 6, column 11.
  if (FrameStyle() == frame_style::kNone) return area;
  // A box too small for an inside still gets one cell, so the text output has somewhere to be.
  return {area.top + 1, area.left + 1, std::max(1, area.height - 2), std::max(1, area.width - 2)};
}

void TextWindows::SetInsideListener(std::function<void(int column, int row)> listener) {
  insideListener_ = std::move(listener);
  // Tells the new listener at once, so it need not wait for the next window change to know the
  // corner.
  TellInside();
}

void TextWindows::TellInside() {
  if (!insideListener_) return;
  Area inside = Inside();
  insideListener_(inside.left, inside.top);
}

void TextWindows::OpenWindow(int top, int left, int height, int width, std::uint8_t textColour,
                             std::uint8_t frameColour, int frameStyle,
                             std::uint8_t shadowColour, bool shadow, bool exploding) {
  Entry entry;
  entry.window = {top, left, std::max(1, height), std::max(1, width)};
  entry.frameStyle = frameStyle;
  entry.textColour = textColour;
  // The saved area has to include the shadow and be read before any drawing, or closing would
  // leave shadow cells behind or put back parts of the window itself.
  entry.saved = shadow ? ShadowedArea(entry.window) : entry.window;
  Save(entry);
  entry.belowColumn = screen_.Column();
  entry.belowRow = screen_.Row();
  entry.belowAttribute = screen_.Attribute();
  DrawBoxAndShadow(entry.window, textColour, frameColour, frameStyle, shadowColour, shadow,
                   exploding);
  // Pushed before Inside is called, since Inside describes the top of the stack.
  stack_.push_back(std::move(entry));
  Area inside = Inside();
  screen_.SetAttribute(textColour);
  screen_.GotoXY(inside.left, inside.top);
  TellInside();
}

void TextWindows::CloseWindow() {
  if (stack_.size() <= 1) return;
  Entry entry = std::move(stack_.back());
  stack_.pop_back();
  // Puts back the cells as they were at the opening, so anything drawn there since, by direct
  // writes too, is lost.
  Restore(entry);
  screen_.SetAttribute(entry.belowAttribute);
  screen_.GotoXY(entry.belowColumn, entry.belowRow);
  TellInside();
}

void TextWindows::DrawBox(int top, int left, int height, int width, std::uint8_t textColour,
                          std::uint8_t frameColour, int frameStyle, std::uint8_t shadowColour,
                          bool shadow, bool exploding) {
  DrawBoxAndShadow({top, left, std::max(1, height), std::max(1, width)}, textColour,
                   frameColour, frameStyle, shadowColour, shadow, exploding);
}

void TextWindows::DrawBoxAndShadow(const Area& area, std::uint8_t textColour,
                                   std::uint8_t frameColour, int frameStyle,
                                   std::uint8_t shadowColour, bool shadow, bool exploding) {
  // The growing boxes stay within the final area and the shadow lies outside it, so the shadow is
  // drawn once, at the end.
  if (exploding) Explode(area, textColour, frameColour, frameStyle);
  DrawFramedBox(area, textColour, frameColour, frameStyle);
  if (shadow) DrawShadow(area, shadowColour);
}

// Each step's box lies inside the final one, which is drawn over them all: the opened window
// ends with exactly the cells of a plain open.
void TextWindows::Explode(const Area& area, std::uint8_t textColour, std::uint8_t frameColour,
                          int frameStyle) {
  for (int step = 1; step < kExplodeSteps; ++step) {
    // A 10 x 40 area starts at step 1 as 2 x 8, moved 4 rows down and 16 columns right. The lower
    // limit of 2 leaves room for separate corners, unless the area itself is only 1 high or wide.
    int height = std::max(std::min(area.height, 2), area.height * step / kExplodeSteps);
    int width = std::max(std::min(area.width, 2), area.width * step / kExplodeSteps);
    Area box{area.top + (area.height - height) / 2, area.left + (area.width - width) / 2, height,
             width};
    DrawFramedBox(box, textColour, frameColour, frameStyle);
    // Shows the step before the delay. The four steps block the caller for about 48 ms in all.
    screen_.Present();
    clock_.Sleep(kExplodeDelayMs);
  }
}

void TextWindows::DrawFramedBox(const Area& area, std::uint8_t textColour,
                                std::uint8_t frameColour, int frameStyle) {
  FillArea(area.top, area.left, area.height, area.width, kBlank, textColour);
  if (frameStyle == frame_style::kNone) return;
  const FrameGlyphs& g = GlyphsOf(frameStyle);
  for (int column = area.left + 1; column < area.Right(); ++column) {
    screen_.PutCell(column, area.top, g.horizontal, frameColour);
    screen_.PutCell(column, area.Bottom(), g.horizontal, frameColour);
  }
  for (int row = area.top + 1; row < area.Bottom(); ++row) {
    screen_.PutCell(area.left, row, g.vertical, frameColour);
    screen_.PutCell(area.Right(), row, g.vertical, frameColour);
  }
  // In a box one row or one column in size the corners share cells, and the last one written
  // stays.
  screen_.PutCell(area.left, area.top, g.topLeft, frameColour);
  screen_.PutCell(area.Right(), area.top, g.topRight, frameColour);
  screen_.PutCell(area.left, area.Bottom(), g.bottomLeft, frameColour);
  screen_.PutCell(area.Right(), area.Bottom(), g.bottomRight, frameColour);
}

TextWindows::Area TextWindows::ShadowedArea(const Area& area) {
  // One more row and two more columns. The rectangle also takes in the top right and bottom left
  // cells that the shadow leaves alone; restoring them does no harm to the pairing of cells in
  // Save and Restore.
  return {area.top, area.left, area.height + 1, area.width + 2};
}

void TextWindows::DrawShadow(const Area& area, std::uint8_t shadowColour) {
  auto shade = [&](int column, int row) {
    ScreenCell under = screen_.Cell(column, row);
    screen_.PutCell(column, row, under.character, shadowColour);
  };
  // For a 4 x 20 window at row 5, column 10, this shades columns 30 and 31 on rows 6 to 9; the
  // loop after it shades columns 12 to 29 on row 9. The two do not overlap.
  for (int row = area.top + 1; row <= area.Bottom() + 1; ++row) {
    shade(area.Right() + 1, row);
    shade(area.Right() + 2, row);
  }
  for (int column = area.left + 2; column <= area.Right(); ++column) shade(column, area.Bottom() + 1);
}

// Stores the cells row by row, from left to right. Restore walks the same area in the same order,
// so a change to one loop needs the same change in the other.
void TextWindows::Save(Entry& entry) const {
  const Area& a = entry.saved;
  entry.cells.clear();
  entry.cells.reserve(static_cast<std::size_t>(a.height) * a.width);
  for (int row = a.top; row <= a.Bottom(); ++row) {
    for (int column = a.left; column <= a.Right(); ++column) {
      entry.cells.push_back(screen_.Cell(column, row));
    }
  }
}

void TextWindows::Restore(const Entry& entry) {
  const Area& a = entry.saved;
  std::size_t i = 0;
  for (int row = a.top; row <= a.Bottom(); ++row) {
    for (int column = a.left; column <= a.Right(); ++column, ++i) {
      const ScreenCell& cell = entry.cells[i];
      screen_.PutCell(column, row, cell.character, cell.attribute);  // off the screen: dropped
    }
  }
}

void TextWindows::FrameTitle(int code, std::uint8_t colour, std::string_view text) {
  Area area = Window();
  // Codes 4 to 6 select the bottom line; a code outside 1 to 6 leaves the switch below without
  // writing.
  int row = code >= 4 ? area.Bottom() : area.top;
  int column = 0;
  switch (code) {
    case 1:
    case 4:
      column = area.left + 1;
      break;
    case 2:
    case 5:
      column = area.left + area.width / 2 - Length(text) / 2;
      break;
    case 3:
    case 6:
      // Ends the title just before the right corner: with the right edge at 39, 5 characters fill
      // columns 34 to 38.
      column = area.Right() - Length(text);
      break;
    default:
      return;
  }
  WriteAt(row, column, text, colour);
}

void TextWindows::WriteAt(int row, int column, std::string_view text, std::uint8_t colour) {
  // Control bytes are put into cells like any other character here; only Write acts on them.
  for (char c : text) screen_.PutCell(column++, row, static_cast<std::uint8_t>(c), colour);
}

void TextWindows::WriteInWindow(int row, int column, std::string_view text) {
  Area area = Window();
  WriteAt(area.top + row, area.left + column, text, WindowTextColour());
}

void TextWindows::CentreAt(int row, int firstColumn, int lastColumn, std::string_view text,
                           std::uint8_t colour) {
  WriteAt(row, (firstColumn + lastColumn) / 2 - Length(text) / 2, text, colour);
}

void TextWindows::CentreInWindow(int row, std::string_view text) {
  Area area = Window();
  // The last column passed is one past the right edge. For left 10, width 20 and 4 characters, the
  // text starts at (10 + 30) / 2 - 2 = 18.
  CentreAt(area.top + row, area.left, area.left + area.width, text, WindowTextColour());
}

void TextWindows::FillArea(int top, int left, int rows, int columns, char character,
                           std::uint8_t colour) {
  for (int row = top; row < top + rows; ++row) {
    for (int column = left; column < left + columns; ++column) {
      screen_.PutCell(column, row, static_cast<std::uint8_t>(character), colour);
    }
  }
}

void TextWindows::HideCursor() { screen_.SetCursorVisible(false); }

void TextWindows::ShowCursor() { screen_.SetCursorVisible(true); }

void TextWindows::Write(std::string_view text) {
  const Area inside = Inside();
  // The cursor belongs to the screen and may have been left outside the inside, so it is first
  // brought to the nearest cell within it.
  int column = std::clamp(screen_.Column(), inside.left, inside.Right());
  int row = std::clamp(screen_.Row(), inside.top, inside.Bottom());
  screen_.GotoXY(column, row);
  for (char c : text) {
    auto ch = static_cast<std::uint8_t>(c);
    switch (ch) {
      case kBel:
        screen_.Write("\a");
        break;
      case kBs:
        // Only moves the cursor; the character there stays until something is written over it.
        if (screen_.Column() > inside.left) screen_.GotoXY(screen_.Column() - 1, screen_.Row());
        break;
      case kLf:
        LineFeed(inside);
        break;
      case kCr:
        screen_.GotoXY(inside.left, screen_.Row());
        break;
      default:
        screen_.PutCell(screen_.Column(), screen_.Row(), ch, screen_.Attribute());
        // The wrap happens as soon as the last column is filled, not at the next character. In an
        // inside 10 wide, WriteLine with 10 characters thus ends two rows down, leaving an empty
        // row.
        if (screen_.Column() < inside.Right()) {
          screen_.GotoXY(screen_.Column() + 1, screen_.Row());
        } else {
          screen_.GotoXY(inside.left, screen_.Row());
          LineFeed(inside);
        }
        break;
    }
  }
}

void TextWindows::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

// Keeps the column, so a bare LF goes straight down; CR does the return to the left edge.
void TextWindows::LineFeed(const Area& inside) {
  if (screen_.Row() < inside.Bottom()) {
    screen_.GotoXY(screen_.Column(), screen_.Row() + 1);
  } else {
    ScrollInside(inside);
  }
}

// Copies from the top down, so each row is read before it is overwritten. The top row is lost, and
// the frame, lying outside these bounds, does not move.
void TextWindows::ScrollInside(const Area& inside) {
  for (int row = inside.top; row < inside.Bottom(); ++row) {
    for (int column = inside.left; column <= inside.Right(); ++column) {
      ScreenCell below = screen_.Cell(column, row + 1);
      screen_.PutCell(column, row, below.character, below.attribute);
    }
  }
  // The new row takes the current attribute, which may differ from the colour the window was
  // opened with.
  FillArea(inside.Bottom(), inside.left, 1, inside.width, kBlank, screen_.Attribute());
}

void TextWindows::ClearWindow() {
  Area inside = Inside();
  FillArea(inside.top, inside.left, inside.height, inside.width, kBlank, screen_.Attribute());
  screen_.GotoXY(inside.left, inside.top);
}

void TextWindows::GotoInWindow(int column, int row) {
  Area inside = Inside();
  // Checked against the inside, so that column 1, row 1 is its top-left cell and a bad position
  // leaves the cursor where it was.
  if (column < 1 || column > inside.width || row < 1 || row > inside.height) return;
  screen_.GotoXY(inside.left + column - 1, inside.top + row - 1);
}

void TextWindows::TextColour(int foreground) {
  // Drops the old blink bit along with the foreground, so blinking lasts only if the new colour
  // asks for it. From 0x1F, foreground 12 gives 0x1C and 20 gives 0x94. WindowTextColour does not
  // change.
  std::uint8_t background = screen_.Attribute() & 0x70;
  screen_.SetAttribute(static_cast<std::uint8_t>(background | ColourAttribute(foreground, 0)));
}

void TextWindows::TextBackground(int background) {
  // Keeps the blink bit and the foreground: 0x1F with background 4 becomes 0x4F.
  std::uint8_t rest = screen_.Attribute() & 0x8F;
  screen_.SetAttribute(static_cast<std::uint8_t>(rest | ColourAttribute(0, background)));
}

}  // namespace brimwold
