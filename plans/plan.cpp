/*
 * Maps step kinds to the names a plan file uses and back, and answers which kinds run a procedure
 * or send a file and whether a plan needs the second port. Both directions search the same table,
 * so a kind without a row has no name and cannot be read from a plan.
 */
#include "plans/plan.h"

#include <algorithm>
#include <array>

namespace volmar::plans {

namespace {

struct KindName {
  StepKind kind;
  const char* name;
};

// The procedures bear the names of volmar50-cli's subcommands.
constexpr std::array<KindName, 12> kKinds = {{
    {StepKind::Program, "program"},
    {StepKind::Eeprom, "eeprom"},
    {StepKind::Rs232, "rs232"},
    {StepKind::NvramTest, "nvram-test"},
    {StepKind::FlashTest, "flash-test"},
    {StepKind::LoopTest, "loop-test"},
    {StepKind::KeypadTest, "keypad-test"},
    {StepKind::Version, "version"},
    {StepKind::Inputs, "inputs"},
    {StepKind::Counters, "counters"},
    {StepKind::Nvram, "nvram"},
    {StepKind::Link, "link"},
}};

}  // namespace

const char* StepKindName(StepKind kind) {
  const auto* found = std::find_if(kKinds.begin(), kKinds.end(),
                                   [kind](const KindName& k) { return k.kind == kind; });
  return found == kKinds.end() ? "" : found->name;
}

std::optional<StepKind> StepKindFromName(std::string_view name) {
  const auto* found = std::find_if(kKinds.begin(), kKinds.end(),
                                   [name](const KindName& k) { return name == k.name; });
  if (found == kKinds.end()) return std::nullopt;
  return found->kind;
}

bool IsProcedure(StepKind kind) {
  // Rests on the order of the enum: the procedures stand before Version. A kind inserted on the
  // wrong side changes its class, and with it whether a step must have measurements.
  return kind < StepKind::Version;
}

bool SendsFile(StepKind kind) {
  return kind == StepKind::Program || kind == StepKind::Eeprom || kind == StepKind::Rs232;
}

bool Plan::NeedsAuxPort() const {
  return std::any_of(steps.begin(), steps.end(),
                     [](const PlanStep& step) { return step.kind == StepKind::LoopTest; });
}

}  // namespace volmar::plans
