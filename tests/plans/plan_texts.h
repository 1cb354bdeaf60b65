// Pieces of plan files the tests of plans share: the head, and the steps
// that check the simulated terminal's version and the fixture's I/O.
#pragma once

namespace volmar::testing {

inline constexpr const char* kPlanHead =
    "name = \"VT-200 final\"\n"
    "revision = \"7\"\n"
    "baud = 57600\n";

// Matches the version the simulated terminal reports.
inline constexpr const char* kVersionStep =
    "[[step]]\n"
    "name = \"Version\"\n"
    "kind = \"version\"\n"
    "version = { matches = 'QTN VOLMAR TERMINAL V3\\.\\d+ 2026' }\n";

// Both outputs on; the fixture wires them to inputs 1 and 2.
inline constexpr const char* kFixtureStep =
    "[[step]]\n"
    "name = \"Fixture I/O\"\n"
    "kind = \"inputs\"\n"
    "outputs = 3\n"
    "inputs = { equals = 3 }\n";

}  // namespace volmar::testing
