// A value a step measured: a number or a text, or none when the exchange
// that was to bring it found no answer.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace volmar::plans {

using MeasuredValue = std::variant<std::monostate, int64_t, double, std::string>;

// What a measurement's value is, fixed by the step's kind.
enum class ValueType : uint8_t { Number, Text };

// The value as the results print it: a number in its shortest exact form, a
// text as it is (UTF-8), none as "".
std::string ValueText(const MeasuredValue& value);
// A double in its shortest form that reads back the same ("1.5", "3").
std::string NumberText(double number);

}  // namespace volmar::plans
