// Whole-text writes to a descriptor, waiting (not spinning) while it has no room.
#pragma once

#include <string>
#include <string_view>

namespace brimwold {

// False when the descriptor failed (closed pipe, hang-up); the rest of the text is dropped.
// With `interrupted`: once a signal has set it, a descriptor is given at most
// kInterruptedWriteWaitMs to make room (a slow printer still takes its last line, one that takes
// no more bytes no longer holds the program), and a write blocked on it ends, with false.
inline constexpr int kInterruptedWriteWaitMs = 500;
bool WriteAllTo(int fd, std::string_view text, const volatile int* interrupted = nullptr);

bool IsTerminal(int fd);

// What a descriptor is open on; Closed when it is not open.
enum class DescriptorType { Closed, RegularFile, Folder, Pipe, Socket, Terminal, Device };
DescriptorType TypeOfDescriptor(int fd);
// "a regular file", "a pipe", ...: for a message that says why a descriptor is refused.
std::string DescribedType(DescriptorType type);

// The locale of the environment encodes text in UTF-8 (LC_ALL, else LC_CTYPE, else LANG).
bool LocaleIsUtf8();

}  // namespace brimwold
