#include "cli/step_runner.h"

#include <algorithm>

#include "cli/interrupt.h"
#include "cli/terminal_text.h"
#include "procedures/data_file.h"
#include "procedures/eeprom_download.h"
#include "procedures/firmware_programming.h"
#include "procedures/flash_check.h"
#include "procedures/keypad_check.h"
#include "procedures/nvram_check.h"
#include "procedures/rs232_download.h"
#include "procedures/rs232_loop_check.h"
#include "procedures/version_query.h"

namespace volmar::cli {

namespace {

constexpr const char* kStoppedText = "Stopped by Ctrl+C.";
constexpr const char* kProgrammingStoppedText =
    "Stopped by Ctrl+C after the block in flight: the terminal is left in programming mode "
    "and must be programmed again.";

// The text a passing run ends with; nullptr for the procedures that pass in
// silence (the downloads).
const char* PassText(Step step) {
  switch (step) {
    case Step::kNvramTest:
      return kNvramTestPassed;
    case Step::kFlashTest:
      return kFlashTestPassed;
    case Step::kLoopTest:
      return kRs232LoopTestPassed;
    case Step::kKeypadTest:
      return kKeypadTestPassed;
    case Step::kProgram:
      return kFirmwareProgrammed;
    default:
      return nullptr;
  }
}

void RunProcedure(const StepContext& c, Step step) {
  switch (step) {
    case Step::kNvramTest:
      RunNvramTest(c.link, c.op, c.random);
      break;
    case Step::kFlashTest:
      RunFlashTest(c.link, c.op, c.random);
      break;
    case Step::kLoopTest:
      RunRs232LoopTest(c.link, c.op);
      break;
    case Step::kKeypadTest:
      RunKeypadTest(c.link, c.op);
      break;
    case Step::kProgram:
      ProgramFirmware(c.link, c.op);
      break;
    case Step::kEeprom:
      DownloadToEeprom(c.link, c.op);
      break;
    case Step::kRs232:
      DownloadOverRs232(c.link, c.op);
      break;
    case Step::kVersion:
    case Step::kWatch:
      break;
  }
}

void JudgeProcedure(const StepContext& c, Step step, StepResult& result) {
  const std::vector<std::string>& messages = c.op.messages();
  const char* pass_text = PassText(step);
  const bool passed = pass_text != nullptr ? !messages.empty() && messages.back() == pass_text
                                           : messages.empty() && c.watcher.failed_exchanges() == 0;
  // The message box the procedure ended with, or the STATUS field when it
  // ended without one.
  result.message = messages.empty() ? c.watcher.status() : messages.back();
  if (passed && !(pass_text == nullptr && Interrupted())) {
    result.outcome = Outcome::kPassed;
  } else if (Interrupted()) {
    result.outcome = Outcome::kStopped;
    result.message = step == Step::kProgram ? kProgrammingStoppedText : kStoppedText;
  } else if (c.op.file_chosen() && messages.size() == 1 && messages.front() == kFileErrorText) {
    result.outcome = Outcome::kFileError;
  } else if (c.watcher.failed_exchanges() > 0) {
    result.outcome = Outcome::kNoAnswer;
  } else {
    result.outcome = Outcome::kFailed;
  }
}

void RunVersion(const StepContext& c, StepResult& result) {
  c.link.DeviceState.VersionText.Clear();
  QueryVersion(c.link, c.op);
  // The terminal pads its version with blanks to the record's 40 bytes.
  std::string_view version = c.link.DeviceState.VersionText.Shown();
  version = version.substr(0, version.find_last_not_of(' ') + 1);
  if (c.link.LinkFailed) {
    result.outcome = Outcome::kNoAnswer;
    result.message = c.watcher.status();
  } else if (c.link.DeviceState.VersionText.empty()) {
    result.outcome = Outcome::kFailed;
    result.message = c.watcher.status();
  } else {
    result.outcome = Outcome::kPassed;
    result.message = TerminalTextToUtf8(version);
  }
}

}  // namespace

StepResult RunStep(const StepContext& c, const CliOptions& options, uint8_t address) {
  StepResult result;
  result.address = address;
  result.step = options.step;
  c.op.StartStep(address, options.file, options.eeprom_address);
  c.watcher.ResetFailures();
  c.progress.Start(StepName(options.step));
  const uint64_t start_us = c.link.clock().NowUs();

  if (options.step == Step::kVersion) {
    RunVersion(c, result);
  } else {
    RunProcedure(c, options.step);
    JudgeProcedure(c, options.step, result);
  }

  c.progress.Finish();
  result.ms = (c.link.clock().NowUs() - start_us) / 1000;
  return result;
}

}  // namespace volmar::cli
