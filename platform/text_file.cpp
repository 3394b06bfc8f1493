/*
 * Reads text line by line from a string or a DOS file, and finds where text is to be appended to
 * an existing file. ReadLine and AtEnd both look ahead through Peek, which refills the buffer
 * through Fill. SeekToAppendPoint works directly on the file, without the reader.
 */
#include "platform/text_file.h"

#include <algorithm>
#include <utility>

namespace brimwold {
namespace {
constexpr std::size_t kBlock = 4096;
}

TextReader::TextReader(std::string data) : buffer_(std::move(data)), ended_(true) {}

TextReader::TextReader(DosFile& file) : file_(&file) {}

void TextReader::Fill() {
  if (ended_ || file_ == nullptr) {
    ended_ = true;
    return;
  }
  buffer_.erase(0, pos_);
  pos_ = 0;
  char block[kBlock];
  DosFile::Transfer t = file_->Read(block, sizeof block);
  buffer_.append(block, t.count);
  if (t.error != 0) error_ = t.error;
  // A block that is not full marks the end; bytes that came along with an error can still be read.
  if (t.count < sizeof block) ended_ = true;
}

int TextReader::Peek() {
  if (pos_ >= buffer_.size()) Fill();
  if (pos_ >= buffer_.size()) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool TextReader::AtEnd() {
  int c = Peek();
  return c < 0 || c == kCtrlZ;
}

// Only CR or CR LF ends a line, so a lone LF stays in the text. Ctrl-Z is not consumed: later
// calls keep returning an empty line.
std::string TextReader::ReadLine() {
  std::string line;
  for (;;) {
    int c = Peek();
    if (c < 0 || c == kCtrlZ) return line;
    ++pos_;
    if (c == '\r') {
      if (Peek() == '\n') ++pos_;
      return line;
    }
    if (line.size() < kMaxLineLength) line.push_back(static_cast<char>(c));
  }
}

int SeekToAppendPoint(DosFile& file) {
  std::int64_t size = file.Size();
  if (size < 0) return 6;
  // With size 300 the search covers offsets 172 to 299; a mark at i = 100 cuts the file at 272.
  std::int64_t start = std::max<std::int64_t>(0, size - 128);
  if (int err = file.Seek(start); err != 0) return err;
  char block[128];
  DosFile::Transfer t = file.Read(block, static_cast<std::size_t>(size - start));
  if (t.error != 0) return t.error;
  for (std::size_t i = 0; i < t.count; ++i) {
    if (block[i] == kCtrlZ) {
      // What lay behind the mark was past the end of the text; the appended text ends the file.
      if (int err = file.Seek(start + static_cast<std::int64_t>(i)); err != 0) return err;
      return file.TruncateHere();
    }
  }
  return file.SeekEnd();
}

}  // namespace brimwold
