/*
 * Prompts for the table's keys one by one and ends at the first mismatch; the caller gets no
 * result, since the outcome shows only in the message box.
 */
#include "keypad_test.h"

#include "keypad_test_steps.h"
#include "wait_for_key.h"
#include "write_lcd_line.h"

namespace volmar {

void RunKeypadTest(Link& link, Operator& op) {
  for (const KeypadTestStep& step : KeypadTestSteps) {
    if (op.StopRequested()) return;
    WriteLcdLine(link, op, step.prompt);
    // Leaves without a message box or the closing display line.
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
