#include "game/game_files.h"

#include "platform/dos/dos_error.h"

namespace brimwold {

FileFailure OpenFailure(const LayerFiles& files, std::string_view name) {
  int err = files.LastError();
  return FileFailure::Of(err != 0 ? err : kDosAccessDenied, name);
}

FileFailure OpenExisting(LayerFiles& files, DosFile& file, std::string_view name) {
  if (files.Open(file, name, OpenMode::Read)) return FileFailure::None();
  return OpenFailure(files, name);
}

}  // namespace brimwold
