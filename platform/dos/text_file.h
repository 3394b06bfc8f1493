// DOS text files: the programs' line reads and the append position behind an end-of-file mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/control_bytes.h"
#include "platform/dos/dos_file.h"

namespace brimwold {

inline constexpr std::size_t kMaxLineLength = 255;

// Reads lines as the programs' line input takes them: a line is everything up to the next CR,
// one LF right behind the CR is skipped, at most 255 characters are kept (the rest of a longer
// line is passed over), an LF alone does not end a line, and a Ctrl-Z byte or the end of the data
// ends the file. Past the end every line reads as empty text.
class TextReader {
 public:
  TextReader() = default;
  explicit TextReader(std::string data);  // reads from memory
  explicit TextReader(DosFile& file);     // reads from an open file, in blocks

  std::string ReadLine();
  bool AtEnd();          // the next byte is Ctrl-Z or there is none
  int Error() const { return error_; }  // the DOS error of a failed read, 0 when none

 private:
  int Peek();  // the next byte, or -1 at the end of the data
  void Fill();

  DosFile* file_ = nullptr;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool ended_ = false;  // no more data behind the buffer
  int error_ = 0;
};

// Positions an open file for appending: at the first Ctrl-Z inside its last 128-byte block, so
// that appended text replaces an end-of-file mark, or at its end when there is none. What lay
// behind the mark is cut off, so text written there piece by piece ends the file.
int SeekToAppendPoint(DosFile& file);

// Appends `bytes` in one piece at the file's append point as it is at this moment (so lines
// another program appended meanwhile are kept): either all of them land, behind them the file
// ends, or the file is put back exactly as it was, so a failed write (a full disk) never leaves
// half a line that the next one is glued onto. 0 or the DOS error (101 for a short write).
int AppendWhole(DosFile& file, std::string_view bytes);

}  // namespace brimwold
