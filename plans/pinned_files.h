// The files a plan sends, each read once and checked against the SHA-256
// the plan pins: a file that differs refuses the whole plan, with both sums,
// before anything is sent.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "plans/plan.h"
#include "plans/plan_error.h"
#include "plans/sealed_copy.h"

namespace volmar::plans {

// Larger files are refused: a firmware image is 64 KiB, a data file less.
inline constexpr size_t kMaxPinnedFileBytes = 16 << 20;
// And all of a plan's files together: each is kept in memory for the run.
inline constexpr size_t kMaxPinnedBytes = 64 << 20;

class PinnedFiles {
 public:
  // The copy the step at `index` sends; nullptr for a step that sends none.
  const SealedCopy* For(size_t index) const {
    return index < copies_.size() && copies_[index] ? &*copies_[index] : nullptr;
  }

 private:
  friend std::variant<PinnedFiles, PlanError> PinFiles(const Plan& plan);
  std::vector<std::optional<SealedCopy>> copies_;
};

std::variant<PinnedFiles, PlanError> PinFiles(const Plan& plan);

}  // namespace volmar::plans
