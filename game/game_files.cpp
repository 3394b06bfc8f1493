#include "game/game_files.h"

#include "platform/dos_error.h"

namespace brimwold {

FileFailure OpenFailure(std::string_view name, OpenMode mode) {
  DosFile probe;
  int err = probe.Open(name, mode);
  return FileFailure::Of(err != 0 ? err : kDosAccessDenied, name);
}

FileFailure OpenExisting(LayerFiles& files, DosFile& file, std::string_view name) {
  if (files.Open(file, name, OpenMode::Read)) return FileFailure::None();
  return OpenFailure(name, OpenMode::Read);
}

}  // namespace brimwold
