// A plan run's steps as the record keeps them (its `plan_steps` JSON), for
// tests that write plan runs straight into a store.
#pragma once

#include <nlohmann/json.hpp>

namespace volmar::testing {

// A measurement as a plan's step writes it; `low` and `high` are the range.
inline nlohmann::json Measurement(const char* name, nlohmann::json value, bool ok,
                                  nlohmann::json low = nullptr, nlohmann::json high = nullptr,
                                  const char* unit = "") {
  return {{"name", name},
          {"value", value},
          {"unit", unit},
          {"limit", ""},
          {"validator", {{"low", low}, {"high", high}, {"comparison", "GELE"}}},
          {"ok", ok}};
}

inline nlohmann::json Attempt(const char* result, nlohmann::json measurements) {
  return {{"attempt", 1},
          {"result", result},
          {"message", ""},
          {"ms", 100},
          {"measurements", measurements}};
}

inline nlohmann::json Step(const char* name, const char* result, nlohmann::json attempts,
                           bool ran = true) {
  return {{"step", name},     {"index", 1}, {"kind", "version"},   {"ran", ran},
          {"result", result}, {"ms", 100},  {"attempts", attempts}};
}

}  // namespace volmar::testing
