// A whole-file rewrite that never leaves a torn file: the new content goes to a temporary file
// beside the old one and replaces it only when it is complete and on disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos_file.h"

namespace brimwold {

class FileRewrite {
 public:
  FileRewrite() = default;
  FileRewrite(const FileRewrite&) = delete;
  FileRewrite& operator=(const FileRewrite&) = delete;
  ~FileRewrite();  // an uncommitted rewrite is thrown away; the old file stays as it was

  // Starts the rewrite of `dosName`; 0 or the DOS error.
  int Begin(std::string_view dosName);
  DosFile::Transfer Write(const void* data, std::size_t size);
  DosFile::Transfer Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Puts the new file in place of the old one; 0 or the DOS error (then the old file stays).
  int Commit();
  void Abandon();

  bool Active() const { return file_.IsOpen(); }
  const std::string& TargetPath() const { return target_; }

 private:
  DosFile file_;
  std::string target_;
  std::string temp_;
  int error_ = 0;  // the first write error; a failed rewrite is never committed
};

}  // namespace brimwold
