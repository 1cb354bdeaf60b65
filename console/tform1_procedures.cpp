// The service procedures started from the menus, and what they ask of the
// window while the keypad test waits for a key.
#include "console/tform1.h"
#include "procedures/eeprom_download.h"
#include "procedures/firmware_programming.h"
#include "procedures/flash_check.h"
#include "procedures/keypad_check.h"
#include "procedures/nvram_check.h"
#include "procedures/rs232_download.h"
#include "procedures/rs232_loop_check.h"
#include "records/record.h"

namespace volmar {

// The lambda works through the `op` it receives, not through `this`: with no recording attached
// RunRecorded passes the window itself, otherwise the recording is handed both the window and the
// lambda.
void TForm1::SETUPClick() {
  RunRecorded(records::procedure::kProgram,
              [this](Operator& op) { return volmar::ProgramFirmware(link_, op); });
}
// The FLASH item starts the EEPROM download; the flash test belongs to FLASHT.
void TForm1::FLASHClick() {
  RunRecorded(records::procedure::kEeprom,
              [this](Operator& op) { return volmar::DownloadToEeprom(link_, op); });
}
void TForm1::RS232Click() {
  RunRecorded(records::procedure::kRs232,
              [this](Operator& op) { return volmar::DownloadOverRs232(link_, op); });
}
void TForm1::TUSTClick() {
  RunRecorded(records::procedure::kKeypadTest,
              [this](Operator& op) { return volmar::RunKeypadTest(link_, op); });
}
void TForm1::NVRAMTClick() {
  RunRecorded(records::procedure::kNvramTest,
              [this](Operator& op) { return volmar::RunNvramTest(link_, op, pattern_random_); });
}
void TForm1::FLASHTClick() {
  RunRecorded(records::procedure::kFlashTest,
              [this](Operator& op) { return volmar::RunFlashTest(link_, op, pattern_random_); });
}
// INIRS232Click enables the item for this test once it has tried to set up the auxiliary port,
// whatever the outcome, so a click here does not prove that the port opened.
void TForm1::RS232TClick() {
  RunRecorded(records::procedure::kLoopTest,
              [this](Operator& op) { return volmar::RunRs232LoopTest(link_, op); });
}

void TForm1::WaitingForKey(bool waiting) {
  ui.KeyWaitAbandon->SetWaiting(waiting);
}

// The request is kept in the button, so the answer comes from there and the window holds no flag
// of its own.
bool TForm1::AbandonRequested() {
  return ui.KeyWaitAbandon->requested();
}

}  // namespace volmar
