// The FLASH test: 256 pattern bytes in four memory block writes to addresses
// 0 to 255, passed on the terminal's status alone.
#pragma once

#include "link/link.h"
#include "procedures/operator.h"
#include "procedures/pattern_random.h"
#include "procedures/procedure_result.h"

namespace volmar {

inline constexpr const char* kFlashTestPassed = "FLASH Test Tamam!";

// Silent on a lost link, as STATUS tells. Told to stop, it ends silently
// before its next block.
ProcedureResult RunFlashTest(Link& link, Operator& op, PatternRandom& random);

}  // namespace volmar
