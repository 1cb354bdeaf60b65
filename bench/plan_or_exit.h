// A benchmark's plan read and its files pinned, or the benchmark ends with
// the reason: a plan it cannot run measures nothing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "plans/pinned_files.h"
#include "plans/plan_file.h"

namespace volmar {

inline plans::Plan ReadOrExit(const std::string& text, const std::string& path) {
  auto read = plans::ReadPlanText(text, path);
  if (const auto* error = std::get_if<plans::PlanError>(&read)) {
    std::fprintf(stderr, "plan refused at line %u %s: %s\n", error->line, error->key.c_str(),
                 error->reason);
    std::exit(1);
  }
  return std::get<plans::Plan>(std::move(read));
}

inline plans::PinnedFiles PinOrExit(const plans::Plan& plan) {
  auto pinned = plans::PinFiles(plan);
  if (const auto* error = std::get_if<plans::PlanError>(&pinned)) {
    std::fprintf(stderr, "files refused: %s\n", error->reason);
    std::exit(1);
  }
  return std::get<plans::PinnedFiles>(std::move(pinned));
}

}  // namespace volmar
