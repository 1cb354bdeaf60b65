// The NVRAM test: 8 pattern bytes written into the terminal's NVRAM text,
// read back and compared. Judged by the data alone.
#pragma once

#include "link/link.h"
#include "procedures/operator.h"
#include "procedures/pattern_random.h"
#include "procedures/procedure_result.h"

namespace volmar {

inline constexpr const char* kNvramTestPassed = "NVRAM Test Tamam!";

// A difference after an unanswered exchange is put down to the line.
ProcedureResult RunNvramTest(Link& link, Operator& op, PatternRandom& random);

}  // namespace volmar
