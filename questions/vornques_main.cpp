// VORNQUES: the sysop types new questions at the local console; each confirmed one is appended
// to new_ques.dat in the current folder. No parameters, no configuration.
#include <memory>
#include <optional>

#include "platform/base/clock.h"
#include "platform/console/local_console.h"
#include "platform/runtime/fatal_signals.h"
#include "platform/runtime/program_options.h"
#include "platform/runtime/run_time_error.h"
#include "questions/field_editor.h"
#include "questions/question_entry.h"

namespace {

using namespace brimwold;

constexpr ProgramHelp kHelp{
    "vornques", "",
    "Types new questions into new_ques.dat in this folder: a question, its answer,\n"
    "and Y to keep it. Esc abandons an entry; Enter on two empty fields ends it.\n"
    "Exit status: 0, or the run-time error number after a failed file operation.\n"};

// The run on the console; a failed file operation, a fatal signal or an exception comes back
// as the run-time error to report once the terminal is itself again.
std::optional<RunTimeError> RunOnConsole(const volatile int* hangup) {
  std::unique_ptr<LocalConsole> console = OpenLocalConsole(false);
  SystemClock clock;
  FieldEditor editor(console->screen, *console->keyboard, clock);
  editor.SetHangupFlag(hangup);
  QuestionEntry entry(console->screen, editor);
  std::optional<RunTimeError> error = RunCatchingErrors([&]() -> std::optional<RunTimeError> {
    if (int number = entry.Run(); number != 0) return RunTimeError{number, 0};
    return std::nullopt;
  });
  console->screen.Present();  // the last entry stays on the screen
  return error;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> end = AnswerProgramOptions(argc, argv, kHelp)) return *end;
  const volatile int* hangup = InstallHangupFlag();
  return ExitStatusReporting(RunOnConsole(hangup));
}
