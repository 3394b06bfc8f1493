// The frame of a sysop program's main(): its options answered, its stop signals installed, its
// body run with every run-time error caught, the terminal left as it was found, and the exit
// status: 0 for an orderly end, otherwise the run-time error's number after its report
// ("Runtime error N at XXXX:XXXX.") on standard error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/local_console.h"
#include "platform/runtime/program_options.h"
#include "platform/runtime/run_time_error.h"

namespace brimwold {

// The body of a line-mode program: nullopt for an orderly end, otherwise what stopped it.
using LineModeBody = std::function<std::optional<RunTimeError>()>;

// A line-mode program (vorncfg, vornfix) writes straight to the terminal and reads whole lines
// in its normal mode. Ctrl-C and the hang-up signals end it as they always do, once the
// temporary files of the rewrites under way are removed. The terminal never leaves its normal
// mode, so a fatal signal or an exception is reported at once where it happens.
int RunSysopProgram(int argc, char** argv, const ProgramHelp& help, const LineModeBody& body);

// The body of a command run without a screen: the arguments behind the program's name, and the
// exit status it ends with.
using CommandBody = std::function<int(const std::vector<std::string>& arguments)>;

// A command-line run of a sysop program (vornutil's upkeep commands, for cron and board
// events): no terminal is touched and no key waited for. --help and --version are answered;
// the body reads every other option itself. A fatal signal or an exception is reported as a
// run-time error; Ctrl-C and the hang-up signals end it as they always do, once the temporary
// files of the rewrites under way are removed.
int RunSysopCommand(int argc, char** argv, const ProgramHelp& help, const CommandBody& body);

// The body of a program on the local console; `hangup` is set by the stop signals.
using ConsoleBody =
    std::function<std::optional<RunTimeError>(LocalConsole& console, const volatile int* hangup)>;

// Whether a console program starts without a terminal to show its screen on.
enum class Headless {
  Run,     // headless, with the screen's texts as a transcript on standard output
  Refuse,  // "NAME needs a terminal" on standard error, exit status 1
};
inline constexpr int kNoTerminalStatus = 1;

// A program on the local console (vornques, vornutil): raw mode and the screen model for the
// length of the body. SIGTERM, SIGHUP, SIGINT and SIGQUIT set the hang-up flag the body watches,
// so the program ends in order. A fatal signal or an exception comes back from the body; the
// screen is shown as the body left it, the console closed, and only then, with the terminal
// itself again, the report follows.
int RunSysopProgram(int argc, char** argv, const ProgramHelp& help, Headless headless,
                    const ConsoleBody& body);

}  // namespace brimwold
