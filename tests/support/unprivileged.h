// A piece of a test run with the permissions of an ordinary user, so that a folder or file the
// test makes read-only refuses writes even when the tests run as root.
#pragma once

#include <functional>

namespace brimwold::testing {

// Runs `body` in a child process, which first becomes the user "nobody" when the tests run as
// root. Returns what `body` returned (as an exit status, 0-255), or -1 when the child could not
// run it. Files the child must reach need permissions for others.
int RunUnprivileged(const std::function<int()>& body);

}  // namespace brimwold::testing
