// The options every program answers before it starts anything: --help and --version, and a
// wrong option refused with the usage. Answered before any file, terminal or wait is touched.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimwold {

struct ProgramHelp {
  std::string_view name;        // "vornfix"
  std::string_view parameters;  // what follows the name on the usage line; empty for none
  std::string_view about;       // the lines below the usage line, each ended by '\n'
  // The program takes parameters of its own (the door's CONFIG_FILE SYSTEM_DIR and its run-mode
  // letter such as "-G"), so only an argument beginning "--" is an option. Otherwise every
  // argument beginning '-' is one, and the other arguments are ignored.
  bool ownParameters = false;
};

// The usage text --help shows.
std::string UsageText(const ProgramHelp& help);

// The exit code to end with at once when the arguments (the program's name left out) hold an
// option: 0 after --help or --version on `out`, 2 after a wrong option and the usage on `err`.
// The first option decides. Nullopt when there is none and the program runs.
std::optional<int> AnswerProgramOptions(const std::vector<std::string>& arguments,
                                        const ProgramHelp& help, std::ostream& out,
                                        std::ostream& err);
// For main(): the arguments as main() has them, the answers on standard output and error.
std::optional<int> AnswerProgramOptions(int argc, char** argv, const ProgramHelp& help);

// For a program that reads the rest of its options itself: 0 after --help or --version among
// the arguments (up to a "--") on `out`, nullopt when neither is there.
std::optional<int> AnswerHelpAndVersion(const std::vector<std::string>& arguments,
                                        const ProgramHelp& help, std::ostream& out);

}  // namespace brimwold
