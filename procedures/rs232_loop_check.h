// The RS232 loop test: checks the terminal's auxiliary RS232 port in both
// directions through the PC's second port (AuxPort), wired to it.
#pragma once

#include "link/link.h"
#include "procedures/operator.h"
#include "procedures/procedure_result.h"

namespace volmar {

// Sending stage (the terminal sends eight 32-byte patterns, read on AuxPort),
// short-circuit check, receiving stage ("0" to "z" written on AuxPort, each
// to come back in the terminal's record 14). Judged by the data alone; shows
// "QTN RS232 Gönderme Tamam!" before the receiving stage and one more box at
// the end or at the first failure.
inline constexpr const char* kRs232LoopTestPassed = "QTNRS232 Okuma Tamam!";

// A failure after an unanswered exchange is put down to the line. Told to
// stop, it ends silently before its next pass or character.
ProcedureResult RunRs232LoopTest(Link& link, Operator& op);

}  // namespace volmar
