/*
 * Puts a yes/no question on the current console line, then either ends the run or wipes the line
 * again.
 */
#include "app/cancel_question.h"

#include <string>

#include "app/run_services.h"

namespace zorv::app {

void AskCancel(RunContext& run) {
  platform::Platform& console = run.platform;
  console.ClearToEndOfLine();
  console.Write("Cancel scan process? (Yes/No): ");
  run.lastKey = console.ReadKey();
  console.Write(std::string(" ") + static_cast<char>(run.lastKey));
  if (run.lastKey == 'Y' || run.lastKey == 'y') {
    WriteReportStamp(run, "Zorv! aborted at: ");
    FinishRun(run, kExitCancelled);
  }
  console.Write("\r");
  // Zeroed because the answer may itself be Esc, which the caller's next key test would take for a
  // new request.
  run.lastKey = 0;
  if (console.KeyWaiting()) run.lastKey = console.ReadKey();
  console.ClearToEndOfLine();
}

}  // namespace zorv::app
