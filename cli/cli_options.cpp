/*
 * Builds the CLI11 parser for the command line and lets it fill a CliOptions, or ends the run with
 * an exit code and a text. The helpers supply validators, which answer with an empty string to
 * accept a value and with a reason to refuse it, and register the records, report and yield
 * subcommands; the steps come from the table of Steps(). CLI11 holds references to the options and
 * to a local address text, so both have to outlive the parse. A rule that joins several options is
 * checked after the parse, and a plan is loaded last.
 */
#include "cli/cli_options.h"
#include "cli/messages.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iterator>
#include <ostream>
#include <vector>

#include "cli/plan_command.h"
#include "cli/unknown_subcommand.h"
#include "link/port/baud_items.h"
#include "records/postgres_store.h"
#include "records/record.h"
#include "records/unit_label.h"

namespace volmar::cli {

namespace {

// N_ marks the text for the catalogue without translating it; ParseCommandLine passes it through _
// when it sets the footer.
constexpr const char* kExitCodes =
    N_("Exit codes:\n"
       "  0  every terminal passed\n"
       "  1  a terminal answered and failed its test\n"
       "  2  no answer or a lost line; also a run stopped with Ctrl+C\n"
       "  3  bad usage, a port that cannot be opened, a file that cannot be read, or\n"
       "     a record asked for that cannot be started (nothing was sent)\n"
       "  4  the record of a run is missing: it ran, but its end could not be written\n"
       "A range exits with its highest code.\n");

// The first line of the help: what a usage error shows after its reason.
std::string UsageLine(const CLI::App& app) {
  // Without a newline find gives npos, and substr then returns the whole help text.
  const std::string help = app.help();
  return help.substr(0, help.find('\n'));
}

// After a failed parse: the word that stood where the subcommand belongs,
// when no subcommand was recognised. A leftover option comes first when the
// word may be its value, and then the word is not taken for a subcommand.
std::optional<std::string> UnknownSubcommand(const CLI::App& app) {
  // Called without a filter, get_subcommands gives the subcommands the parse recognised, so a
  // non-empty list means the fault lies elsewhere than in the subcommand's name.
  if (!app.get_subcommands().empty()) return std::nullopt;
  const std::vector<std::string> leftover = app.remaining();
  // The empty tests stand before front(), which is undefined on an empty vector or string. For a
  // mistyped `verzion` the word itself is returned; for `--bogus 5` the first leftover starts with
  // a dash and nothing is.
  if (leftover.empty() || leftover.front().empty() || leftover.front().front() == '-') {
    return std::nullopt;
  }
  return leftover.front();
}

std::vector<std::string> SubcommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  // With a filter, get_subcommands goes over the registered subcommands, not the parsed ones, so
  // this list is complete even after a parse that recognised none. CLI11 keeps option groups as
  // subcommands without a name, which the filter drops.
  for (const CLI::App* sub :
       app.get_subcommands([](const CLI::App* s) { return !s->get_name().empty(); })) {
    names.push_back(sub->get_name());
  }
  return names;
}

// The rates --baud takes: those of the window's baud items.
std::vector<uint32_t> BaudRates() {
  // IsMember compares plain values, so the rates are copied out of the items. A rate added to
  // kBaudItems is accepted here without another change.
  std::vector<uint32_t> rates;
  std::transform(kBaudItems.begin(), kBaudItems.end(), std::back_inserter(rates),
                 [](const BaudItem& item) { return item.rate; });
  return rates;
}

CLI::Validator UtcValidator() {
  return CLI::Validator(
      [](const std::string& text) {
        // An empty string tells CLI11 that the value is accepted. The check runs before the
        // option's callback, so the second ParseUtcText in the callbacks of --since and --until
        // gets a text that has already parsed once.
        return records::ParseUtcText(text) ? std::string()
                                           : Fill(_("not a UTC date or time: %1"), {text});
      },
      "YYYY-MM-DD[THH:MM[:SS]]");
}

// The names a value may take, for the message that refuses another.
template <typename Names, typename NameOf>
std::string NameList(const Names& names, NameOf name_of) {
  std::string list;
  // The separator precedes each name but the first, giving "station, slot, plan". The conversion
  // to std::string is needed because two character pointers cannot be added.
  for (const auto& name : names) list += (list.empty() ? "" : ", ") + std::string(name_of(name));
  return list;
}

// Returns the reason for a refusal, or an empty string for a known name, so that it can serve as a
// CLI11 validator directly. Names are compared by their text, since one side is a std::string.
std::string ProcedureProblem(const std::string& name) {
  const auto procedures = records::Procedures();
  if (std::find(procedures.begin(), procedures.end(), name) != procedures.end()) return {};
  return Fill(_("not a procedure: %1; one of %2"),
              {name, NameList(procedures, [](const char* p) { return p; })});
}

std::string OutcomeProblem(const std::string& name) {
  // This is the same lookup the callback of --outcome stores from, so a name accepted here cannot
  // leave the filter without an outcome.
  if (records::RecordOutcomeFromName(name)) return {};
  return Fill(_("not an outcome: %1; one of %2"),
              {name, NameList(records::RecordOutcomes(), records::RecordOutcomeName)});
}

// --last: how many of the newest records.
std::optional<size_t> RecordCount(const std::string& text) {
  const std::optional<uint32_t> count = ParseNumber(text, UINT32_MAX);
  // Zero is refused along with text that gives no number, so a limit that gets set is at least 1.
  // The check and the callback of --last both call this function and therefore agree on what
  // counts.
  if (!count || *count == 0) return std::nullopt;
  return *count;
}

// --unit: the label, or the pattern whose {address} is printable text too.
std::string UnitLabelProblem(const std::string& label) {
  // An empty options.unit means "no label" to RequireOneUnitPerLabel and to RecordingAsked, so an
  // empty label typed by the user must not get through.
  if (label.empty())
    return _("an empty label names no unit; leave --unit out for runs without one");
  const std::optional<records::UnitLabelFault> fault = records::CheckUnitLabel(label);
  if (!fault) return {};
  switch (*fault) {
    case records::UnitLabelFault::NotUtf8:
      return Fill(_("%1 is not UTF-8 text (the bytes shown as \\xNN)"),
                  {records::ShownText(label)});
    case records::UnitLabelFault::ControlCharacter:
      return Fill(_("%1 holds a control character (shown as \\xNN)"), {records::ShownText(label)});
  }
  // Leaving the switch returns the empty string, which accepts the label. A fault added to
  // UnitLabelFault therefore needs a case of its own above.
  return {};
}

// A label names one unit: over several terminals, each takes its own from
// its address.
void RequireOneUnitPerLabel(const CliOptions& options, const std::string& addresses) {
  // The range includes both ends: `--address 1-4` with a plain label gives 4 - 1 + 1 = 4 terminals
  // and is refused, while a single address, no label, or a label with {address} passes. The text
  // in `addresses` serves the message, which repeats the range as it was typed.
  const AddressRange& range = options.addresses;
  if (range.last == range.first || options.unit.empty() ||
      options.unit.find("{address}") != std::string::npos) {
    return;
  }
  throw CLI::ValidationError(
      "--unit", Fill(_("%1 would label the %2 terminals of %3 alike, but a label names one unit: "
                       "put {address} in it"),
                     {records::ShownText(options.unit),
                      std::to_string(range.last - range.first + 1), addresses}));
}

// Marked for the catalogue: the reasons the records layer gives for a server
// URL that --records refuses.
[[maybe_unused]] constexpr const char* kUrlFaultTexts[] = {
    N_("the server URL is not a PostgreSQL URL (postgresql://... or postgres://...)"),
    N_("the server URL does not parse (not shown: it may hold a password)"),
};

// A server URL that is no PostgreSQL URL, or does not parse, is refused
// without repeating it: it may hold a password. One that carries a password
// is refused where the records are opened.
CLI::Validator ServerUrlValidator() {
  return CLI::Validator(
      [](const std::string& url) -> std::string {
        const records::UrlFault fault = records::ServerUrlFault(url);
        if (fault == records::UrlFault::None || fault == records::UrlFault::Password) return "";
        // The argument is no literal, so the catalogue has this text through the N_ list above. A
        // reason reworded in the records layer has to be reworded there too.
        return _(records::UrlFaultText(fault));
      },
      "URL");
}

// The filters of where and when a run was, for `records` and `yield`.
void AddPlaceAndTimeFilters(CLI::App& sub, records::RecordFilter& f) {
  // The filters are stored by callbacks, so one that is not given leaves its field untouched. The
  // lambdas hold `f` by reference and run during the parse, long after this function has returned;
  // it must refer to the caller's filter, not to a copy.
  sub.add_option_function<std::string>(
      "--station", [&f](const std::string& name) { f.station = name; },
      _("Only the records of this station"));
  sub.add_option_function<std::string>(
      "--slot", [&f](const std::string& name) { f.slot = name; },
      _("Only the records of this fixture of the station (its slot's name)"));
  sub.add_option_function<std::string>(
         "--since", [&f](const std::string& text) { f.since_us = records::ParseUtcText(text); },
         _("Only runs started at or after this UTC time"))
      ->check(UtcValidator());
  sub.add_option_function<std::string>(
         "--until", [&f](const std::string& text) { f.until_us = records::ParseUtcText(text); },
         _("Only runs started before this UTC time"))
      ->check(UtcValidator());
}

// `records`: its filters and output forms.
void AddRecordsSubcommand(CLI::App& app, CliOptions& options) {
  CLI::App* sub = app.add_subcommand("records", _("List the records of the runs, oldest first"));
  // CLI11 runs this callback when the subcommand was parsed. options.step keeps its default row
  // here, so the flag is what tells a listing from a step.
  sub->callback([&options] { options.list_records = true; });
  records::RecordFilter& f = options.filter;
  sub->add_option_function<std::string>(
      "--unit", [&f](const std::string& unit) { f.unit = unit; }, _("Only this unit's records"));
  // The range check comes before the callback, so the cast to uint8_t loses nothing: 256 is
  // refused instead of turning into address 0.
  sub->add_option_function<unsigned>(
         "--address", [&f](unsigned address) { f.address = static_cast<uint8_t>(address); },
         _("Only the records of this terminal address"))
      ->check(CLI::Range(0u, 255u));
  sub->add_option_function<std::string>(
         "--procedure", [&f](const std::string& name) { f.procedure = name; },
         _("Only this procedure's records (nvram-test, program, ...)"))
      ->check(CLI::Validator(ProcedureProblem, "PROCEDURE"));
  sub->add_option_function<std::string>(
         "--outcome",
         [&f](const std::string& name) { f.outcome = records::RecordOutcomeFromName(name); },
         _("Only the records that ended so (passed, failed, no answer, file error, no file, "
           "stopped, interrupted)"))
      ->check(CLI::Validator(OutcomeProblem, "OUTCOME"));
  AddPlaceAndTimeFilters(*sub, f);
  sub->add_option_function<std::string>(
         "--last", [&f](const std::string& text) { f.limit = RecordCount(text); },
         _("Only the newest N of the records the filters want"))
      ->check(CLI::Validator(
          [](const std::string& text) {
            return RecordCount(text) ? std::string()
                                     : Fill(_("not a number of records from 1: %1"), {text});
          },
          "N"));
  sub->add_flag("--json", options.json, _("One JSON object per record"));
  CLI::Option* csv = sub->add_flag("--csv", options.csv, _("Comma-separated values with a header"));
  // get_option throws when the name is not registered yet, so --json has to be added before this
  // line.
  csv->excludes(sub->get_option("--json"));
  sub->add_flag("--pending", options.pending,
                _("The records that wait to be forwarded to the server"));
}

// `yield --by`: the groups' names.
constexpr std::pair<const char*, records::YieldGrouping> kGroupings[] = {
    {"station", records::YieldGrouping::Station}, {"slot", records::YieldGrouping::Slot},
    {"plan", records::YieldGrouping::Target},     {"image", records::YieldGrouping::Image},
    {"day", records::YieldGrouping::Day},         {"hour", records::YieldGrouping::Hour},
};

std::optional<records::YieldGrouping> GroupingNamed(const std::string& name) {
  // The word and the enumerator may differ: "plan" gives Target. None has no row, so no word
  // selects it; it stands for a yield that is not shared out.
  for (const auto& [text, grouping] : kGroupings) {
    if (name == text) return grouping;
  }
  return std::nullopt;
}

// `yield`: the figures of the runs the filters want.
void AddYieldSubcommand(CLI::App& app, CliOptions& options) {
  CLI::App* sub = app.add_subcommand(
      "yield", _("The yield of the runs: first-, second- and last-pass, failures, measurements"));
  sub->callback([&options] { options.yield = true; });
  // The `records` subcommand fills the same filter, json and csv fields. They cannot collide,
  // because a command line takes exactly one subcommand.
  records::RecordFilter& f = options.filter;
  sub->add_option_function<std::string>(
      "--unit", [&f](const std::string& unit) { f.unit = unit; }, _("Only this unit's records"));
  sub->add_option_function<std::string>(
      "--plan", [&options](const std::string& name) { options.yield_plan = name; },
      _("Only the runs of this plan, or of this procedure run on its own"));
  AddPlaceAndTimeFilters(*sub, f);
  sub->add_option_function<std::string>(
         "--by",
         [&options](const std::string& name) {
           // A name that passed the check below is found again here, so the fallback to None is
           // not reached from the command line.
           options.yield_by = GroupingNamed(name).value_or(records::YieldGrouping::None);
         },
         _("Share the yield out by station, slot, plan, image (the firmware's SHA-256), day or "
           "hour"))
      ->check(CLI::Validator(
          [](const std::string& name) {
            return GroupingNamed(name)
                       ? std::string()
                       : Fill(_("not a grouping: %1; one of %2"),
                              {name, NameList(kGroupings, [](const auto& g) { return g.first; })});
          },
          "BY"));
  sub->add_flag("--json", options.json, _("One JSON object"));
  CLI::Option* csv =
      sub->add_flag("--csv", options.csv, _("Comma-separated values: a table per figure"));
  csv->excludes(sub->get_option("--json"));
  // CLI11 makes an exclusion mutual, so the three output forms need three pairs in all: csv with
  // json above, and html with json and with csv here.
  sub->add_option("--html", options.yield_html,
                  _("Write the yield with its charts to FILE as one page for a browser"))
      ->type_name("FILE")
      ->excludes(sub->get_option("--json"))
      ->excludes(csv);
}

void AddReportSubcommand(CLI::App& app, CliOptions& options) {
  CLI::App* sub = app.add_subcommand(
      "report", _("Tell whether a unit passed every factory test since its last programming"));
  sub->callback([&options] { options.report = true; });
  // Being required, the positional makes the parse fail when it is left out, so a report that goes
  // ahead had a UNIT on its command line.
  sub->add_option("UNIT", options.report_unit, _("The unit's label"))->required();
  sub->add_flag("--json", options.json, _("One JSON object"));
}

}  // namespace

// Options are written as the parse proceeds, so after a usage error `options` may be half filled.
// An empty result means that the run goes on with them.
std::optional<ExitCode> ParseCommandLine(int argc, const char* const* argv, CliOptions& options,
                                         std::ostream& out, std::ostream& err) {
  CLI::App app;
  app.name("volmar50-cli");
  app.footer(_(kExitCodes));
  // The help's own words.
  app.get_formatter()->label("Usage", _("Usage"));
  app.get_formatter()->label("OPTIONS", _("OPTIONS"));
  app.get_formatter()->label("SUBCOMMAND", _("SUBCOMMAND"));
  app.get_formatter()->label("REQUIRED", _("REQUIRED"));
  app.get_formatter()->label("Positionals", _("Positionals"));
  // A subcommand copies the option defaults, the help flag, the formatter and the fallthrough
  // setting from its parent at the moment it is added. These settings therefore have to come
  // before the subcommands.
  app.option_defaults()->group(_("Options"));
  app.set_help_flag("-h,--help", _("Print this help message and exit"));
  app.set_version_flag("--version", "volmar50-cli " VOLMAR_VERSION,
                       _("Display program version information and exit"));
  // Exactly one subcommand: a command line without any is a usage error, even though options.step
  // starts out with a row.
  app.require_subcommand(1);
  // The run's options may also follow the subcommand, as git's and cargo's
  // do: `ports --json`, `watch --capture -`.
  app.fallthrough();

  app.add_option("--port", options.port,
                 _("Serial port of the terminals' line: com1:, com2:, a device path or a "
                   "/dev/serial/by-id or /dev/serial/by-path name"))
      ->capture_default_str();
  // expected(1) makes each --slot take a single value, so in `--slot com1: version` the word
  // `version` is still read as the subcommand. TakeAll keeps the values of repeated --slot options
  // instead of refusing the repetition.
  app.add_option("--slot", options.slots,
                 _("A fixture of the station, once per fixture: its port, named as --port is, "
                   "and its name after an \"=\"; the slots run at once"))
      ->type_name("PORT[=NAME]")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->excludes("--port");
  app.add_option("--baud", options.baud, _("Baud rate of the line"))
      ->check(CLI::IsMember(BaudRates()))
      ->capture_default_str();
  // Kept as text through the parse, so that the help can show the default and an error can repeat
  // what was typed; it becomes options.addresses afterwards.
  std::string addresses = "1";
  app.add_option("--address", addresses, _("Terminal address N, or a range N-M run in turn"))
      ->check(CLI::Validator(
          [](const std::string& text) {
            return ParseAddressRange(text) ? std::string()
                                           : Fill(_("not an address or range: %1"), {text});
          },
          "N|N-M"))
      ->capture_default_str();
  // records, report and yield add a --json of their own bound to the same field, so the flag works
  // on either side of their names.
  app.add_flag("--json", options.json,
               _("One JSON object per terminal and step on stdout (ports: one for the list)"));
  app.add_flag("--quiet", options.quiet, _("No progress, prompts or messages on stderr"));
  app.add_option("--capture", options.capture,
                 _("Write the line's frames to FILE as a pcapng capture for Wireshark; - writes "
                   "it to stdout and the step's lines to stderr"))
      ->type_name("FILE");
  app.add_option("--capture-size", options.capture_size_mb,
                 _("Start a new capture file at this many megabytes, keeping the last 9 as "
                   "FILE.1 to FILE.9 (0: never)"))
      ->type_name("MB")
      ->capture_default_str();
  // The handle is kept for the excludes of --records and --unit: asking for a record and declining
  // it in one command is a usage error.
  CLI::Option* no_record = app.add_flag(
      "--no-record", [&options](int64_t) { options.record = false; },
      _("Keep no record of this run"));
  app.add_option("--records", options.records_url,
                 _("The line's PostgreSQL server (postgresql://...) the records go to; its "
                   "password belongs in ~/.pgpass"))
      ->check(ServerUrlValidator())
      ->excludes(no_record);
  app.add_option("--unit", options.unit,
                 _("The unit's label for the records; {address} stands for the address, {slot} for "
                   "the slot's name"))
      ->check(CLI::Validator(UnitLabelProblem, "LABEL"))
      ->excludes(no_record);

  // Not a step: it asks no terminal.
  app.add_subcommand("ports", "List the serial ports in the order com1: and com2: take them")
      ->callback([&options] { options.list_ports = true; });
  AddRecordsSubcommand(app, options);
  AddReportSubcommand(app, options);
  AddYieldSubcommand(app, options);
  for (const StepRow& step : Steps()) {
    CLI::App* sub = app.add_subcommand(step.name, _(step.help));
    sub->group(_("Subcommands"));
    // The reference capture binds to the row itself, not to the loop variable. Its address goes
    // into options.step, so the rows of Steps() have to outlive the options.
    sub->callback([&options, &step] { options.step = &step; });
    if (step.file != nullptr) sub->add_option("FILE", options.file, _(step.file))->required();
    if (step.aux) {
      sub->add_option("--aux", options.aux,
                      _("Serial port wired to the terminal's RS232 port, named as --port is"))
          ->required();
    }
    // A step adds its own arguments through this function. Its address also identifies the plan
    // step at the end of ParseCommandLine.
    if (step.options != nullptr) step.options(*sub, options);
  }

  // Taken before parsing: afterwards the help is that of the subcommand chosen.
  const std::string usage = UsageLine(app);
  // Success derives from ParseError, so its handler has to come first; otherwise --help would end
  // as a usage error with exit code 3.
  try {
    app.parse(argc, argv);
    // The check on --address makes the dereference valid for typed text. The default is not typed,
    // so it must itself stay a text that ParseAddressRange takes.
    options.addresses = *ParseAddressRange(addresses);
    // The count tells a typed `--port com1:` from the same value standing as the default.
    options.port_given = app.get_option("--port")->count() > 0;
    // Stays inside the try: the ValidationError it throws is then reported like any other usage
    // error.
    RequireOneUnitPerLabel(options, addresses);
  } catch (const CLI::Success& success) {
    // --help or --version.
    app.exit(success, out, err);
    return ExitCode::kPassed;
  } catch (const CLI::ParseError& error) {
    err << "volmar50-cli: ";
    if (const auto typed = UnknownSubcommand(app)) {
      err << UnknownSubcommandText(*typed, SubcommandNames(app));
    } else {
      err << error.what() << '\n' << usage << '\n';
    }
    err << _("Run with --help for more information.") << '\n';
    return ExitCode::kUsage;
  }
  // A plan is loaded after the whole parse because it needs the FILE argument and whether --baud
  // was typed. What LoadPlan returns becomes the result of the parse.
  if (options.step != nullptr && options.step->options == AddPlanOptions) {
    return LoadPlan(options, app.get_option("--baud")->count() > 0, err);
  }
  return std::nullopt;
}

}  // namespace volmar::cli
