#include "records/record_columns.h"

#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace volmar::records {

namespace {

ColumnValue Text(const std::string& text) {
  return text;
}
ColumnValue Number(int64_t number) {
  return number;
}
template <typename T>
ColumnValue NumberOrNull(const std::optional<T>& number) {
  return number ? ColumnValue(static_cast<int64_t>(*number)) : ColumnValue();
}
template <typename Field>
ColumnValue FileField(const Record& r, Field field) {
  return r.file ? field(*r.file) : ColumnValue();
}

ColumnValue PlanField(const Record& r, std::string PlanFacts::*field) {
  return r.plan ? Text((*r.plan).*field) : ColumnValue();
}

const std::string* TextOf(const ColumnValue& value) {
  return std::get_if<std::string>(&value);
}
const int64_t* NumberOf(const ColumnValue& value) {
  return std::get_if<int64_t>(&value);
}
void SetText(std::string& field, const ColumnValue& value) {
  if (const std::string* text = TextOf(value)) field = *text;
}
template <typename T>
void SetNumber(T& field, const ColumnValue& value) {
  if (const int64_t* number = NumberOf(value)) field = static_cast<T>(*number);
}
template <typename T>
void SetOptional(std::optional<T>& field, const ColumnValue& value) {
  if (const int64_t* number = NumberOf(value)) field = static_cast<T>(*number);
}
// The file's fields are set once its name says there is one.
SentFile* FileOf(Record& r) {
  return r.file ? &*r.file : nullptr;
}

using K = ColumnKind;

// clang-format off
const std::array<RecordColumn, 27> kColumns = {{
    {"uuid", "TEXT PRIMARY KEY NOT NULL", "TEXT PRIMARY KEY NOT NULL", K::Text, false,
     [](const Record& r) { return Text(r.uuid); },
     [](Record& r, const ColumnValue& v) { SetText(r.uuid, v); }},
    {"unit", "TEXT NOT NULL", "TEXT NOT NULL", K::Text, false,
     [](const Record& r) { return Text(r.unit); },
     [](Record& r, const ColumnValue& v) { SetText(r.unit, v); }},
    {"address", "INTEGER NOT NULL", "INTEGER NOT NULL", K::Integer, false,
     [](const Record& r) { return Number(r.address); },
     [](Record& r, const ColumnValue& v) { SetNumber(r.address, v); }},
    {"version", "TEXT NOT NULL", "TEXT NOT NULL", K::Text, true,
     [](const Record& r) { return Text(r.version); },
     [](Record& r, const ColumnValue& v) { SetText(r.version, v); }},
    {"procedure", "TEXT NOT NULL", "TEXT NOT NULL", K::Text, false,
     [](const Record& r) { return Text(r.procedure); },
     [](Record& r, const ColumnValue& v) { SetText(r.procedure, v); }},
    {"outcome", "TEXT NOT NULL", "TEXT NOT NULL", K::Text, true,
     [](const Record& r) { return Text(RecordOutcomeName(r.outcome)); },
     [](Record& r, const ColumnValue& v) {
       const std::string* name = TextOf(v);
       r.outcome = (name != nullptr ? RecordOutcomeFromName(*name) : std::nullopt)
                       .value_or(RecordOutcome::Interrupted);
     }},
    {"messages", "TEXT NOT NULL", "TEXT NOT NULL", K::Text, true,
     [](const Record& r) { return Text(MessagesToJson(r.messages)); },
     [](Record& r, const ColumnValue& v) {
       if (const std::string* json = TextOf(v)) r.messages = MessagesFromJson(*json);
     }},
    {"started_utc", "TEXT NOT NULL", "TIMESTAMPTZ NOT NULL", K::Time, false,
     [](const Record& r) { return Number(r.started_us); },
     [](Record& r, const ColumnValue& v) { SetNumber(r.started_us, v); }},
    {"ended_utc", "TEXT", "TIMESTAMPTZ", K::Time, true,
     [](const Record& r) { return NumberOrNull(r.ended_us); },
     [](Record& r, const ColumnValue& v) { SetOptional(r.ended_us, v); }},
    {"duration_ms", "INTEGER", "BIGINT", K::Integer, true,
     [](const Record& r) { return NumberOrNull(r.duration_ms); },
     [](Record& r, const ColumnValue& v) { SetOptional(r.duration_ms, v); }},
    {"station", "TEXT NOT NULL", "TEXT NOT NULL", K::Text, false,
     [](const Record& r) { return Text(r.station); },
     [](Record& r, const ColumnValue& v) { SetText(r.station, v); }},
    {"login", "TEXT NOT NULL", "TEXT NOT NULL", K::Text, false,
     [](const Record& r) { return Text(r.login); },
     [](Record& r, const ColumnValue& v) { SetText(r.login, v); }},
    {"program_version", "TEXT NOT NULL", "TEXT NOT NULL", K::Text, false,
     [](const Record& r) { return Text(r.program_version); },
     [](Record& r, const ColumnValue& v) { SetText(r.program_version, v); }},
    {"port_device", "TEXT NOT NULL", "TEXT NOT NULL", K::Text, false,
     [](const Record& r) { return Text(r.port_device); },
     [](Record& r, const ColumnValue& v) { SetText(r.port_device, v); }},
    {"port_adapter", "TEXT NOT NULL", "TEXT NOT NULL", K::Text, false,
     [](const Record& r) { return Text(r.port_adapter); },
     [](Record& r, const ColumnValue& v) { SetText(r.port_adapter, v); }},
    {"baud", "INTEGER NOT NULL", "BIGINT NOT NULL", K::Integer, false,
     [](const Record& r) { return Number(r.baud); },
     [](Record& r, const ColumnValue& v) { SetNumber(r.baud, v); }},
    {"file_name", "TEXT", "TEXT", K::Text, true,
     [](const Record& r) { return FileField(r, [](const SentFile& f) { return Text(f.name); }); },
     [](Record& r, const ColumnValue& v) {
       if (const std::string* name = TextOf(v)) {
         r.file.emplace();
         r.file->name = *name;
       }
     }},
    {"file_size", "INTEGER", "BIGINT", K::Integer, true,
     [](const Record& r) {
       return FileField(r, [](const SentFile& f) { return Number(static_cast<int64_t>(f.size)); });
     },
     [](Record& r, const ColumnValue& v) {
       if (SentFile* f = FileOf(r)) SetNumber(f->size, v);
     }},
    {"file_sha256", "TEXT", "TEXT", K::Text, true,
     [](const Record& r) { return FileField(r, [](const SentFile& f) { return Text(f.sha256); }); },
     [](Record& r, const ColumnValue& v) {
       if (SentFile* f = FileOf(r)) SetText(f->sha256, v);
     }},
    {"retried_blocks", "INTEGER NOT NULL", "INTEGER NOT NULL", K::Integer, true,
     [](const Record& r) { return Number(r.retried_blocks); },
     [](Record& r, const ColumnValue& v) { SetNumber(r.retried_blocks, v); }},
    // Added later: NULL in the records of older files.
    {"file_whole_size", "INTEGER", "BIGINT", K::Integer, true,
     [](const Record& r) {
       return FileField(r,
                        [](const SentFile& f) { return Number(static_cast<int64_t>(f.whole_size)); });
     },
     [](Record& r, const ColumnValue& v) {
       if (SentFile* f = FileOf(r)) SetNumber(f->whole_size, v);
     }},
    // Added later: NULL in the records of single procedures and older files.
    {"plan_name", "TEXT", "TEXT", K::Text, false,
     [](const Record& r) { return PlanField(r, &PlanFacts::name); },
     [](Record& r, const ColumnValue& v) {
       if (const std::string* name = TextOf(v)) {
         r.plan.emplace();
         r.plan->name = *name;
       }
     }},
    {"plan_revision", "TEXT", "TEXT", K::Text, false,
     [](const Record& r) { return PlanField(r, &PlanFacts::revision); },
     [](Record& r, const ColumnValue& v) {
       if (r.plan) SetText(r.plan->revision, v);
     }},
    {"plan_sha256", "TEXT", "TEXT", K::Text, false,
     [](const Record& r) { return PlanField(r, &PlanFacts::sha256); },
     [](Record& r, const ColumnValue& v) {
       if (r.plan) SetText(r.plan->sha256, v);
     }},
    {"plan_steps", "TEXT", "TEXT", K::Text, true,
     [](const Record& r) { return PlanField(r, &PlanFacts::steps); },
     [](Record& r, const ColumnValue& v) {
       if (r.plan) SetText(r.plan->steps, v);
     }},
    // Added later: NULL in the records of a run on one line and of older files.
    {"slot_name", "TEXT", "TEXT", K::Text, false,
     [](const Record& r) { return r.slot ? Text(r.slot->name) : ColumnValue(); },
     [](Record& r, const ColumnValue& v) {
       if (const std::string* name = TextOf(v)) {
         r.slot.emplace();
         r.slot->name = *name;
       }
     }},
    {"slot_index", "INTEGER", "BIGINT", K::Integer, false,
     [](const Record& r) { return r.slot ? Number(r.slot->index) : ColumnValue(); },
     [](Record& r, const ColumnValue& v) {
       if (r.slot) SetNumber(r.slot->index, v);
     }},
}};
// clang-format on

}  // namespace

std::span<const RecordColumn> RecordColumns() {
  return kColumns;
}

const RecordColumn& RecordColumnNamed(std::string_view name) {
  for (const RecordColumn& column : kColumns) {
    if (name == column.name) return column;
  }
  std::abort();  // a name the program itself spelled wrong
}

std::string RecordColumnNames() {
  std::string names;
  for (const RecordColumn& column : kColumns) {
    if (!names.empty()) names += ", ";
    names += column.name;
  }
  return names;
}

std::string MessagesToJson(const std::vector<std::string>& messages) {
  return nlohmann::json(messages).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<std::string> MessagesFromJson(const std::string& json) {
  const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  std::vector<std::string> messages;
  // A text that does not parse gives a discarded value, which is no array, so it reads as no
  // messages.
  if (!parsed.is_array()) return messages;
  for (const auto& item : parsed) {
    if (item.is_string()) messages.push_back(item.get<std::string>());
  }
  return messages;
}

}  // namespace volmar::records
