#include "platform/dos/text_file.h"

#include <algorithm>
#include <utility>

#include "platform/dos/dos_error.h"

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

namespace {

// Where appended text goes, and the bytes from there to the end (the mark and what lies behind
// it, at most one block), so that a failed append can put them back.
struct AppendPoint {
  std::int64_t offset = 0;
  std::string behind;
  int error = 0;
};

AppendPoint FindAppendPoint(DosFile& file) {
  AppendPoint point;
  std::int64_t size = file.Size();
  if (size < 0) {
    point.error = 6;
    return point;
  }
  std::int64_t start = std::max<std::int64_t>(0, size - 128);
  if (int err = file.Seek(start); err != 0) {
    point.error = err;
    return point;
  }
  char block[128];
  DosFile::Transfer t = file.Read(block, static_cast<std::size_t>(size - start));
  if (t.error != 0) {
    point.error = t.error;
    return point;
  }
  std::string_view read(block, t.count);
  std::size_t mark = read.find(kCtrlZ);
  if (mark == std::string_view::npos) mark = read.size();
  point.offset = start + static_cast<std::int64_t>(mark);
  point.behind = std::string(read.substr(mark));
  return point;
}

}  // namespace

int SeekToAppendPoint(DosFile& file) {
  AppendPoint point = FindAppendPoint(file);
  if (point.error != 0) return point.error;
  if (int err = file.Seek(point.offset); err != 0) return err;
  // What lay behind the mark was past the end of the text; the appended text ends the file.
  return point.behind.empty() ? 0 : file.TruncateHere();
}

int AppendWhole(DosFile& file, std::string_view bytes) {
  AppendPoint point = FindAppendPoint(file);
  if (point.error != 0) return point.error;
  if (int err = file.Seek(point.offset); err != 0) return err;
  DosFile::Transfer t = file.Write(bytes);
  if (t.error == 0 && t.count == bytes.size()) {
    return point.behind.empty() ? 0 : file.TruncateHere();
  }
  // Undone: the bytes that were there go back (they fit where they were) and the file ends
  // where it ended before.
  if (file.Seek(point.offset) == 0) {
    file.Write(point.behind);
    file.TruncateHere();
  }
  return t.error != 0 ? t.error : kRunErrorWrite;
}

}  // namespace brimwold
