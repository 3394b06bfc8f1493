// The sysop's local screen: an 80 x 25 model of character cells with attributes, a cursor, a
// scroll window and a current attribute, as the BIOS video memory was. Text reaches it two ways:
// through the local-screen device (Write: control characters acted on, everything else drawn
// as a character) and through the DOS console output (ConsoleWrite: ANSI escape sequences
// interpreted first). A view attached to it shows the model on the sysop's terminal, or copies
// the text to standard output when the program runs headless.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brimwold {

struct ScreenCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 7;
  bool operator==(const ScreenCell&) const = default;
};

class LocalScreen;

// What the screen model is shown on. Present draws what changed since the last Present; the
// program calls it before it blocks. Transcript receives every text as it is written.
class ScreenView {
 public:
  virtual ~ScreenView() = default;
  virtual void Present(const LocalScreen& screen) = 0;
  virtual void Transcript(std::string_view /*text*/) {}
  virtual void Bell() {}
  // The local-screen device cleared the whole screen (a teletype clears its terminal).
  virtual void Cleared() {}
};

class LocalScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  LocalScreen();

  // Local-screen device: BEL sounds, BS moves left (not past column 1), TAB to the next multiple
  // of 8 (plus 1), LF down (scrolling the window on its bottom row), CR to column 1; any other
  // byte is drawn with the current attribute and the cursor advances, wrapping at column 80.
  void Write(std::string_view bytes);
  // DOS console output: CSI sequences (cursor position and moves, erase display and line,
  // colours, save and restore cursor) change the model; every other byte goes to Write.
  // A sequence split across calls is carried over.
  void ConsoleWrite(std::string_view bytes);

  void GotoXY(int column, int row);  // 1-based, kept inside the screen
  int Column() const { return column_; }
  int Row() const { return row_; }
  void Clear();       // rows 1-25 with the current attribute, cursor to 1,1
  void ClearToEol();  // from the cursor to column 80 of its row
  void Scroll();      // rows 1 to the window bottom up by one line, bottom row blanked
  void ClearRow(int row, int fromColumn = 1);

  void SetWindowBottom(int row);
  int WindowBottom() const { return windowBottom_; }
  void SetAttribute(std::uint8_t attribute);
  std::uint8_t Attribute() const { return attribute_; }
  // The hardware cursor shown or hidden, as the full-screen programs switch it; shown at start.
  void SetCursorVisible(bool visible);
  bool CursorVisible() const { return cursorVisible_; }

  // Direct cell access (BIOS function 9 without moving the cursor), for full-screen programs.
  void PutCell(int column, int row, std::uint8_t character, std::uint8_t attribute);
  ScreenCell Cell(int column, int row) const;
  std::string RowText(int row) const;  // the 80 characters of a row
  int BellCount() const { return bells_; }
  // Rises with every change of a cell or the cursor; a view skips a Present when it has not.
  std::uint64_t Generation() const { return generation_; }

  // The view shown to the sysop; nullptr for none. The screen does not own it.
  void AttachView(ScreenView* view) { view_ = view; }
  void Present();  // hands the model to the view

 private:
  // Where ConsoleWrite is inside an escape sequence; kept between calls.
  enum class Escape { kNone, kEsc, kCsi };
  static constexpr int kMaxParameters = 16;

  void DeviceChar(std::uint8_t ch);
  // Printable characters (no control character the device acts on) drawn at the cursor.
  void DrawRun(const std::uint8_t* run, std::size_t size);
  void LineFeed();
  void ConsoleChar(std::uint8_t ch);
  void RunCsi(std::uint8_t final);
  void SelectGraphics();
  void EraseDisplay(int mode);
  void EraseLine(int mode);
  void ComposeAttribute();
  int Parameter(int index, int fallback) const;
  void Fill(int from, int to);  // cell indexes [from, to) blanked with the current attribute
  void Changed() { ++generation_; }
  ScreenCell* RowCells(int row) { return &cells_[rowAt_[row - 1] * kColumns]; }
  const ScreenCell* RowCells(int row) const { return &cells_[rowAt_[row - 1] * kColumns]; }

  // Rows are kept in any order: scrolling moves row numbers, not cells. rowAt_ gives the place
  // in cells_ of each screen row.
  std::array<ScreenCell, kColumns * kRows> cells_{};
  std::array<int, kRows> rowAt_{};
  std::array<ScreenCell, kColumns> blankRow_{};  // a row of blanks in the last attribute used
  int column_ = 1;
  int row_ = 1;
  int windowBottom_ = kRows;
  std::uint8_t attribute_ = 7;
  int bells_ = 0;
  bool cursorVisible_ = true;
  std::uint64_t generation_ = 0;
  ScreenView* view_ = nullptr;

  // Colour state of the ANSI driver: the attribute is composed from these, so that reverse and
  // conceal can be undone by a later colour.
  std::uint8_t foreground_ = 7;
  std::uint8_t background_ = 0;
  bool bright_ = false;
  bool blink_ = false;
  bool reverse_ = false;
  bool conceal_ = false;

  Escape escape_ = Escape::kNone;
  std::array<int, kMaxParameters> parameters_{};
  int parameterCount_ = 0;
  bool privateSequence_ = false;  // parameters began with one of "<=>?"
  int savedColumn_ = 1;
  int savedRow_ = 1;
};

}  // namespace brimwold
