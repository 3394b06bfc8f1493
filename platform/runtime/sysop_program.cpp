#include "platform/runtime/sysop_program.h"

#include <iostream>
#include <memory>

#include "platform/runtime/fatal_signals.h"

namespace brimwold {
namespace {

// What the program wrote before it stopped comes first.
int EndReporting(const std::optional<RunTimeError>& error) {
  std::cout.flush();
  return ExitStatusReporting(error);
}

}  // namespace

int RunSysopProgram(int argc, char** argv, const ProgramHelp& help, const LineModeBody& body) {
  if (std::optional<int> end = AnswerProgramOptions(argc, argv, help)) return *end;
  InstallRunTimeErrorReport();
  InstallInterruptCleanup();
  return EndReporting(body());
}

int RunSysopCommand(int argc, char** argv, const ProgramHelp& help, const CommandBody& body) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (std::optional<int> end = AnswerHelpAndVersion(arguments, help, std::cout)) return *end;
  InstallRunTimeErrorReport();
  InstallInterruptCleanup();
  int status = body(arguments);
  std::cout.flush();
  return status;
}

int RunSysopProgram(int argc, char** argv, const ProgramHelp& help, Headless headless,
                    const ConsoleBody& body) {
  if (std::optional<int> end = AnswerProgramOptions(argc, argv, help)) return *end;
  const volatile int* hangup = InstallHangupFlag();
  std::optional<RunTimeError> error;
  {
    std::unique_ptr<LocalConsole> console = OpenLocalConsole(false);
    if (console->Headless() && headless == Headless::Refuse) {
      std::cerr << help.name << " needs a terminal\n" << std::flush;
      return kNoTerminalStatus;
    }
    error = RunCatchingErrors([&] { return body(*console, hangup); });
    // The screen as the body left it: its last screen, or the one a stop came on.
    console->screen.Present();
  }  // the terminal as it was before the report
  return EndReporting(error);
}

}  // namespace brimwold
