// A unit's plan run as JUnit XML, the form CI servers and many MES importers
// read: a test suite per unit, a test case per step, the measurements as the
// case's properties and in its output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plans/plan.h"
#include "plans/plan_run.h"

namespace volmar::cli {

// The <testsuite> element of one unit.
std::string JUnitSuite(const plans::Plan& plan, const plans::PlanRun& run, const std::string& unit,
                       uint8_t address);

// Writes the suites under one <testsuites> into `path`, through a file
// beside it renamed into place, so a reader never sees half a file. 0, or
// the system's error number when it could not be written.
int WriteJUnitFile(const std::string& path, const plans::Plan& plan,
                   const std::vector<std::string>& suites);

}  // namespace volmar::cli
