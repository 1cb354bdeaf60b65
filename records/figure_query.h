// A query of figures as both stores run it: the text with numbered
// placeholders, its parameters, and the rows it returns. The figures write
// their SQL once; the few spellings the two databases differ in come from
// the store's dialect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace volmar::records {

// A value in a row: NULL, a whole number, a real number or a text.
using FigureValue = std::variant<std::monostate, int64_t, double, std::string>;
using FigureRow = std::vector<FigureValue>;
// A parameter: a number or a text (a time goes as UtcText).
using FigureParameter = std::variant<int64_t, std::string>;

enum class SqlDialect : uint8_t { Sqlite, Postgres };

struct FigureQuery {
  std::string sql;  // placeholders "?1", "?2", ... in either dialect's text
  std::vector<FigureParameter> parameters;
};

// Reading a value of a row: a number kept as text (the server sends every
// value as text) reads as its number; NULL and anything else as none.
std::optional<int64_t> FigureInteger(const FigureValue& value);
std::optional<double> FigureReal(const FigureValue& value);
std::string FigureText(const FigureValue& value);
// A time as the store returns it (UtcText in the station's file,
// microseconds from the server).
std::optional<int64_t> FigureTime(const FigureValue& value);

}  // namespace volmar::records
