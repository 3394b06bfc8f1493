// What DOS's memory report gave: the bytes still free for the program.
#pragma once

#include <cstdint>

namespace brimwold {

std::uint64_t FreeMemoryBytes();

}  // namespace brimwold
