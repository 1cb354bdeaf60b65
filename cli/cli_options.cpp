#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iterator>
#include <ostream>
#include <string_view>

namespace volmar::cli {

namespace {

constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  0  every terminal passed\n"
    "  1  a terminal answered and failed its test\n"
    "  2  no answer or a lost line; also a run stopped with Ctrl+C\n"
    "  3  bad usage, a port that cannot be opened, or a file that cannot be read\n";

struct StepEntry {
  Step step;
  const char* name;
  const char* description;
};

constexpr StepEntry kSteps[] = {
    {Step::kVersion, "version", "Ask the terminal for its program version"},
    {Step::kWatch, "watch", "Poll the terminal every 400 ms and print one line per cycle"},
    {Step::kNvramTest, "nvram-test", "Write 8 pattern bytes into the NVRAM and read them back"},
    {Step::kFlashTest, "flash-test", "Write 256 pattern bytes into the terminal's memory"},
    {Step::kLoopTest, "loop-test", "RS232 loop test through the PC's port given with --aux"},
    {Step::kKeypadTest, "keypad-test", "Keypad test: press the 25 keys the display asks for"},
    {Step::kProgram, "program", "Program the terminal's firmware from a .qtn image"},
    {Step::kEeprom, "eeprom", "Write a data file into the terminal's EEPROM"},
    {Step::kRs232, "rs232", "Send a data file out through the terminal's RS232 port"},
};

// The first line of the help: what a usage error shows after its reason.
std::string UsageLine(const CLI::App& app) {
  const std::string help = app.help();
  return help.substr(0, help.find('\n'));
}

}  // namespace

const char* StepName(Step step) {
  const auto* entry = std::find_if(std::begin(kSteps), std::end(kSteps),
                                   [step](const StepEntry& e) { return e.step == step; });
  return entry == std::end(kSteps) ? "" : entry->name;
}

std::optional<ExitCode> ParseCommandLine(int argc, const char* const* argv, CliOptions& options,
                                         std::ostream& out, std::ostream& err) {
  CLI::App app;
  app.name("volmar50-cli");
  app.footer(kExitCodes);
  app.set_version_flag("--version", "volmar50-cli " VOLMAR_VERSION);
  app.require_subcommand(1);

  app.add_option("--port", options.port, "Serial device of the terminals' line")
      ->capture_default_str();
  app.add_option("--baud", options.baud, "Baud rate of the line")
      ->check(CLI::IsMember({9600, 19200, 38400, 57600, 115200}))
      ->capture_default_str();
  std::string addresses = "1";
  app.add_option("--address", addresses, "Terminal address N, or a range N-M run in turn")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return ParseAddressRange(text) ? std::string() : "not an address or range: " + text;
          },
          "N|N-M"))
      ->capture_default_str();
  app.add_flag("--json", options.json, "One JSON object per terminal and step on stdout");
  app.add_flag("--quiet", options.quiet, "No progress, prompts or messages on stderr");

  std::string eeprom_address;
  for (const StepEntry& entry : kSteps) {
    CLI::App* sub = app.add_subcommand(entry.name, entry.description);
    sub->callback([&options, step = entry.step] { options.step = step; });
    switch (entry.step) {
      case Step::kWatch:
        sub->add_option("--count", options.count, "Cycles per terminal (default: until Ctrl+C)")
            ->check(CLI::Range(1u, 1'000'000'000u));
        break;
      case Step::kLoopTest:
        sub->add_option("--aux", options.aux, "Serial device wired to the terminal's RS232 port")
            ->required();
        break;
      case Step::kProgram:
        sub->add_option("FILE", options.file, "Firmware image (.qtn)")->required();
        break;
      case Step::kEeprom:
        sub->add_option("FILE", options.file, "Data file (.prn, .msj)")->required();
        sub->add_option("--at", eeprom_address, "EEPROM address of the first byte (0x... for hex)")
            ->required()
            ->check(CLI::Validator(
                [](const std::string& text) {
                  return ParseNumber(text, 0xFFFF) ? std::string()
                                                   : "not an address from 0 to 65535: " + text;
                },
                "ADDRESS"));
        break;
      case Step::kRs232:
        sub->add_option("FILE", options.file, "Data file (.prn, .msj)")->required();
        break;
      default:
        break;
    }
  }

  // Taken before parsing: afterwards the help is that of the subcommand chosen.
  const std::string usage = UsageLine(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& success) {
    // --help or --version.
    app.exit(success, out, err);
    return ExitCode::kPassed;
  } catch (const CLI::ParseError& error) {
    err << "volmar50-cli: " << error.what() << '\n'
        << usage << '\n'
        << "Run with --help for more information.\n";
    return ExitCode::kUsage;
  }
  options.addresses = *ParseAddressRange(addresses);
  if (const auto at = ParseNumber(eeprom_address, 0xFFFF)) {
    options.eeprom_address = static_cast<uint16_t>(*at);
  }
  return std::nullopt;
}

}  // namespace volmar::cli
