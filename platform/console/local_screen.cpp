/*
 * Turns written bytes into changes of a grid of character cells and a cursor. Both write paths
 * pass the raw bytes to the view first, then draw plain runs in bulk and handle control bytes
 * singly; ConsoleWrite adds an escape parser whose state outlives the call. Drawing and blanking
 * reach the cells through the row map that Scroll rotates, so code here must not assume that
 * neighbouring screen rows are neighbours in memory. Changes to cells or cursor raise the
 * generation count, which tells a view whether a Present has work to do.
 */
#include "platform/console/local_screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/base/byte_scan.h"
#include "platform/base/control_bytes.h"

namespace brimwold {
namespace {

constexpr int kMaxParameterValue = 9999;

// ANSI numbers its colours red-green-blue from the low bit, the PC blue-green-red.
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int Index(int column, int row) { return (row - 1) * LocalScreen::kColumns + (column - 1); }

// The bytes the local-screen device acts on; every other byte is drawn. The console's ANSI
// driver also takes ESC.
constexpr ControlSet kDeviceControls{kBel, kBs, kTab, kLf, kCr};
constexpr ControlSet kConsoleControls{kBel, kBs, kTab, kLf, kCr, kEsc};

// Four characters with the attribute as the four cells they make, in the cells' byte order.
std::uint64_t FourCells(std::uint32_t characters, std::uint8_t attribute) {
  // Two spreading steps leave a zero byte above each character, and the attribute fills those
  // gaps. With "ABCD" read as 0x44434241 and attribute 0x07, x becomes 0x0000444300004241, then
  // 0x0044004300420041, and the result is 0x0744074307420741.
  std::uint64_t x = characters;
  x = (x | x << 16) & 0x0000FFFF0000FFFFULL;
  x = (x | x << 8) & 0x00FF00FF00FF00FFULL;
  return x | (0x0100010001000100ULL * attribute);
}

}  // namespace

LocalScreen::LocalScreen() {
  for (int row = 0; row < kRows; ++row) rowAt_[row] = row;
}

void LocalScreen::Write(std::string_view bytes) {
  if (view_) view_->Transcript(bytes);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size;) {
    std::size_t run = kDeviceControls.Find(data + i, size - i);
    if (run == 0) {
      DeviceChar(data[i++]);
    } else {
      DrawRun(data + i, run);
      i += run;
    }
  }
}

void LocalScreen::ConsoleWrite(std::string_view bytes) {
  if (view_) view_->Transcript(bytes);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size;) {
    // Inside a sequence the run is forced to 0 so that the parser sees each byte. Plain runs go to
    // DrawRun directly, since Write would send the view the same text twice.
    std::size_t run = escape_ == Escape::kNone ? kConsoleControls.Find(data + i, size - i) : 0;
    if (run == 0) {
      ConsoleChar(data[i++]);
    } else {
      DrawRun(data + i, run);
      i += run;
    }
  }
}

void LocalScreen::DrawRun(const std::uint8_t* run, std::size_t size) {
  static_assert(sizeof(ScreenCell) == 2);
  const std::uint8_t attribute = attribute_;
  while (size > 0) {
    // At column 78 three cells are left, so a run of five draws three, wraps, and draws two on the
    // next row, leaving the cursor at column 3. The cell pointer is fetched anew on each pass
    // because the wrap may scroll and remap the rows.
    std::size_t fits = std::min<std::size_t>(size, static_cast<std::size_t>(kColumns - column_ + 1));
    ScreenCell* cells = RowCells(row_) + (column_ - 1);
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 4 <= fits; i += 4) {
        std::uint32_t characters;
        std::memcpy(&characters, run + i, 4);
        std::uint64_t four = FourCells(characters, attribute);
        std::memcpy(static_cast<void*>(cells + i), &four, 8);
      }
    }
    for (; i < fits; ++i) cells[i] = {run[i], attribute};
    run += fits;
    size -= fits;
    column_ += static_cast<int>(fits);
    // The wrap happens as soon as column 80 is filled, not at the next character, so column_ stays
    // within 1 to 80 between calls. Filling the last cell of the window's bottom row therefore
    // scrolls at once.
    if (column_ > kColumns) {
      column_ = 1;
      LineFeed();
    }
  }
  Changed();
}

void LocalScreen::DeviceChar(std::uint8_t ch) {
  switch (ch) {
    case kBel:
      ++bells_;
      if (view_) view_->Bell();
      return;
    case kBs:
      if (column_ > 1) --column_;
      break;
    case kTab: {
      // Column 1 gives 8 and so column 9; column 72 gives 72 and so column 73. From column 73 on
      // the result is 80, which is off the row.
      int next = ((column_ - 1) + 8) & ~7;
      if (next >= kColumns) {
        // Past the last tab stop: on to the next line rather than off the screen.
        column_ = 1;
        LineFeed();
      } else {
        column_ = next + 1;
      }
      break;
    }
    case kLf:
      LineFeed();
      break;
    case kCr:
      column_ = 1;
      break;
    default:
      DrawRun(&ch, 1);
      return;
  }
  Changed();
}

void LocalScreen::LineFeed() {
  // Only the window's bottom row scrolls. A cursor below the window moves down without scrolling
  // and stops at row 25.
  if (row_ == windowBottom_) {
    Scroll();
  } else if (row_ < kRows) {
    ++row_;
  }
  Changed();
}

void LocalScreen::ConsoleChar(std::uint8_t ch) {
  switch (escape_) {
    case Escape::kNone:
      if (ch == kEsc) {
        escape_ = Escape::kEsc;
      } else {
        DeviceChar(ch);
      }
      return;
    case Escape::kEsc:
      if (ch == '[') {
        escape_ = Escape::kCsi;
        parameters_.fill(0);
        parameterCount_ = 0;
        privateSequence_ = false;
      } else {
        escape_ = Escape::kNone;  // ESC and the byte after it are swallowed
      }
      return;
    case Escape::kCsi:
      break;
  }
  if (ch >= '0' && ch <= '9') {
    // The count starts at the first digit or semicolon, so an omitted parameter still takes a
    // place: in "[;5H" the 5 lands in the second slot, and the cursor goes to column 5 of row 1.
    if (parameterCount_ == 0) parameterCount_ = 1;
    if (parameterCount_ <= kMaxParameters) {
      int& p = parameters_[parameterCount_ - 1];
      // The cap keeps long digit strings from overflowing, here and when a cursor move adds the
      // value to a position.
      p = std::min(p * 10 + (ch - '0'), kMaxParameterValue);
    }
  } else if (ch == ';') {
    if (parameterCount_ == 0) parameterCount_ = 1;
    // The count may reach kMaxParameters + 1, which marks the list as full: later digits are then
    // dropped instead of overwriting the last slot.
    if (parameterCount_ <= kMaxParameters) ++parameterCount_;
  } else if (ch >= '<' && ch <= '?') {
    privateSequence_ = true;
  } else if (ch >= 0x20 && ch <= 0x2F) {
    // intermediate bytes: part of a sequence this driver does not know
    privateSequence_ = true;
  } else if (ch >= 0x40 && ch <= 0x7E) {
    escape_ = Escape::kNone;
    if (!privateSequence_) RunCsi(ch);
  } else if (ch == kEsc) {
    escape_ = Escape::kEsc;  // a broken sequence; the new one starts here
  } else {
    escape_ = Escape::kNone;  // a broken sequence; the byte is ordinary text again
    DeviceChar(ch);
  }
}

int LocalScreen::Parameter(int index, int fallback) const {
  int count = std::min(parameterCount_, kMaxParameters);
  // Zero counts as omitted, so a move by 0 goes one step.
  if (index >= count || parameters_[index] == 0) return fallback;
  return parameters_[index];
}

void LocalScreen::RunCsi(std::uint8_t final) {
  switch (final) {
    case 'H':
    case 'f':
      GotoXY(Parameter(1, 1), Parameter(0, 1));
      break;
    case 'A':
      GotoXY(column_, row_ - Parameter(0, 1));
      break;
    case 'B':
      GotoXY(column_, row_ + Parameter(0, 1));
      break;
    case 'C':
      GotoXY(column_ + Parameter(0, 1), row_);
      break;
    case 'D':
      GotoXY(column_ - Parameter(0, 1), row_);
      break;
    case 'J':
      EraseDisplay(Parameter(0, 0));
      break;
    case 'K':
      EraseLine(Parameter(0, 0));
      break;
    case 'm':
      SelectGraphics();
      break;
    case 's':
      savedColumn_ = column_;
      savedRow_ = row_;
      break;
    case 'u':
      GotoXY(savedColumn_, savedRow_);
      break;
    default:
      break;  // unknown: swallowed
  }
}

void LocalScreen::SelectGraphics() {
  // A bare "[m" has no parameters but must still reset the colours; the first slot was zeroed when
  // the sequence began, so one pass reads a 0.
  int count = std::max(1, std::min(parameterCount_, kMaxParameters));
  for (int i = 0; i < count; ++i) {
    int p = parameters_[i];
    if (p == 0) {
      foreground_ = 7;
      background_ = 0;
      bright_ = blink_ = reverse_ = conceal_ = false;
    } else if (p == 1) {
      bright_ = true;
    } else if (p == 5) {
      blink_ = true;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 8) {
      conceal_ = true;
    } else if (p >= 30 && p <= 37) {
      foreground_ = kAnsiToPc[p - 30];
    } else if (p >= 40 && p <= 47) {
      background_ = kAnsiToPc[p - 40];
    }
  }
  ComposeAttribute();
}

void LocalScreen::ComposeAttribute() {
  std::uint8_t fore = foreground_;
  std::uint8_t back = background_;
  // Bright stays with the foreground through the swap, so bright 7 on 0 becomes 0x78. Conceal
  // comes after the swap and drops bright, otherwise the text would still show in the bright shade
  // of its background.
  if (reverse_) std::swap(fore, back);
  bool bright = bright_;
  if (conceal_) {
    fore = back;
    bright = false;
  }
  // For "[1;33;44m" the foreground is 6, bright adds 8 and the background is 1, which makes 0x1E.
  attribute_ = static_cast<std::uint8_t>(fore | (bright ? 0x08 : 0) | (back << 4) | (blink_ ? 0x80 : 0));
}

void LocalScreen::SetAttribute(std::uint8_t attribute) {
  attribute_ = attribute;
  // The byte is split back into its parts so that a later colour sequence changes only what it
  // names. Reverse and conceal are cleared because the byte already holds the final colours.
  foreground_ = attribute & 0x07;
  bright_ = (attribute & 0x08) != 0;
  background_ = (attribute >> 4) & 0x07;
  blink_ = (attribute & 0x80) != 0;
  reverse_ = conceal_ = false;
}

void LocalScreen::SetCursorVisible(bool visible) {
  if (cursorVisible_ == visible) return;
  cursorVisible_ = visible;
  Changed();
}

void LocalScreen::EraseDisplay(int mode) {
  int cursor = Index(column_, row_);
  switch (mode) {
    case 0:
      Fill(cursor, kColumns * kRows);
      break;
    case 1:
      // The end of a Fill range is exclusive, so the + 1 takes in the cursor's own cell.
      Fill(0, cursor + 1);
      break;
    case 2:
      // The PC console driver also homed the cursor. The escape itself reached the view.
      Fill(0, kColumns * kRows);
      GotoXY(1, 1);
      break;
    default:
      break;
  }
}

void LocalScreen::EraseLine(int mode) {
  switch (mode) {
    case 0:
      ClearToEol();
      break;
    case 1:
      Fill(Index(1, row_), Index(column_, row_) + 1);
      break;
    case 2:
      ClearRow(row_);
      break;
    default:
      break;
  }
}

void LocalScreen::Fill(int from, int to) {
  from = std::clamp(from, 0, kColumns * kRows);
  to = std::clamp(to, from, kColumns * kRows);
  const ScreenCell blank{' ', attribute_};
  // Checking the first cell is enough, since the row is only ever filled as a whole.
  if (!(blankRow_[0] == blank)) blankRow_.fill(blank);
  while (from < to) {
    int row = from / kColumns + 1;
    int column = from % kColumns;
    // Each pass stops at the end of a screen row, because the next one may lie elsewhere in
    // cells_. A range from 75 to 165 is copied as 75-80, 80-160 and 160-165.
    int end = std::min(to, row * kColumns);
    std::memcpy(RowCells(row) + column, blankRow_.data(),
                static_cast<std::size_t>(end - from) * sizeof(ScreenCell));
    from = end;
  }
  Changed();
}

void LocalScreen::GotoXY(int column, int row) {
  column_ = std::clamp(column, 1, kColumns);
  row_ = std::clamp(row, 1, kRows);
  Changed();
}

void LocalScreen::Clear() {
  Fill(0, kColumns * kRows);
  GotoXY(1, 1);
  // No text was written for this clear, so a view that only follows the transcript has to be told.
  if (view_) view_->Cleared();
}

void LocalScreen::ClearToEol() { Fill(Index(column_, row_), Index(1, row_) + kColumns); }

void LocalScreen::ClearRow(int row, int fromColumn) {
  if (row < 1 || row > kRows) return;
  // One past the last column is allowed and gives an empty range.
  fromColumn = std::clamp(fromColumn, 1, kColumns + 1);
  Fill(Index(1, row) + fromColumn - 1, Index(1, row) + kColumns);
}

void LocalScreen::Scroll() {
  int bottom = windowBottom_;
  // With a bottom of 3, the map {0, 1, 2} becomes {1, 2, 0}: the old top row's storage is now the
  // bottom row. Fill looks rows up in the new map, so blanking before the rotation would wipe the
  // wrong row.
  std::rotate(rowAt_.begin(), rowAt_.begin() + 1, rowAt_.begin() + bottom);
  Fill((bottom - 1) * kColumns, bottom * kColumns);
}

void LocalScreen::SetWindowBottom(int row) { windowBottom_ = std::clamp(row, 1, kRows); }

void LocalScreen::PutCell(int column, int row, std::uint8_t character, std::uint8_t attribute) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  RowCells(row)[column - 1] = {character, attribute};
  Changed();
}

ScreenCell LocalScreen::Cell(int column, int row) const {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return {};
  return RowCells(row)[column - 1];
}

std::string LocalScreen::RowText(int row) const {
  std::string text;
  if (row < 1 || row > kRows) return text;
  text.reserve(kColumns);
  const ScreenCell* cells = RowCells(row);
  for (int c = 0; c < kColumns; ++c) text.push_back(static_cast<char>(cells[c].character));
  return text;
}

void LocalScreen::Present() {
  if (view_) view_->Present(*this);
}

}  // namespace brimwold
