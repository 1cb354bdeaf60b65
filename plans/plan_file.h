// Reads a test plan file (TOML). Everything in it is untrusted: a file that
// is too large, not TOML, has a key the plan does not know, a value of the
// wrong type or out of range, a limit no value can meet or a pattern that
// does not compile is refused with its line and key, before anything is sent.
#pragma once

#include <string>
#include <variant>

#include "plans/plan.h"
#include "plans/plan_error.h"

namespace volmar::plans {

// Larger files are refused unread.
inline constexpr size_t kMaxPlanFileBytes = 1 << 20;
inline constexpr size_t kMaxSteps = 500;
inline constexpr unsigned kMaxAttempts = 10;

// The plan in the file at `path`; the files it names are resolved against
// the plan's folder, not yet read.
std::variant<Plan, PlanError> ReadPlanFile(const std::string& path);
// The same from the file's bytes, `path` naming it.
std::variant<Plan, PlanError> ReadPlanText(std::string_view text, const std::string& path);

}  // namespace volmar::plans
