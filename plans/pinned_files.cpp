/*
 * Reads the file of each step that has one, checks its SHA-256 against the plan's and keeps the
 * copy for the run. The sum is taken from the copy itself, not from the file a second time, so it
 * describes the very bytes that are kept. The first failure returns a PlanError and drops the
 * copies made so far.
 */
#include "plans/pinned_files.h"

#include <cerrno>
#include <cstring>

#include "link/translatable.h"

namespace volmar::plans {

std::variant<PinnedFiles, PlanError> PinFiles(const Plan& plan) {
  PinnedFiles pinned;
  // One slot for each step, empty where the step sends no file, so that For() can be asked with
  // the step's own index.
  pinned.copies_.resize(plan.steps.size());
  size_t total = 0;
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const std::optional<PinnedFileName>& file = plan.steps[i].file;
    if (!file) continue;
    const std::string key = "step[" + std::to_string(i + 1) + "].file";
    auto copy = SealedCopy::Read(file->path, kMaxPinnedFileBytes);
    if (const int* error = std::get_if<int>(&copy)) {
      if (*error == EFBIG) {
        return PlanError{plan.path,
                         file->line,
                         key,
                         VOLMAR_TRANSLATABLE("Plan", "%1 is larger than %2 bytes"),
                         {file->path, std::to_string(kMaxPinnedFileBytes)}};
      }
      return PlanError{plan.path,
                       file->line,
                       key,
                       VOLMAR_TRANSLATABLE("Plan", "%1 cannot be read: %2"),
                       {file->path, std::strerror(*error)}};
    }
    SealedCopy& sealed = std::get<SealedCopy>(copy);
    const std::string sha256 = sealed.Sha256();
    if (sha256 != file->sha256) {
      return PlanError{plan.path,
                       file->line,
                       key,
                       VOLMAR_TRANSLATABLE("Plan", "%1 has the SHA-256 %2; the plan pins %3"),
                       {file->path, sha256, file->sha256}};
    }
    total += sealed.bytes().size();
    // Four files of exactly 16 MiB reach the 64 MiB and pass; one more byte is refused.
    if (total > kMaxPinnedBytes) {
      return PlanError{
          plan.path,
          file->line,
          key,
          VOLMAR_TRANSLATABLE("Plan", "the plan's files are larger than %1 bytes in all"),
          {std::to_string(kMaxPinnedBytes)}};
    }
    pinned.copies_[i] = std::move(sealed);
  }
  return pinned;
}

}  // namespace volmar::plans
