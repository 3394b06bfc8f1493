/*
 * Scans a program's arguments for --help, --version and wrong options and answers them on the
 * given streams. The result is an exit code to end with, or nullopt to carry on. One scan stops at
 * the first option, known or not; the other looks only for the two it knows and passes over the
 * rest.
 */
#include "platform/runtime/program_options.h"

#include <iostream>

namespace brimwold {
namespace {

// A lone "-" is never an option; "-G" is one only for a program without parameters of its own.
bool IsOption(std::string_view argument, bool ownParameters) {
  if (ownParameters) return argument.starts_with("--");
  return argument.size() > 1 && argument[0] == '-';
}

}  // namespace

std::string UsageText(const ProgramHelp& help) {
  std::string text = "Usage: ";
  text += help.name;
  if (!help.parameters.empty()) {
    text += ' ';
    text += help.parameters;
  }
  // Seven spaces, the width of "Usage: ", put the second line's name under the first.
  text += "\n       ";
  text += help.name;
  text += " --help | --version\n";
  text += help.about;
  text += "See the manual page: man ";
  text += help.name;
  text += '\n';
  return text;
}

namespace {

// The answer to --help or --version, nullopt for any other argument.
std::optional<int> AnswerHelpOrVersion(std::string_view argument, const ProgramHelp& help,
                                       std::ostream& out) {
  if (argument == "--help") {
    out << UsageText(help) << std::flush;
    return 0;
  }
  if (argument == "--version") {
    out << help.name << " (Brimwold) " << BRIMWOLD_VERSION << '\n' << std::flush;
    return 0;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> AnswerProgramOptions(const std::vector<std::string>& arguments,
                                        const ProgramHelp& help, std::ostream& out,
                                        std::ostream& err) {
  for (const std::string& argument : arguments) {
    if (!IsOption(argument, help.ownParameters)) continue;
    if (std::optional<int> end = AnswerHelpOrVersion(argument, help, out)) return end;
    err << help.name << ": unknown option " << argument << '\n' << UsageText(help) << std::flush;
    return 2;
  }
  return std::nullopt;
}

std::optional<int> AnswerHelpAndVersion(const std::vector<std::string>& arguments,
                                        const ProgramHelp& help, std::ostream& out) {
  for (const std::string& argument : arguments) {
    // What follows "--" is not searched, even when it reads --help.
    if (argument == "--") break;
    if (std::optional<int> end = AnswerHelpOrVersion(argument, help, out)) return end;
  }
  return std::nullopt;
}

std::optional<int> AnswerProgramOptions(int argc, char** argv, const ProgramHelp& help) {
  std::vector<std::string> arguments;
  // Starts at 1 to leave the program's name out.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return AnswerProgramOptions(arguments, help, std::cout, std::cerr);
}

}  // namespace brimwold
