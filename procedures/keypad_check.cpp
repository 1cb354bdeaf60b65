/*
 * Walks through the key table: each step writes its prompt, waits for a key and compares the code
 * then held in DeviceState with the expected one.
 */
#include "procedures/keypad_check.h"

#include "procedures/keypad_check_steps.h"
#include "procedures/wait_for_key.h"
#include "procedures/write_lcd_line.h"

namespace volmar {

ProcedureResult RunKeypadTest(Link& link, Operator& op) {
  AnswerRecord answers;
  for (const KeypadTestStep& step : KeypadTestSteps) {
    if (op.StopRequested()) return EndWith(op, ProcedureOutcome::Stopped);
    // An unanswered prompt does not end the test by itself; it is recorded, so that a wrong key
    // later gives NoAnswer instead of Failed.
    answers(WriteLcdLine(link, op, step.prompt));
    if (WaitForKey(link, op, answers) == KeyWait::Abandoned) {
      return EndWith(op, ProcedureOutcome::Stopped);
    }
    // The STATUS field already tells of a lost link.
    if (link.LinkFailed) return EndWith(op, ProcedureOutcome::NoAnswer);
    if (link.DeviceState.KeyCode != step.expected_key) {
      return EndWith(op, answers.Failure(), "Tuş Hatası");
    }
  }
  WriteLcdLine(link, op, kKeypadTestDoneLine);
  return EndWith(op, ProcedureOutcome::Passed, kKeypadTestPassed);
}

}  // namespace volmar
