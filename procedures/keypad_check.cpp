#include "procedures/keypad_check.h"

#include "procedures/keypad_check_steps.h"
#include "procedures/wait_for_key.h"
#include "procedures/write_lcd_line.h"

namespace volmar {

void RunKeypadTest(Link& link, Operator& op) {
  for (const KeypadTestStep& step : KeypadTestSteps) {
    if (op.StopRequested()) return;
    WriteLcdLine(link, op, step.prompt);
    if (WaitForKey(link, op) == KeyWait::Abandoned) return;
    // The STATUS field already tells of a lost link.
    if (link.LinkFailed) return;
    if (link.DeviceState.KeyCode != step.expected_key) {
      op.ShowMessage("Tuş Hatası");
      return;
    }
  }
  WriteLcdLine(link, op, kKeypadTestDoneLine);
  op.ShowMessage(kKeypadTestPassed);
}

}  // namespace volmar
