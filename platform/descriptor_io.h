// Whole-text writes to a descriptor, waiting (not spinning) while it has no room.
#pragma once

#include <string_view>

namespace brimwold {

// False when the descriptor failed (closed pipe, hang-up); the rest of the text is dropped.
// With `interrupted`: once a signal has set it, a descriptor without room at that moment (a
// device that takes no more bytes) is not waited for, and a write blocked on it ends, with false.
bool WriteAllTo(int fd, std::string_view text, const volatile int* interrupted = nullptr);

bool IsTerminal(int fd);

// The locale of the environment encodes text in UTF-8 (LC_ALL, else LC_CTYPE, else LANG).
bool LocaleIsUtf8();

}  // namespace brimwold
