/*
 * Reads unit records from the station's file or a server and writes them out as a list, or as a
 * report on one unit. ListRecords and ReportUnit both go through ReadRecords, which throws when a
 * store cannot be read; they turn that into a message and kUsage. Reading is finished before
 * anything is written, so a failure leaves the output empty. JSON carries the untranslated outcome
 * names for programs, while the table and the report's sentences show them in the operator's
 * language.
 */
#include "cli/record_listing.h"
#include "cli/messages.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "cli/records_source.h"
#include "cli/terminal_text.h"
#include "records/postgres_store.h"
#include "records/record_columns.h"
#include "records/records_csv.h"
#include "records/sqlite_store.h"
#include "records/unit_label.h"
#include "records/unit_report.h"

namespace volmar::cli {

namespace {

using records::Record;

// Marked for the catalogue: the outcome names the table shows.
[[maybe_unused]] constexpr const char* kInterruptedText = N_("interrupted");

const char* OutcomeText(records::RecordOutcome outcome) {
  return _(records::RecordOutcomeName(outcome));
}

// The records asked for: from the server with --records, else from the
// station's file, opened for reading; a station that has recorded nothing
// has none. What waits to be forwarded is the station's own, whatever
// server is named.
std::vector<Record> ReadRecords(const CliOptions& options, const records::RecordFilter& filter) {
  // The filter is not applied here: the whole queue is returned.
  if (options.pending) {
    const std::string path = records::DefaultDatabasePath();
    // Checked before the store is opened, so a station without a file gets an empty list and not
    // an error.
    if (!std::filesystem::exists(path)) return {};
    records::SqliteStore local(path, records::SqliteStore::Access::Read);
    std::vector<Record> waiting;
    // The limit is half the range of size_t, so in practice there is none. Only the record is kept
    // of each waiting entry.
    for (auto& w : local.Pending(SIZE_MAX >> 1)) waiting.push_back(std::move(w.record));
    return waiting;
  }
  const std::unique_ptr<records::RecordStore> store = OpenRecordsToRead(options);
  // No store means that there is nothing to read from, which counts as no records.
  return store ? store->Find(filter) : std::vector<Record>{};
}

// The file a record sent, as JSON: what was sent, and the file's own size.
nlohmann::ordered_json FileJson(const std::optional<records::SentFile>& file) {
  if (!file) return nullptr;
  return {{"name", file->name},
          {"size", file->size},
          {"sha256", file->sha256},
          {"whole_size", file->whole_size}};
}

// The plan a record's run followed, with its steps as they were kept; a
// steps text that does not parse (a damaged file) is given as it is.
nlohmann::ordered_json PlanJson(const std::optional<records::PlanFacts>& plan) {
  if (!plan) return nullptr;
  // With exceptions turned off, text that does not parse comes back as a discarded value, which
  // the next line replaces with the raw text as a JSON string.
  nlohmann::ordered_json steps = nlohmann::ordered_json::parse(plan->steps, nullptr, false);
  if (steps.is_discarded()) steps = plan->steps;
  return {{"name", plan->name},
          {"revision", plan->revision},
          {"sha256", plan->sha256},
          {"steps", steps}};
}

// The station's fixture a record's run was on; null for a run on one line.
nlohmann::ordered_json SlotJson(const std::optional<records::SlotFacts>& slot) {
  if (!slot) return nullptr;
  return {{"name", records::ShownText(slot->name)}, {"index", slot->index}};
}

// The unit's latest plan run as `report --json` gives it; null for none.
nlohmann::ordered_json PlanRunJson(const std::optional<Record>& run) {
  if (!run) return nullptr;
  // A run without plan facts gives empty texts here, so the keys are present either way.
  const records::PlanFacts plan = run->plan.value_or(records::PlanFacts{});
  return {{"name", plan.name},
          {"revision", plan.revision},
          {"sha256", plan.sha256},
          {"outcome", records::RecordOutcomeName(run->outcome)},
          {"started", records::UtcText(run->started_us)}};
}

// Every text as ShownText has it, so that no stored byte reaches the
// terminal as a control; columns as wide as the terminal draws them.
void PrintTable(std::ostream& out, const std::vector<Record>& found) {
  using Row = std::array<std::string, 8>;
  const Row header = {_("started (UTC)"), _("unit"), _("address"), _("procedure"),
                      _("result"),        _("ms"),   _("station"), _("version")};
  std::vector<Row> rows;
  rows.reserve(found.size());
  for (const Record& r : found) {
    // The table cuts the start time to its first 19 characters; the JSON carries the whole text.
    rows.push_back({records::UtcText(r.started_us).substr(0, 19), records::ShownText(r.unit),
                    std::to_string(r.address), records::ShownText(r.procedure),
                    OutcomeText(r.outcome), r.duration_ms ? std::to_string(*r.duration_ms) : "",
                    records::ShownText(r.station), records::ShownText(r.version)});
  }
  // The widths need all the rows before the first is printed, so the table is built in full, then
  // measured, then written.
  std::array<size_t, 8> width{};
  const auto widen = [&width](const Row& row) {
    for (size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], DisplayWidth(row[i]));
  };
  widen(header);
  for (const Row& row : rows) widen(row);
  const auto print = [&out, &width](const Row& row) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      // Two spaces part the columns: with a widest cell of 7, the next column starts at 9. The
      // last column is not padded.
      line += i + 1 < row.size() ? PaddedToWidth(row[i], width[i] + 2) : row[i];
    }
    // Drops the padding left before an empty last cell. For a line of spaces alone
    // find_last_not_of gives npos, and npos + 1 is 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
  };
  print(header);
  for (const Row& row : rows) print(row);
}

}  // namespace

// One object on one line per record. Facts the record lacks, such as its end or its plan, are
// written as null and not left out, so each object has the same keys.
void PrintRecordJson(std::ostream& out, const Record& r) {
  nlohmann::ordered_json object = {
      {"uuid", r.uuid},
      // Lossless and valid UTF-8, as the table shows it.
      {"unit", records::ShownText(r.unit)},
      {"address", r.address},
      {"version", r.version},
      {"procedure", r.procedure},
      {"outcome", records::RecordOutcomeName(r.outcome)},
      {"messages", r.messages},
      {"started", records::UtcText(r.started_us)},
      {"ended", r.ended_us ? nlohmann::ordered_json(records::UtcText(*r.ended_us)) : nullptr},
      {"duration_ms", r.duration_ms ? nlohmann::ordered_json(*r.duration_ms) : nullptr},
      {"station", r.station},
      {"login", r.login},
      {"program_version", r.program_version},
      {"port_device", r.port_device},
      {"port_adapter", r.port_adapter},
      {"baud", r.baud},
      {"file", FileJson(r.file)},
      {"retried_blocks", r.retried_blocks},
      {"plan", PlanJson(r.plan)},
      {"slot", SlotJson(r.slot)},
  };
  // Texts such as the messages are stored bytes that did not pass through ShownText; with
  // `replace`, bytes that are not UTF-8 do not make dump throw.
  out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

ExitCode ListRecords(const CliOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<Record> found;
  try {
    found = ReadRecords(options, options.filter);
  } catch (const std::exception& error) {
    err << "volmar50-cli: " << Fill(_("the records cannot be read: %1"), {error.what()}) << '\n';
    return ExitCode::kUsage;
  }
  // JSON goes before CSV when both are set.
  if (options.json) {
    for (const Record& r : found) PrintRecordJson(out, r);
  } else if (options.csv) {
    out << records::RecordsCsvHeader();
    for (const Record& r : found) out << records::RecordCsvLine(r);
  } else {
    PrintTable(out, found);
  }
  // The count goes to `err`, so that `out` holds nothing but the records.
  if (options.pending && !options.quiet) {
    err << Fill(_("%1 records wait to be forwarded"), {std::to_string(found.size())}) << '\n';
  }
  // An empty list is a success too: the code tells whether the records could be read, not what
  // they say.
  return ExitCode::kPassed;
}

ExitCode ReportUnit(const CliOptions& options, std::ostream& out, std::ostream& err) {
  records::RecordFilter filter;
  filter.unit = options.report_unit;
  records::UnitReport report;
  try {
    report = records::ReportUnit(ReadRecords(options, filter));
  } catch (const std::exception& error) {
    err << "volmar50-cli: " << Fill(_("the records cannot be read: %1"), {error.what()}) << '\n';
    return ExitCode::kUsage;
  }
  // Settled once from the report, so the text and the JSON end with the same exit code. The
  // returns below differ only in how much they tell.
  const ExitCode code = report.passed() ? ExitCode::kPassed : ExitCode::kFailed;
  if (options.json) {
    nlohmann::ordered_json tests = nlohmann::ordered_json::array();
    // A test with no latest run stays in the list, with null for its outcome and its start.
    for (const records::FactoryTestState& t : report.tests) {
      tests.push_back(
          {{"procedure", t.procedure},
           {"outcome", t.latest
                           ? nlohmann::ordered_json(records::RecordOutcomeName(t.latest->outcome))
                           : nullptr},
           {"started",
            t.latest ? nlohmann::ordered_json(records::UtcText(t.latest->started_us)) : nullptr}});
    }
    // The JSON gives the programming, the tests and the plan run side by side; the text below
    // tells a plan run alone when there is one.
    const auto& p = report.programming;
    nlohmann::ordered_json object = {
        {"unit", records::ShownText(options.report_unit)},
        {"passed", report.passed()},
        {"programmed", p ? nlohmann::ordered_json(records::UtcText(p->started_us)) : nullptr},
        {"programming",
         p ? nlohmann::ordered_json(records::RecordOutcomeName(p->outcome)) : nullptr},
        {"firmware", p ? FileJson(p->file) : nlohmann::ordered_json(nullptr)},
        {"tests", tests},
        {"plan", PlanRunJson(report.plan_run)}};
    out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return code;
  }
  const std::string unit = records::ShownText(options.report_unit);
  // A plan run comes first: the programming and the single tests are then not told in the text.
  if (report.plan_run) {
    const Record& run = *report.plan_run;
    const records::PlanFacts plan = run.plan.value_or(records::PlanFacts{});
    out << Fill(_("%1: its latest plan run, %2 revision %3, %4 on %5: %6"),
                {unit, records::ShownText(plan.name), records::ShownText(plan.revision),
                 records::UtcText(run.started_us).substr(0, 19), records::ShownText(run.station),
                 OutcomeText(run.outcome)})
        << '\n';
    return code;
  }
  if (!report.programming) {
    out << Fill(_("%1: no programming that passed is recorded"), {unit}) << '\n';
    return code;
  }
  const Record& p = *report.programming;
  out << Fill(_("%1: programmed %2 on %3"),
              {unit, records::UtcText(p.started_us).substr(0, 19), records::ShownText(p.station)});
  // The record may name no file; the sentence then ends after the station.
  if (p.file) {
    out << Fill(_(" with %1 (SHA-256 %2)"), {records::ShownText(p.file->name), p.file->sha256});
  }
  out << '\n';
  // The tests are not listed after a programming that did not pass; the outcome is told and the
  // report ends here.
  if (p.outcome != records::RecordOutcome::Passed) {
    out << Fill(_("its latest programming did not pass: %1"), {OutcomeText(p.outcome)}) << '\n';
    return code;
  }
  for (const records::FactoryTestState& t : report.tests) {
    out << "  " << t.procedure << ": ";
    // Without a latest run the test counts as not run since the programming, and the line says so
    // in place of an outcome.
    if (t.latest) {
      out << OutcomeText(t.latest->outcome) << " "
          << records::UtcText(t.latest->started_us).substr(0, 19) << " "
          << records::ShownText(t.latest->station);
    } else {
      out << _("not run since");
    }
    out << '\n';
  }
  // Worded from the same passed() as the exit code, so the last line and the code agree.
  out << (report.passed() ? _("passed every factory test since its programming")
                          : _("has not passed every factory test since its programming"))
      << '\n';
  return code;
}

}  // namespace volmar::cli
