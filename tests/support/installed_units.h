// What a sysop copies from the README and the installed files: the README's example lines, the
// systemd units as make install puts them, and the tools a test of them needs.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace brimwold::testing {

// A tool on the PATH: the tests that run it are skipped without it.
bool HaveTool(const std::string& name);

// The line of an example in the README (indented by four blanks) that begins with `start`,
// without its indent; empty when there is none.
std::string ReadmeLine(const std::string& start);

// The text with every `what` replaced by `with`.
std::string Replaced(std::string text, const std::string& what, const std::string& with);

// The folder of the built programs.
std::string BinFolder();

// A unit file's values of `key` ("ExecStart"), in order; UnitValue the first, empty when none.
std::vector<std::string> UnitValues(const std::string& unit, const std::string& key);
std::string UnitValue(const std::string& unit, const std::string& key);
// A command line's words, split at blanks.
std::vector<std::string> Words(const std::string& text);

// The systemd units as make install puts them into `prefix`, naming the programs there.
struct InstalledUnits {
  explicit InstalledUnits(const TempDir& prefix);
  std::string Unit(const std::string& name) const;  // the installed unit's text

  std::string folder;
};

}  // namespace brimwold::testing
