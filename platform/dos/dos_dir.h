// The current directory, as DOS noted and set it.
#pragma once

#include <string>

namespace brimwold {

std::string CurrentDirectory();                  // empty when it cannot be read
bool ChangeDirectory(const std::string& path);   // a Linux path, as CurrentDirectory gave it

}  // namespace brimwold
