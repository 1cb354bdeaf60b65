// Firmware programming: writes a *.qtn image (a headerless image of the
// terminal's 64 KB program memory) into the terminal, 0x1800 to 0xF03F, with
// the CRC of the program area in place of 0xF000 and 0xF001.
#pragma once

#include "link/link.h"
#include "procedures/operator.h"
#include "procedures/procedure_result.h"

namespace volmar {

inline constexpr const char* kFirmwareProgrammed = "QTN Programlandı";

// Enter programming, a 5 s pause, 865 firmware blocks, end programming; one
// message box at the end. Leaves ReplyWait at 50 once a block was sent. Told
// to stop, it ends before its next block, without a message box, and leaves
// the terminal in programming mode.
ProcedureResult ProgramFirmware(Link& link, Operator& op);

}  // namespace volmar
