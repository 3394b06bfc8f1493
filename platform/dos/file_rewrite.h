// A whole-file rewrite that never leaves a torn file: the new content goes to a temporary file
// beside the old one and replaces it only when it is complete and on disk.
//
// The replacement keeps what the sysop set up: the old file's owner, group and mode (a tool run
// with sudo leaves the file to the board's user), and a name that is a symbolic link stays a
// link: the file it names is the one rewritten (nodes sharing one player file through links).
//
// The temporary file is named after the target, "." NAME ".tmp-" and six characters, and is
// held under a lock while it is written. An interrupted program removes its own (see
// RemoveTemporaryFilesNow), and every rewrite first clears what an earlier run that was killed
// left beside the same file: a temporary file that no living program holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos/dos_file.h"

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
  // The file that is replaced: the DOS name resolved and symbolic links followed.
  const std::string& TargetPath() const { return target_; }

 private:
  DosFile file_;
  std::string target_;
  std::string temp_;
  int tempSlot_ = -1;  // where the signal-time clean-up finds the temporary file
  int error_ = 0;      // the first write error; a failed rewrite is never committed
};

// Gives the file `dosName` names, as it stands, the second name `backupName` (a hard link put in
// place of any old backup whole, through a symbolic link as a rewrite goes): the backup of a
// file that a rewrite is about to replace, without copying it, as a rewrite never changes the
// old file. 0, or the DOS error where no second name can be made (another file system, one
// without links): the caller copies the file then.
int LinkAsBackup(std::string_view dosName, std::string_view backupName);

// Deletes the temporary files of every rewrite under way, at once. Only async-signal-safe
// calls: for the handlers of the signals that end a program without unwinding it.
void RemoveTemporaryFilesNow();

}  // namespace brimwold
