// DOS file names on Linux: "\" or "/" separate folders, a leading drive "X:" stands for the folder
// in DOSDRIVE_X (dropped when unset), and every name is matched without regard to letter case.
#pragma once

#include <string>
#include <string_view>

namespace brimwold {

// The Linux path for a DOS-style name. Each folder and file name is matched against what exists
// on disk regardless of case; a part that does not exist is kept as written, so a new file is
// created in the case given.
std::string ResolveDosPath(std::string_view dosPath);

// The file a Linux path names: when its last part is a symbolic link, the link is followed to
// its end (a relative link counts from its own folder), also when that file does not exist yet.
// A path that is no link comes back as it is.
std::string FollowLinks(const std::string& path);

}  // namespace brimwold
