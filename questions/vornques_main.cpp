// VORNQUES: the sysop types new questions at the local console; each confirmed one is appended
// to new_ques.dat in the current folder. No parameters, no configuration.
#include <optional>

#include "platform/base/clock.h"
#include "platform/console/local_console.h"
#include "platform/runtime/sysop_program.h"
#include "questions/field_editor.h"
#include "questions/question_entry.h"

namespace {

using namespace brimwold;

constexpr ProgramHelp kHelp{
    "vornques", "",
    "Types new questions into new_ques.dat in this folder: a question, its answer,\n"
    "and Y to keep it. Esc abandons an entry; Enter on two empty fields ends it.\n"
    "Exit status: 0, or the run-time error number after a failed file operation.\n"};

// The entries typed on the console; a failed file operation is the run-time error to report.
std::optional<RunTimeError> EnterQuestions(LocalConsole& console, const volatile int* hangup) {
  SystemClock clock;
  FieldEditor editor(console.screen, *console.keyboard, clock);
  editor.SetHangupFlag(hangup);
  QuestionEntry entry(console.screen, editor);
  if (int number = entry.Run(); number != 0) return RunTimeError{number, 0};
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  return RunSysopProgram(argc, argv, kHelp, Headless::Run, EnterQuestions);
}
