// What a game step that reads or writes a file hands back when the file let it down (the DOS
// error number and the file's name, for the door's fatal-error path), and the opens and the
// whole-file rewrite the steps share.
#pragma once

#include <string>
#include <string_view>

#include "door/file_access.h"

namespace brimwold {

struct FileFailure {
  int DosError = 0;  // 0 = no failure
  std::string FileName;

  bool Failed() const { return DosError != 0; }
  static FileFailure None() { return {}; }
  static FileFailure Of(int dosError, std::string_view name) {
    return {dosError, std::string(name)};
  }
};

// The DOS error of the open or create the layer gave up on last (it has shown its error lines
// already): a folder that may not be written to stays "access denied", not "file not found".
FileFailure OpenFailure(const LayerFiles& files, std::string_view name);

// Opens a file that must be there for reading; a missing one and one that will not open fail.
FileFailure OpenExisting(LayerFiles& files, DosFile& file, std::string_view name);

// Replaces the file with these bytes whole: written beside it and put in its place only when
// complete, so a reader (the BBS showing a bulletin, a web server) never finds half of it. A
// failing write is run-time error 101 on the file.
FileFailure RewriteWholeFile(std::string_view name, std::string_view bytes);

}  // namespace brimwold
