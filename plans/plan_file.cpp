/*
 * Turns a plan's TOML text into a Plan, or into the one PlanError that refuses it. ReadPlanFile
 * takes a single copy of the file, has ReadPlanText parse it and adds the sum of the same bytes.
 * ReadPlan walks the root table and calls ReadStep for each [[step]], which reads the pinned file,
 * the details of its kind and its measurements. They share one PlanReader, which fetches typed
 * values and remembers the first refusal, so a failing function just returns and the error is
 * picked up at the end.
 */
#include "plans/plan_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "link/port/baud_items.h"
#include "link/translatable.h"
#include "plans/sealed_copy.h"
#include "records/unit_label.h"

namespace volmar::plans {

namespace {

// The default for Text; a file's path and a pattern bring limits of their own.
constexpr size_t kMaxTextBytes = 200;

// What a measurement of a step's kind is: its name, the type of its value
// and the values it can take at all, against which a limit is judged
// possible.
struct MeasurementKind {
  StepKind step;
  const char* name;
  ValueType type;
  // Both stay 0 for a text, where Possible returns before it looks at them.
  double least = 0;
  double most = 0;
};

constexpr double kInt32Least = std::numeric_limits<int32_t>::min();
constexpr double kInt32Most = std::numeric_limits<int32_t>::max();

// StepKeys takes the permitted names from these rows and ReadMeasurements walks them, so a row
// added here is both accepted and read. The row order also fixes the order of a step's
// measurements, whatever order the plan file has them in.
constexpr std::array<MeasurementKind, 8> kMeasurements = {{
    {StepKind::Version, "version", ValueType::Text},
    {StepKind::Inputs, "inputs", ValueType::Number, 0, 255},
    {StepKind::Counters, "counter0", ValueType::Number, kInt32Least, kInt32Most},
    {StepKind::Counters, "counter1", ValueType::Number, kInt32Least, kInt32Most},
    {StepKind::Counters, "encoder", ValueType::Number, kInt32Least, kInt32Most},
    {StepKind::Nvram, "nvram", ValueType::Text},
    // Frames per exchange: 1 to the link's 3 attempts (0 before any exchange).
    {StepKind::Link, "attempts_per_exchange", ValueType::Number, 0, 3},
    {StepKind::Link, "unanswered_exchanges", ValueType::Number, 0, kInt32Most},
}};

// The keys of a step beyond its measurements, by kind.
std::vector<std::string_view> StepKeys(StepKind kind) {
  std::vector<std::string_view> keys = {"name", "kind", "attempts", "on_failure"};
  if (SendsFile(kind)) keys.insert(keys.end(), {"file", "sha256"});
  if (kind == StepKind::Eeprom) keys.push_back("at");
  if (kind == StepKind::Inputs) keys.push_back("outputs");
  if (kind == StepKind::Counters) keys.push_back("preset");
  if (kind == StepKind::Nvram) keys.push_back("write");
  for (const MeasurementKind& m : kMeasurements)
    if (m.step == kind) keys.push_back(m.name);
  return keys;
}

// Reads typed values out of TOML nodes for one plan file. A failing read returns false, nullptr or
// an empty optional and has noted a refusal by then; ReadPlanText depends on this when it takes
// the error without testing for one. New readers must keep to it.
class PlanReader {
 public:
  explicit PlanReader(std::string file) : file_(std::move(file)) {}

  const std::optional<PlanError>& error() const { return error_; }

  // Notes the first refusal; always false, for `return Refuse(...)`.
  bool Refuse(const toml::source_region& where, std::string key, const char* reason,
              std::vector<std::string> args = {}) {
    if (!error_)
      error_ = PlanError{file_, where.begin.line, std::move(key), reason, std::move(args)};
    return false;
  }

  // Refuses a key of `table` that `allowed` does not list.
  bool OnlyKeys(const toml::table& table, const std::string& prefix,
                const std::vector<std::string_view>& allowed) {
    // The table is walked in the order of its keys, not of the file: of two unknown keys, "alpha"
    // is named before "beta" even when it stands further down.
    for (auto&& [key, node] : table) {
      if (std::find(allowed.begin(), allowed.end(), key.str()) == allowed.end()) {
        return Refuse(key.source(), prefix + std::string(key.str()),
                      VOLMAR_TRANSLATABLE("Plan", "not a key this plan knows here"));
      }
    }
    return true;
  }

  // A text without control characters, of at most kMaxTextBytes unless
  // `limit` says otherwise.
  std::optional<std::string> Text(const toml::node& node, const std::string& key,
                                  size_t limit = kMaxTextBytes) {
    const auto* text = node.as_string();
    if (text == nullptr) return Wrong(node, key, VOLMAR_TRANSLATABLE("Plan", "not a text"));
    const std::string& value = text->get();
    // The limit counts bytes, not characters: a letter that takes two bytes in UTF-8 counts twice.
    if (value.size() > limit) {
      Refuse(node.source(), key, VOLMAR_TRANSLATABLE("Plan", "longer than %1 bytes"),
             {std::to_string(limit)});
      return std::nullopt;
    }
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would be refused as control characters.
    if (std::any_of(value.begin(), value.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
      Refuse(node.source(), key, VOLMAR_TRANSLATABLE("Plan", "holds a control character"));
      return std::nullopt;
    }
    return value;
  }

  // A whole number from `least` to `most`.
  std::optional<int64_t> Integer(const toml::node& node, const std::string& key, int64_t least,
                                 int64_t most) {
    const auto* number = node.as_integer();
    if (number == nullptr)
      return Wrong(node, key, VOLMAR_TRANSLATABLE("Plan", "not a whole number"));
    const int64_t value = number->get();
    if (value < least || value > most) {
      Refuse(node.source(), key,
             VOLMAR_TRANSLATABLE("Plan", "out of range: %1 is not from %2 to %3"),
             {std::to_string(value), std::to_string(least), std::to_string(most)});
      return std::nullopt;
    }
    return value;
  }

  // A finite number, whole or not.
  std::optional<double> Number(const toml::node& node, const std::string& key) {
    // A limit may be written as 3 or as 3.0; both arrive as the same double.
    if (const auto* whole = node.as_integer()) return static_cast<double>(whole->get());
    const auto* real = node.as_floating_point();
    if (real == nullptr) return Wrong(node, key, VOLMAR_TRANSLATABLE("Plan", "not a number"));
    // TOML can write inf and nan as numbers. They stop here, so the comparisons of limits further
    // on deal with ordinary numbers.
    if (!std::isfinite(real->get())) {
      Refuse(node.source(), key, VOLMAR_TRANSLATABLE("Plan", "not a finite number"));
      return std::nullopt;
    }
    return real->get();
  }

  // The pointer leads into the parsed tree, which ReadPlanText holds in `root` until the plan is
  // built; nothing may keep it longer.
  const toml::table* Table(const toml::node& node, const std::string& key) {
    const auto* table = node.as_table();
    if (table == nullptr) Wrong(node, key, VOLMAR_TRANSLATABLE("Plan", "not a table"));
    return table;
  }

  // The node of a required key; refused on the table's line when missing.
  const toml::node* Required(const toml::table& table, std::string_view name,
                             const std::string& key) {
    const toml::node* node = table.get(name);
    if (node == nullptr) Refuse(table.source(), key, VOLMAR_TRANSLATABLE("Plan", "missing"));
    return node;
  }

 private:
  // The return type std::nullopt_t converts to an empty optional of whatever type the calling
  // reader returns, so Text, Integer and Number can share this. Table calls it for the refusal
  // alone.
  std::nullopt_t Wrong(const toml::node& node, const std::string& key, const char* reason) {
    Refuse(node.source(), key, reason);
    return std::nullopt;
  }

  std::string file_;
  std::optional<PlanError> error_;
};

// Changes A to F and nothing else, as it serves hex digits: "AB" becomes "ab", while "G" stays as
// it is and IsSha256 then refuses it.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

// Capital digits do not pass, so a text from the plan goes through Lower first.
bool IsSha256(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Whether some value of the measurement's domain passes `v`.
bool Possible(const Validator& v, const MeasurementKind& m) {
  // Texts have no least and most to hold a limit against, so no limit on them is refused here.
  if (m.type == ValueType::Text) return true;
  if (v.kind == Validator::Kind::Equals) {
    // For a number ReadValidator stores either an int64_t or a double in `expected`; std::get
    // would throw on anything else. As an example, equals = 256 on "inputs" lies outside 0 to 255
    // and is refused.
    const double want = std::holds_alternative<int64_t>(v.expected)
                            ? static_cast<double>(std::get<int64_t>(v.expected))
                            : std::get<double>(v.expected);
    return want >= m.least && want <= m.most;
  }
  const bool low_closed =
      v.comparison == RangeComparison::GELE || v.comparison == RangeComparison::GELT;
  const bool high_closed =
      v.comparison == RangeComparison::GELE || v.comparison == RangeComparison::GTLE;
  // A side the plan leaves out is taken as the end of the measurement's domain.
  const double low = v.low.value_or(m.least);
  const double high = v.high.value_or(m.most);
  // Limits that meet leave a value only when both ends belong to the range: low = 5 and high = 5
  // admit 5 under GELE, but nothing under GELT.
  if (v.low && v.high && (low > high || (low == high && !(low_closed && high_closed)))) {
    return false;
  }
  // The range must overlap the domain. For "inputs", low = 300 alone gives 300 to 255, and 300 <=
  // 255 fails; high = -1 alone fails at -1 >= 0.
  return high >= m.least && low <= m.most;
}

std::optional<Validator> ReadValidator(PlanReader& reader, const toml::table& table,
                                       const std::string& key, const MeasurementKind& m,
                                       std::string& unit) {
  if (!reader.OnlyKeys(table, key + ".",
                       {"equals", "low", "high", "comparison", "matches", "unit"}))
    return std::nullopt;
  const toml::node* equals = table.get("equals");
  const toml::node* low = table.get("low");
  const toml::node* high = table.get("high");
  const toml::node* comparison = table.get("comparison");
  const toml::node* matches = table.get("matches");
  // The low and high keys count as one form together, so a plan may give either or both. A table
  // with low and high gives 1, one with equals and low gives 2, and one with just a unit gives 0.
  const int forms =
      (equals != nullptr) + (low != nullptr || high != nullptr) + (matches != nullptr);
  if (forms != 1) {
    reader.Refuse(
        table.source(), key,
        VOLMAR_TRANSLATABLE("Plan", "needs exactly one of equals, low and high, or matches"));
    return std::nullopt;
  }
  if (const toml::node* u = table.get("unit")) {
    const auto text = reader.Text(*u, key + ".unit");
    if (!text) return std::nullopt;
    unit = *text;
  }
  // The count above does not cover comparison, so next to equals or matches it would be ignored
  // without a word; it is refused instead.
  if (comparison != nullptr && low == nullptr && high == nullptr) {
    reader.Refuse(comparison->source(), key + ".comparison",
                  VOLMAR_TRANSLATABLE("Plan", "a comparison belongs to low and high"));
    return std::nullopt;
  }
  const bool text = m.type == ValueType::Text;
  Validator v;
  if (equals != nullptr) {
    v.kind = Validator::Kind::Equals;
    if (text) {
      const auto expected = reader.Text(*equals, key + ".equals");
      if (!expected) return std::nullopt;
      v.expected = *expected;
    } else if (const auto* whole = equals->as_integer()) {
      // A whole number is stored as it is rather than through Number, whose double cannot hold
      // each integer beyond 2^53 exactly.
      v.expected = whole->get();
    } else {
      const auto number = reader.Number(*equals, key + ".equals");
      if (!number) return std::nullopt;
      v.expected = *number;
    }
  } else if (matches != nullptr) {
    if (!text) {
      reader.Refuse(matches->source(), key + ".matches",
                    VOLMAR_TRANSLATABLE("Plan", "%1 is a number: matches takes a text"), {m.name});
      return std::nullopt;
    }
    v.kind = Validator::Kind::Matches;
    const auto pattern = reader.Text(*matches, key + ".matches", TextPattern::kMaxLength);
    if (!pattern) return std::nullopt;
    // Compiling while the plan is read lets a faulty pattern refuse the plan, with its line and
    // key, before a step has run.
    auto compiled = TextPattern::Compile(*pattern);
    if (const auto* why = std::get_if<std::string>(&compiled)) {
      reader.Refuse(matches->source(), key + ".matches",
                    VOLMAR_TRANSLATABLE("Plan", "not a pattern: %1"), {*why});
      return std::nullopt;
    }
    v.pattern = std::get<TextPattern>(std::move(compiled));
  } else {
    // The count of forms leaves low and high as the remaining case, with at least one of them
    // present.
    if (text) {
      reader.Refuse(table.source(), key,
                    VOLMAR_TRANSLATABLE("Plan", "%1 is a text: low and high take a number"),
                    {m.name});
      return std::nullopt;
    }
    v.kind = Validator::Kind::InRange;
    // The assignment sits inside the test: what is tested is whether a number was read, not the
    // number itself, so low = 0 is accepted.
    if (low != nullptr && !(v.low = reader.Number(*low, key + ".low"))) return std::nullopt;
    if (high != nullptr && !(v.high = reader.Number(*high, key + ".high"))) return std::nullopt;
    // Without the key, v.comparison keeps the value a new Validator starts with.
    if (comparison != nullptr) {
      const auto name = reader.Text(*comparison, key + ".comparison");
      if (!name) return std::nullopt;
      const auto found = RangeComparisonFromName(*name);
      if (!found) {
        reader.Refuse(comparison->source(), key + ".comparison",
                      VOLMAR_TRANSLATABLE("Plan", "not one of GELE, GELT, GTLE, GTLT: %1"),
                      {*name});
        return std::nullopt;
      }
      v.comparison = *found;
    }
  }
  // Checked last, once the limits and the comparison are all known, as the answer depends on them
  // together.
  if (!Possible(v, m)) {
    reader.Refuse(table.source(), key,
                  VOLMAR_TRANSLATABLE("Plan", "no value of %1 can meet this limit: %2"),
                  {m.name, v.Describe()});
    return std::nullopt;
  }
  return v;
}

bool ReadMeasurements(PlanReader& reader, const toml::table& table, const std::string& prefix,
                      PlanStep& step) {
  for (const MeasurementKind& m : kMeasurements) {
    if (m.step != step.kind) continue;
    const toml::node* node = table.get(m.name);
    // A measurement without limits is left out of the step and not an error by itself; the check
    // after the loop sees to it that one remains.
    if (node == nullptr) continue;
    const std::string key = prefix + m.name;
    const toml::table* limit = reader.Table(*node, key);
    if (limit == nullptr) return false;
    // The unit is empty for now: ReadValidator fills it through its reference. If that fails, this
    // entry is discarded with it.
    MeasurementCheck measurement{m.name, {}, {}};
    auto validator = ReadValidator(reader, *limit, key, m, measurement.unit);
    if (!validator) return false;
    measurement.validator = std::move(*validator);
    step.measurements.push_back(std::move(measurement));
  }
  // A procedure has no rows in kMeasurements and is judged by its outcome, so an empty list is
  // normal there. For the other kinds it would leave nothing to judge.
  if (!IsProcedure(step.kind) && step.measurements.empty()) {
    return reader.Refuse(
        table.source(), prefix.substr(0, prefix.size() - 1),
        VOLMAR_TRANSLATABLE("Plan", "a %1 step measures nothing: give at least one limit"),
        {StepKindName(step.kind)});
  }
  return true;
}

bool ReadPinnedFile(PlanReader& reader, const toml::table& table, const std::string& prefix,
                    const std::filesystem::path& folder, PlanStep& step) {
  // Just the names and the sum are read here; the file itself is not opened, that is left to
  // PinFiles.
  const toml::node* file = reader.Required(table, "file", prefix + "file");
  if (file == nullptr) return false;
  const auto name = reader.Text(*file, prefix + "file", 4096);
  if (!name) return false;
  const toml::node* sum = reader.Required(table, "sha256", prefix + "sha256");
  if (sum == nullptr) return false;
  const auto sha256 = reader.Text(*sum, prefix + "sha256");
  if (!sha256) return false;
  // The lowered form is tested and stored, while the refusal shows the sum as the plan has it.
  if (!IsSha256(Lower(*sha256))) {
    return reader.Refuse(sum->source(), prefix + "sha256",
                         VOLMAR_TRANSLATABLE("Plan", "not a SHA-256 of 64 hex digits: %1"),
                         {*sha256});
  }
  // For a plan in /plans, the file "../fw/a.qtn" becomes /fw/a.qtn. The normalising works on the
  // text alone: it neither looks at the disk nor resolves links.
  const std::filesystem::path path =
      std::filesystem::path(*name).is_absolute() ? std::filesystem::path(*name) : folder / *name;
  // The line kept is that of the sum, where PinFiles then points when the file cannot be read or
  // differs.
  step.file =
      PinnedFileName{path.lexically_normal().string(), Lower(*sha256), sum->source().begin.line};
  return true;
}

bool ReadStepDetails(PlanReader& reader, const toml::table& table, const std::string& prefix,
                     PlanStep& step) {
  // The keys at, preset and write are looked up without asking for the step's kind. OnlyKeys has
  // already refused them on a kind that StepKeys does not give them to, so this must run after it.
  // A missing "at" leaves the address at 0.
  if (const toml::node* at = table.get("at")) {
    const auto value = reader.Integer(*at, prefix + "at", 0, 0xFFFF);
    if (!value) return false;
    step.eeprom_address = static_cast<uint16_t>(*value);
  }
  if (step.kind == StepKind::Inputs) {
    const toml::node* outputs = reader.Required(table, "outputs", prefix + "outputs");
    if (outputs == nullptr) return false;
    // Bit 0 drives output 1, bit 1 output 2: the window's two outputs.
    const auto value = reader.Integer(*outputs, prefix + "outputs", 0, 3);
    if (!value) return false;
    step.outputs = static_cast<uint8_t>(*value);
  }
  if (const toml::node* preset = table.get("preset")) {
    const std::string key = prefix + "preset";
    const toml::table* presets = reader.Table(*preset, key);
    if (presets == nullptr ||
        !reader.OnlyKeys(*presets, key + ".", {"encoder", "counter0", "counter1"}))
      return false;
    // The pointers lead into the caller's step, so a value read below lands there directly. A
    // preset the table does not name stays 0.
    const std::array<std::pair<const char*, int32_t*>, 3> fields = {{
        {"encoder", &step.presets.encoder},
        {"counter0", &step.presets.counter0},
        {"counter1", &step.presets.counter1},
    }};
    for (const auto& [name, field] : fields) {
      const toml::node* node = presets->get(name);
      if (node == nullptr) continue;
      // The range is that of int32_t, which makes the narrowing cast below lossless.
      const auto value =
          reader.Integer(*node, key + "." + name, std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::max());
      if (!value) return false;
      *field = static_cast<int32_t>(*value);
    }
  }
  if (const toml::node* write = table.get("write")) {
    const auto text = reader.Text(*write, prefix + "write");
    if (!text) return false;
    // One byte per character on the line: ASCII, exactly the NVRAM's 8 bytes.
    if (text->size() != 8 || std::any_of(text->begin(), text->end(), [](char c) {
          return static_cast<unsigned char>(c) > 0x7E;
        })) {
      return reader.Refuse(write->source(), prefix + "write",
                           VOLMAR_TRANSLATABLE("Plan", "not 8 ASCII characters: %1"), {*text});
    }
    std::array<uint8_t, 8> bytes{};
    std::copy(text->begin(), text->end(), bytes.begin());
    step.nvram_text = bytes;
  }
  return true;
}

std::optional<PlanStep> ReadStep(PlanReader& reader, const toml::node& node, size_t index,
                                 const std::filesystem::path& folder) {
  // Steps count from 1 in messages, so the first one, with index 0, is "step[1]".
  const std::string key = "step[" + std::to_string(index + 1) + "]";
  const toml::table* table = reader.Table(node, key);
  if (table == nullptr) return std::nullopt;
  const std::string prefix = key + ".";
  PlanStep step;
  // The kind is read before anything else, since it decides which other keys the step may have.
  const toml::node* kind = reader.Required(*table, "kind", prefix + "kind");
  if (kind == nullptr) return std::nullopt;
  const auto kind_name = reader.Text(*kind, prefix + "kind");
  if (!kind_name) return std::nullopt;
  const auto found = StepKindFromName(*kind_name);
  if (!found) {
    reader.Refuse(kind->source(), prefix + "kind",
                  VOLMAR_TRANSLATABLE("Plan", "not a step the console can do: %1"), {*kind_name});
    return std::nullopt;
  }
  step.kind = *found;
  // Done before the remaining keys are read, so a misspelt optional key is refused rather than
  // passed over with its default in force.
  if (!reader.OnlyKeys(*table, prefix, StepKeys(step.kind))) return std::nullopt;

  const toml::node* name = reader.Required(*table, "name", prefix + "name");
  if (name == nullptr) return std::nullopt;
  const auto name_text = reader.Text(*name, prefix + "name");
  if (!name_text) return std::nullopt;
  if (name_text->empty()) {
    reader.Refuse(name->source(), prefix + "name", VOLMAR_TRANSLATABLE("Plan", "empty"));
    return std::nullopt;
  }
  step.name = *name_text;
  // Without these two optional keys the defaults of PlanStep hold: one attempt, and a failure
  // stops the plan.
  if (const toml::node* attempts = table->get("attempts")) {
    const auto value = reader.Integer(*attempts, prefix + "attempts", 1, kMaxAttempts);
    if (!value) return std::nullopt;
    step.attempts = static_cast<unsigned>(*value);
  }
  if (const toml::node* on_failure = table->get("on_failure")) {
    const auto value = reader.Text(*on_failure, prefix + "on_failure");
    if (!value) return std::nullopt;
    if (*value != "stop" && *value != "continue") {
      reader.Refuse(on_failure->source(), prefix + "on_failure",
                    VOLMAR_TRANSLATABLE("Plan", "not stop or continue: %1"), {*value});
      return std::nullopt;
    }
    step.stop_on_failure = *value == "stop";
  }
  // Required keys follow from the kind: a step that sends a file is refused without both file and
  // sha256.
  if (SendsFile(step.kind) && !ReadPinnedFile(reader, *table, prefix, folder, step)) {
    return std::nullopt;
  }
  if (!ReadStepDetails(reader, *table, prefix, step)) return std::nullopt;
  if (!ReadMeasurements(reader, *table, prefix, step)) return std::nullopt;
  return step;
}

// [server_label]: the prefix is checked as a label typed in is, so that
// every label the server makes of it is one.
std::optional<ServerLabel> ReadServerLabel(PlanReader& reader, const toml::node& node) {
  const std::string key = "server_label";
  const toml::table* table = reader.Table(node, key);
  if (table == nullptr || !reader.OnlyKeys(*table, key + ".", {"prefix", "digits"}))
    return std::nullopt;
  ServerLabel label;
  // Kept beyond the reading, so that a later complaint about the label can still name the table's
  // line.
  label.line = table->source().begin.line;
  const toml::node* prefix = reader.Required(*table, "prefix", key + ".prefix");
  if (prefix == nullptr) return std::nullopt;
  const auto text = reader.Text(*prefix, key + ".prefix");
  if (!text) return std::nullopt;
  // CheckUnitLabel returns something when the text is not fit for a label, hence a result means
  // refusal.
  if (records::CheckUnitLabel(*text)) {
    reader.Refuse(prefix->source(), key + ".prefix",
                  VOLMAR_TRANSLATABLE("Plan", "not printable text: %1"),
                  {records::ShownText(*text)});
    return std::nullopt;
  }
  label.scheme.prefix = *text;
  if (const toml::node* digits = table->get("digits")) {
    const auto value = reader.Integer(*digits, key + ".digits", 1, records::kMaxLabelDigits);
    if (!value) return std::nullopt;
    label.scheme.digits = static_cast<unsigned>(*value);
  }
  return label;
}

// Builds the plan from the root table and stops at the first thing refused; a plan with a faulty
// part is not returned in pieces.
std::optional<Plan> ReadPlan(PlanReader& reader, const toml::table& root, const std::string& path) {
  if (!reader.OnlyKeys(root, "", {"name", "revision", "baud", "server_label", "step"}))
    return std::nullopt;
  Plan plan;
  plan.path = path;
  const toml::node* name = reader.Required(root, "name", "name");
  if (name == nullptr) return std::nullopt;
  const auto name_text = reader.Text(*name, "name");
  if (!name_text) return std::nullopt;
  if (name_text->empty()) {
    reader.Refuse(name->source(), "name", VOLMAR_TRANSLATABLE("Plan", "empty"));
    return std::nullopt;
  }
  plan.name = *name_text;
  const toml::node* revision = reader.Required(root, "revision", "revision");
  if (revision == nullptr) return std::nullopt;
  const auto revision_text = reader.Text(*revision, "revision");
  if (!revision_text) return std::nullopt;
  // Unlike the name, the revision may be an empty text, but its key must be there.
  plan.revision = *revision_text;

  const toml::node* baud = reader.Required(root, "baud", "baud");
  if (baud == nullptr) return std::nullopt;
  // The upper end keeps the casts to uint32_t below exact: 4294967296 would otherwise wrap to 0
  // and be looked up as that.
  const auto rate = reader.Integer(*baud, "baud", 0, std::numeric_limits<uint32_t>::max());
  if (!rate) return std::nullopt;
  if (FindBaudItem(static_cast<uint32_t>(*rate)) == nullptr) {
    std::string rates;
    for (const BaudItem& item : kBaudItems) {
      // The refusal lists the rates that would do, with a comma before each but the first.
      rates += (rates.empty() ? "" : ", ") + std::to_string(item.rate);
    }
    reader.Refuse(baud->source(), "baud",
                  VOLMAR_TRANSLATABLE("Plan", "not a baud rate of the console (%1): %2"),
                  {rates, std::to_string(*rate)});
    return std::nullopt;
  }
  plan.baud = static_cast<uint32_t>(*rate);
  if (const toml::node* label = root.get("server_label")) {
    plan.server_label = ReadServerLabel(reader, *label);
    // An empty result here means a faulty table, not a missing one, which skips this block and
    // leaves server_label unset.
    if (!plan.server_label) return std::nullopt;
  }

  const toml::node* steps = reader.Required(root, "step", "step");
  if (steps == nullptr) return std::nullopt;
  const toml::array* list = steps->as_array();
  // Both a value that is no array, such as step = 5, and an empty array end here. Whether each
  // entry is a table is checked in ReadStep.
  if (list == nullptr || list->empty()) {
    reader.Refuse(steps->source(), "step",
                  VOLMAR_TRANSLATABLE("Plan", "not a list of [[step]] tables"));
    return std::nullopt;
  }
  if (list->size() > kMaxSteps) {
    reader.Refuse(steps->source(), "step", VOLMAR_TRANSLATABLE("Plan", "more than %1 steps"),
                  {std::to_string(kMaxSteps)});
    return std::nullopt;
  }
  // For a path without a folder, such as "plan.toml", this is empty, and the files a step names
  // stay relative to the working directory.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  for (size_t i = 0; i < list->size(); ++i) {
    auto step = ReadStep(reader, *list->get(i), i, folder);
    if (!step) return std::nullopt;
    plan.steps.push_back(std::move(*step));
  }
  return plan;
}

}  // namespace

std::variant<Plan, PlanError> ReadPlanText(std::string_view text, const std::string& path) {
  // Checked here as well as in ReadPlanFile, since a caller may bring a text of its own; the
  // parser does not get to see one that is too large.
  if (text.size() > kMaxPlanFileBytes) {
    return PlanError{path,
                     0,
                     {},
                     VOLMAR_TRANSLATABLE("Plan", "larger than %1 bytes"),
                     {std::to_string(kMaxPlanFileBytes)}};
  }
  toml::table root;
  // A syntax error arrives as an exception and becomes a PlanError with the line the parser
  // stopped at. Just the parsing stands inside the try.
  try {
    root = toml::parse(text, path);
  } catch (const toml::parse_error& error) {
    return PlanError{path,
                     error.source().begin.line,
                     {},
                     VOLMAR_TRANSLATABLE("Plan", "not TOML: %1"),
                     {std::string(error.description())}};
  }
  PlanReader reader(path);
  std::optional<Plan> plan = ReadPlan(reader, root, path);
  // An empty plan means the reader has noted a refusal, so the optional is taken without a test.
  if (!plan) return *reader.error();
  return std::move(*plan);
}

std::variant<Plan, PlanError> ReadPlanFile(const std::string& path) {
  auto copy = SealedCopy::Read(path, kMaxPlanFileBytes);
  if (const int* error = std::get_if<int>(&copy)) {
    // EFBIG stands for a file over the limit and gets the same message as ReadPlanText gives;
    // other errors are shown with the system's own text.
    if (*error == EFBIG) {
      return PlanError{path,
                       0,
                       {},
                       VOLMAR_TRANSLATABLE("Plan", "larger than %1 bytes"),
                       {std::to_string(kMaxPlanFileBytes)}};
    }
    return PlanError{
        path, 0, {}, VOLMAR_TRANSLATABLE("Plan", "cannot be read: %1"), {std::strerror(*error)}};
  }
  // The parsing and the sum both use this one copy, so plan.sha256 belongs to the bytes that were
  // read even if the file changes meanwhile.
  const SealedCopy& sealed = std::get<SealedCopy>(copy);
  auto read = ReadPlanText(sealed.bytes(), path);
  // ReadPlanText leaves the sum empty, as it sees a text and not a file. When it refused the plan
  // there is nothing to fill in, and the error goes back unchanged.
  if (auto* plan = std::get_if<Plan>(&read)) {
    plan->sha256 = sealed.Sha256();
  }
  return read;
}

}  // namespace volmar::plans
