/*
 * Thin wrappers of getcwd and chdir that turn a failure into an empty string or false.
 */
#include "platform/dos/dos_dir.h"

#include <unistd.h>

#include <climits>

namespace brimwold {

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return {};
  return buffer;
}

bool ChangeDirectory(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

}  // namespace brimwold
