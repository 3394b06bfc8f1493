// The text-window kit of the sysop's full-screen programs, on the local screen model: stacked
// framed windows that save what they cover and give it back when closed, writes at screen
// positions in a colour attribute, and plain text output into the current window at its cursor.
//
// Positions are 1-based screen rows and columns of the 80 x 25 screen; a window covers rows
// top ... top + height - 1 and columns left ... left + width - 1. Its inside is the area within
// the frame (the whole window for frame style 0). The current window's cursor and colour are
// the screen's own cursor and attribute, so the field editor and the kit's text output share
// them as the console did.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/base/clock.h"
#include "platform/console/local_screen.h"

namespace brimwold {

// The 16 PC text colours; a foreground of 16-31 is the colour - 16, blinking.
namespace pc_colour {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
inline constexpr int kBlink = 16;
}  // namespace pc_colour

// Background x 16 + foreground. A foreground of 16-31 sets the blink bit (0x80) and uses
// foreground - 16; a background of 8-15 loses its top bit (white becomes light grey).
constexpr std::uint8_t ColourAttribute(int foreground, int background) {
  int fore = foreground >= pc_colour::kBlink ? 0x80 | ((foreground - pc_colour::kBlink) & 0x0F)
                                             : foreground & 0x0F;
  return static_cast<std::uint8_t>(fore | ((background & 0x07) << 4));
}

namespace frame_style {
inline constexpr int kNone = 0;
inline constexpr int kSingle = 1;
inline constexpr int kDouble = 2;
// A single line whose two top corners are T-pieces, so that a pull-down hangs from the frame
// line above it. Any other style number draws a single line.
inline constexpr int kHanging = 9;
}  // namespace frame_style

class TextWindows {
 public:
  struct Area {
    int top = 1;
    int left = 1;
    int height = LocalScreen::kRows;
    int width = LocalScreen::kColumns;
    int Bottom() const { return top + height - 1; }
    int Right() const { return left + width - 1; }
  };

  // The exploding open grows the box in this many steps, the last one the box itself, with a
  // short blocking delay (through the clock) after each of the others.
  static constexpr int kExplodeSteps = 5;
  static constexpr int kExplodeDelayMs = 12;

  TextWindows(LocalScreen& screen, Clock& clock);

  // Kit start: the whole screen, with the screen's current attribute and cursor, becomes the
  // bottom entry of the window stack (and the current window). Called once before anything else.
  void Start();

  // Saves the covered area (the shadow's too), draws the frame in the frame colour and clears
  // the inside in the text colour, and pushes the window: its inside becomes the current text
  // window, the cursor at the inside's top-left corner and the text colour the current colour.
  // The shadow lies one row below and two columns to the right of the window; the characters
  // under it stay and take the shadow colour. Exploding: the box grows from its centre first.
  void OpenWindow(int top, int left, int height, int width, std::uint8_t textColour,
                  std::uint8_t frameColour, int frameStyle, std::uint8_t shadowColour,
                  bool shadow, bool exploding);
  // Restores what the current window covered and pops it; the window beneath becomes current
  // with the colour and cursor it had. Does nothing when only the whole screen is left.
  void CloseWindow();
  // Draws the box OpenWindow would draw, saving nothing; the window stack, the current window,
  // its colour and cursor stay as they are.
  void DrawBox(int top, int left, int height, int width, std::uint8_t textColour,
               std::uint8_t frameColour, int frameStyle, std::uint8_t shadowColour, bool shadow,
               bool exploding);

  // Position codes of FrameTitle: 1 top line at the left, 2 top line centred, 3 top line at the
  // right, 4-6 the same on the bottom line. Centred is column left + width div 2 - length div 2.
  void FrameTitle(int code, std::uint8_t colour, std::string_view text);

  // Direct writes: the cursor does not move; what falls off the screen is dropped.
  void WriteAt(int row, int column, std::string_view text, std::uint8_t colour);
  // WriteAt at screen row window top + row, column window left + column (the window's outer
  // corner, so row 1 is the first row inside a frame), in the window's text colour.
  void WriteInWindow(int row, int column, std::string_view text);
  // From column (first + last) div 2 - length div 2.
  void CentreAt(int row, int firstColumn, int lastColumn, std::string_view text,
                std::uint8_t colour);
  // CentreAt on screen row window top + row, between the window's left column and left + width,
  // in the window's text colour.
  void CentreInWindow(int row, std::string_view text);
  void FillArea(int top, int left, int rows, int columns, char character, std::uint8_t colour);

  void HideCursor();
  void ShowCursor();

  // Text output at the current window's cursor in the current colour: characters wrap at the
  // inside's right edge, a line feed on its bottom row scrolls the inside, CR goes to its left
  // edge, BS one column left (not past the edge), BEL sounds the bell.
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});  // the text, then CR LF
  void ClearWindow();                          // the inside in the current colour, cursor home
  // The cursor to a column and row counted from 1 in the inside; ignored outside it.
  void GotoInWindow(int column, int row);
  void TextColour(int foreground);  // keeps the background; 16-31 blink
  void TextBackground(int background);

  Area Window() const { return stack_.back().window; }  // the current window's outer area
  Area Inside() const;
  std::uint8_t WindowTextColour() const { return stack_.back().textColour; }
  int FrameStyle() const { return stack_.back().frameStyle; }
  // Windows open above the whole screen.
  int OpenCount() const { return static_cast<int>(stack_.size()) - 1; }

  // Told the inside's top-left corner (column, row) whenever the current window changes, so a
  // field editor can count its positions in the inside.
  void SetInsideListener(std::function<void(int column, int row)> listener);

  LocalScreen& Screen() { return screen_; }

 private:
  struct Entry {
    Area window;
    int frameStyle = frame_style::kNone;
    std::uint8_t textColour = 7;
    // What the window covers, shadow included, and the cursor and colour of the window
    // beneath when it opened; none for the whole-screen entry.
    Area saved;
    std::vector<ScreenCell> cells;
    int belowColumn = 1;
    int belowRow = 1;
    std::uint8_t belowAttribute = 7;
  };

  void DrawFramedBox(const Area& area, std::uint8_t textColour, std::uint8_t frameColour,
                     int frameStyle);
  void DrawBoxAndShadow(const Area& area, std::uint8_t textColour, std::uint8_t frameColour,
                        int frameStyle, std::uint8_t shadowColour, bool shadow, bool exploding);
  void Explode(const Area& area, std::uint8_t textColour, std::uint8_t frameColour,
               int frameStyle);
  void DrawShadow(const Area& area, std::uint8_t shadowColour);
  static Area ShadowedArea(const Area& area);
  void Save(Entry& entry) const;
  void Restore(const Entry& entry);
  void LineFeed(const Area& inside);
  void ScrollInside(const Area& inside);
  void TellInside();

  LocalScreen& screen_;
  Clock& clock_;
  std::vector<Entry> stack_;
  std::function<void(int, int)> insideListener_;
};

}  // namespace brimwold
