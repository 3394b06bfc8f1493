// Whole-text writes to a descriptor, waiting (not spinning) while it has no room.
#pragma once

#include <string>
#include <string_view>

namespace brimwold {

// False when the descriptor failed (closed pipe, hang-up); the rest of the text is dropped.
bool WriteAllTo(int fd, std::string_view text);

bool IsTerminal(int fd);

// What an open descriptor is, for a message that says why it is refused: "a regular file",
// "a folder", "a pipe", "a terminal", "a device", "a socket"; empty when it is not open.
std::string DescriptorKind(int fd);

// The locale of the environment encodes text in UTF-8 (LC_ALL, else LC_CTYPE, else LANG).
bool LocaleIsUtf8();

}  // namespace brimwold
