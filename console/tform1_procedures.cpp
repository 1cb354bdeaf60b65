// The service procedures started from the menus, and the control that lets
// the operator abandon the keypad test while it waits for a key.
#include <QPushButton>

#include "console/tform1.h"
#include "procedures/eeprom_download.h"
#include "procedures/firmware_programming.h"
#include "procedures/flash_check.h"
#include "procedures/keypad_check.h"
#include "procedures/nvram_check.h"
#include "procedures/rs232_download.h"
#include "procedures/rs232_loop_check.h"

namespace volmar {

void TForm1::SETUPClick() {
  volmar::ProgramFirmware(link_, *this);
}
void TForm1::FLASHClick() {
  volmar::DownloadToEeprom(link_, *this);
}
void TForm1::RS232Click() {
  volmar::DownloadOverRs232(link_, *this);
}
void TForm1::TUSTClick() {
  volmar::RunKeypadTest(link_, *this);
}
void TForm1::NVRAMTClick() {
  volmar::RunNvramTest(link_, *this, pattern_random_);
}
void TForm1::FLASHTClick() {
  volmar::RunFlashTest(link_, *this, pattern_random_);
}
void TForm1::RS232TClick() {
  volmar::RunRs232LoopTest(link_, *this);
}

void TForm1::BuildKeyWaitAbandon(QWidget* client) {
  KeyWaitAbandon = new QPushButton(tr("Abandon"), client);
  KeyWaitAbandon->setObjectName(QStringLiteral("KeyWaitAbandon"));
  KeyWaitAbandon->setGeometry(296, 28, 81, 25);
  KeyWaitAbandon->hide();
  // Clicked while the keypad test waits for a key: the event gate lets this
  // one control through, and the test looks at the request between its polls.
  connect(KeyWaitAbandon, &QPushButton::clicked, this, [this] { abandon_requested_ = true; });
}

void TForm1::WaitingForKey(bool waiting) {
  if (waiting) {
    abandon_requested_ = false;
    KeyWaitAbandon->show();
    gate_.BeginKeyWait(KeyWaitAbandon, [this] { abandon_requested_ = true; });
  } else {
    gate_.EndKeyWait();
    KeyWaitAbandon->hide();
  }
}

bool TForm1::AbandonRequested() {
  return abandon_requested_;
}

}  // namespace volmar
