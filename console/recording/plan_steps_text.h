// A plan run's steps as the record keeps them (JSON), as lines an operator
// reads: each step with its outcome, each attempt with its index, each
// measurement with its value, unit, limit and outcome.
#pragma once

#include <QStringList>
#include <string>

namespace volmar {

// The lines, indented by depth; a text that is not a plan's steps gives a
// line that says so. Reads untrusted text: a field of the wrong type is
// shown as missing.
QStringList PlanStepsLines(const std::string& steps_json);

}  // namespace volmar
