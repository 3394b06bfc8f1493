// The door interface layer's file access: opens tried up to 5 times, and every failing DOS call
// reported on the local screen as " DOS error [reason] on file [name] ".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos/dos_file.h"

namespace brimwold {

inline constexpr int kOpenAttempts = 5;
inline constexpr std::size_t kMaxFileName = 64;

class LayerFiles {
 public:
  // `localLine` receives each error line (without its line end) for the local screen.
  explicit LayerFiles(std::function<void(std::string_view)> localLine);

  // Opens an existing file. A missing file gives false without a message; a file that exists
  // but will not open is tried 5 times, each failure reported.
  bool Open(DosFile& file, std::string_view name, OpenMode mode);
  bool Create(DosFile& file, std::string_view name);  // made anew or emptied; one attempt

  // Reads up to `size` bytes; -1 (reported) on an error, fewer bytes at the end of the file.
  long Read(DosFile& file, void* buffer, std::size_t size);
  // Writes the bytes; the count written, fewer (reported) when the write failed part-way.
  long Write(DosFile& file, const void* data, std::size_t size);
  long Write(DosFile& file, std::string_view text) { return Write(file, text.data(), text.size()); }
  bool Seek(DosFile& file, std::int64_t offset);
  bool SeekEnd(DosFile& file);
  void Close(DosFile& file) { file.Close(); }
  void Delete(std::string_view name);  // reports nothing
  static bool Exists(std::string_view name);

  // Text files: read opens read-only; write creates; append opens read/write (creating the file
  // when that fails) and positions on the end-of-file mark of the last 128-byte block.
  bool OpenTextRead(DosFile& file, std::string_view name) { return Open(file, name, OpenMode::Read); }
  bool OpenTextWrite(DosFile& file, std::string_view name) { return Create(file, name); }
  bool OpenTextAppend(DosFile& file, std::string_view name);
  // Opens read/write, creating the file when that fails, without moving in it.
  bool OpenForAppending(DosFile& file, std::string_view name);
  // Appends the text in one piece at the file's end as it is now: all of it, or (reported)
  // nothing at all when the write fails, so no half line is left for the next one to follow.
  bool Append(DosFile& file, std::string_view text);
  // The same for a text file opened (created when that fails) and closed around the one text.
  bool AppendText(std::string_view name, std::string_view text);

  // Replaces the whole file with these bytes; a failure part-way leaves the old file as it was.
  // Each failing step is reported; true when the new file is in place.
  bool Rewrite(std::string_view name, const void* data, std::size_t size);

  // A line of the layer's own for the local screen, where the error lines go.
  void ShowLocal(std::string_view line) {
    if (localLine_) localLine_(line);
  }

  // The name of the file last opened or created (what OpenFailed names).
  const std::string& LastName() const { return lastName_; }
  // The DOS error of the last open or create that failed (2 for a file that is not there), or
  // of a failed step since; 0 after an open or create that succeeded.
  int LastError() const { return lastError_; }

 private:
  void Report(int dosError);

  std::function<void(std::string_view)> localLine_;
  std::string lastName_;
  int lastError_ = 0;
};

}  // namespace brimwold
