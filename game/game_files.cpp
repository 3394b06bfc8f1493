/*
 * Turns file errors into FileFailure values carrying an error number and a name, for opens and for
 * rewrites that go through FileRewrite.
 */
#include "game/game_files.h"

#include "platform/dos/dos_error.h"
#include "platform/dos/file_rewrite.h"

namespace brimwold {

FileFailure OpenFailure(const LayerFiles& files, std::string_view name) {
  // An error number of 0 would make Failed() false and turn the failed open into a success, hence
  // the fallback number.
  int err = files.LastError();
  return FileFailure::Of(err != 0 ? err : kDosAccessDenied, name);
}

FileFailure OpenExisting(LayerFiles& files, DosFile& file, std::string_view name) {
  if (files.Open(file, name, OpenMode::Read)) return FileFailure::None();
  return OpenFailure(files, name);
}

FileFailure RewriteWholeFile(std::string_view name, std::string_view bytes) {
  FileRewrite out;
  if (int err = out.Begin(name); err != 0) return FileFailure::Of(err, name);
  if (out.Write(bytes).error != 0) return FileFailure::Of(kRunErrorWrite, name);
  if (int err = out.Commit(); err != 0) return FileFailure::Of(err, name);
  return FileFailure::None();
}

}  // namespace brimwold
