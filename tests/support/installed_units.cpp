/*
 * Gives tests the text a sysop would copy: indented example lines from the README, and systemd
 * units taken from a real cmake install into a temporary folder. The InstalledUnits constructor
 * runs that install, so Unit can read a file once the object exists. UnitValues and Words then
 * take such a text apart, line by line and blank by blank.
 */
#include "tests/support/installed_units.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/program_run.h"

namespace brimwold::testing {

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

std::string ReadmeLine(const std::string& start) {
  std::istringstream readme(ReadWholeFile(SourcePath("README.md")));
  for (std::string line; std::getline(readme, line);) {
    // Indent and match are both checked: exactly four blanks, then `start`. A line indented
    // deeper, or one naming `start` further along, is passed over.
    std::size_t at = line.find(start);
    if (line.rfind("    ", 0) == 0 && at == 4) return line.substr(4);
  }
  return "";
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  // The search goes on behind the inserted text, so a `with` that contains `what` is not replaced
  // again.
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

std::string BinFolder() {
  std::string door = ProgramPath("vorndoor");
  return door.substr(0, door.rfind('/'));
}

std::vector<std::string> UnitValues(const std::string& unit, const std::string& key) {
  std::istringstream lines(unit);
  std::vector<std::string> values;
  for (std::string line; std::getline(lines, line);) {
    // The "=" belongs to the match, so "ExecStart" does not pick up an "ExecStartPre=" line.
    if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
  }
  return values;
}

std::string UnitValue(const std::string& unit, const std::string& key) {
  std::vector<std::string> values = UnitValues(unit, key);
  return values.empty() ? "" : values.front();
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

InstalledUnits::InstalledUnits(const TempDir& prefix) : folder(prefix / "share/brimwold/systemd") {
  std::string build = BinFolder() + "/..";
  int status = std::system(("cmake --install '" + build + "' --prefix '" + prefix.Path() +
                            "' > '" + (prefix / "install.log") + "'")
                               .c_str());
  EXPECT_EQ(status, 0) << prefix.Read("install.log");
}

std::string InstalledUnits::Unit(const std::string& name) const {
  return ReadWholeFile(folder + "/" + name);
}

}  // namespace brimwold::testing
