// The keypad (membrane) test: 25 keys in a fixed order, each prompted on the
// terminal's display and checked against the code the terminal reports.
#pragma once

#include "link/link.h"
#include "procedures/operator.h"
#include "procedures/procedure_result.h"

namespace volmar {

inline constexpr const char* kKeypadTestPassed = "VOLMAR TEST İŞLEMİ BİTTİ";

// Ends at the first wrong key ("Tuş Hatası"), silently at a lost link or when
// the operator abandons it or it is told to stop, and with "VOLMAR TEST İŞLEMİ
// BİTTİ" after the last.
ProcedureResult RunKeypadTest(Link& link, Operator& op);

}  // namespace volmar
