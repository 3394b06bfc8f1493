/*
 * Multiplies the system's count of available memory pages by the page size, or gives 0 when either
 * is unknown.
 */
#include "platform/dos/dos_memory.h"

#include <unistd.h>

namespace brimwold {

std::uint64_t FreeMemoryBytes() {
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  if (pages < 0 || size < 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

}  // namespace brimwold
