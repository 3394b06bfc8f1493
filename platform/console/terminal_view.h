// Views of the local screen model: the sysop's terminal, or a transcript on standard output when
// the program runs headless.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/console/local_screen.h"
#include "platform/console/terminal_resize.h"

namespace brimwold {

// Draws the model on a terminal with escape sequences: only the cells that changed since the
// last Present, in one write, with the PC attributes as terminal colours and the cursor where
// the model has it. The first Present clears the terminal. Text written to the screen between
// Presents costs nothing here, however much of it there is.
class TerminalView final : public ScreenView {
 public:
  // `utf8`: glyphs as UTF-8; otherwise printable ASCII as is and "?" for the rest.
  explicit TerminalView(int outputFd, bool utf8 = true);
  // Leaves the terminal below the drawn screen in plain colours.
  ~TerminalView() override;
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;

  void Present(const LocalScreen& screen) override;
  void Bell() override { bellPending_ = true; }
  // The terminal's contents are unknown (a shell ran on it): the next Present draws everything.
  void Invalidate() { drawn_ = false; }
  // At the end the terminal is left at the cursor of the last Present instead of below the
  // screen, for a last screen whose text the shell's prompt should follow.
  void LeaveAtCursor() { leaveAtCursor_ = true; }
  // The terminal's size, at the start and after a resize; the next Present draws everything
  // that fits. On a terminal smaller than the screen the bottom row carries the notice and the
  // rows above it show the screen from its top, or as far down as keeps the cursor in sight.
  void Resize(TerminalSize size) {
    size_ = size;
    drawn_ = false;
  }
  // The notice's first words, before "; this terminal has C x R".
  void SetSmallNotice(std::string notice) { smallNotice_ = std::move(notice); }

 private:
  void AppendGlyph(std::string& out, std::uint8_t ch) const;
  bool Small() const {
    return size_.columns < LocalScreen::kColumns || size_.rows < LocalScreen::kRows;
  }
  int ShownRows() const;
  int ShownColumns() const;
  int TopFor(const LocalScreen& screen) const;
  void AppendSmallNotice(std::string& out) const;

  int outputFd_;
  bool utf8_;
  bool drawn_ = false;  // shown_ holds what the terminal shows
  bool everDrawn_ = false;
  bool bellPending_ = false;
  bool leaveAtCursor_ = false;
  int cursorColumn_ = 1;  // where the last Present left the cursor
  int cursorRow_ = 1;
  std::uint64_t generation_ = 0;
  std::array<ScreenCell, LocalScreen::kColumns * LocalScreen::kRows> shown_{};
  TerminalSize size_;
  int top_ = 1;  // the screen row on the terminal's first row
  std::string smallNotice_ = "This screen needs 80 x 25";
};

// Headless: every text written to the screen goes to the descriptor as it is written, escape
// sequences included; there is nothing to draw.
class HeadlessView final : public ScreenView {
 public:
  static constexpr std::size_t kTranscriptBlock = 65536;

  explicit HeadlessView(int outputFd) : outputFd_(outputFd) { pending_.reserve(kTranscriptBlock); }
  ~HeadlessView() override { Flush(); }
  // The transcript is gathered and written before the program waits (or in blocks of 64 KiB),
  // so a stream of small texts costs few writes.
  void Present(const LocalScreen&) override { Flush(); }
  void Transcript(std::string_view text) override;
  void Flush();

 private:
  int outputFd_;
  std::string pending_;
};

// The escape text that selects a PC attribute on an ANSI terminal.
std::string TerminalColour(std::uint8_t attribute);

}  // namespace brimwold
