// The command line: address ranges and numbers, usage errors with their exit
// code and the usage line, --help with the exit codes, --version.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/address_range.h"
#include "cli/cli_options.h"
#include "link/port/baud_items.h"
#include "tests/support/cli_process.h"

namespace volmar::testing {
namespace {

using cli::ParseAddressRange;
using cli::ParseNumber;

// A lone number gives both ends, so 1 becomes 1 to 1, while a reversed range such as 8-1 is
// refused rather than swapped. Spaces, signs, hexadecimal and a second dash are refused too, and
// 99999999999, too large for 32 bits, must not wrap round to some address that would pass.
TEST(AddressRangeTest, OneAddressOrAnInclusiveRangeInDecimal) {
  const struct {
    const char* text;
    int first;  // -1: refused
    // Not looked at in a refused row, where the 0 is only a filler.
    int last;
  } cases[] = {
      {"1", 1, 1},      {"0", 0, 0},       {"255", 255, 255}, {"1-8", 1, 8},
      {"7-7", 7, 7},    {"0-255", 0, 255}, {"256", -1, 0},    {"8-1", -1, 0},
      {"", -1, 0},      {"-", -1, 0},      {"1-", -1, 0},     {"-3", -1, 0},
      {"1-2-3", -1, 0}, {"a", -1, 0},      {" 1", -1, 0},     {"1 ", -1, 0},
      {"+1", -1, 0},    {"0x10", -1, 0},   {"1-0x10", -1, 0}, {"99999999999", -1, 0},
  };
  for (const auto& c : cases) {
    const auto range = ParseAddressRange(c.text);
    if (c.first < 0) {
      EXPECT_FALSE(range) << c.text;
    } else {
      // An ASSERT because the next lines dereference the range: it ends the test at the first good
      // text that is refused, and the rows after that one are not tried.
      ASSERT_TRUE(range) << c.text;
      EXPECT_EQ(range->first, c.first) << c.text;
      EXPECT_EQ(range->last, c.last) << c.text;
    }
  }
}

// The second argument of ParseNumber is the highest value taken: 65535 and 0XfFfF pass, 65536 and
// 0x10000 are one too many. A leading zero does not mean octal, so 010 is ten and not eight. A
// bare 0x, a sign even behind the prefix, a fraction or trailing letters refuse the whole text
// instead of giving the digits read so far.
TEST(AddressRangeTest, NumbersAreDecimalOrHexadecimalAfter0x) {
  const struct {
    const char* text;
    long value;  // -1: refused
  } cases[] = {
      {"0", 0},      {"65535", 65535}, {"0x0100", 256}, {"0XfFfF", 65535}, {"010", 10},
      {"65536", -1}, {"0x10000", -1},  {"0x", -1},      {"", -1},          {"-1", -1},
      {"+1", -1},    {"1.0", -1},      {"0x-1", -1},    {"12ab", -1},
  };
  for (const auto& c : cases) {
    const auto value = ParseNumber(c.text, 65535);
    // The -1 in the table marks a refusal and is never an expected value; the text "-1" is itself
    // one of the refused ones.
    if (c.value < 0) {
      EXPECT_FALSE(value) << c.text;
    } else {
      ASSERT_TRUE(value) << c.text;
      // The cast keeps the comparison unsigned on both sides; negative values have gone the other
      // way above.
      EXPECT_EQ(*value, static_cast<uint32_t>(c.value)) << c.text;
    }
  }
}

// --baud offers what the window's COM menu offers, and starts where it starts.
TEST(CliOptionsTest, BaudTakesEveryRateOfTheBaudItemsAndDefaultsToTheMarkedOne) {
  std::ostringstream out;
  std::ostringstream err;
  const char* plain[] = {"volmar50-cli", "version"};
  cli::CliOptions options;
  // An empty result means the command line was accepted; on a refusal the reason is in err, which
  // the failure message shows.
  ASSERT_EQ(cli::ParseCommandLine(2, plain, options, out, err), std::nullopt) << err.str();
  // The number is pinned beside its tie to the marked item, so moving the mark to another rate
  // fails here until 57600 is changed as well.
  EXPECT_EQ(options.baud, 57600u);
  EXPECT_EQ(options.baud, StartBaudItem().rate);

  // Going through the table itself covers a rate added to it without a change here. The usage
  // error tests below spell the rates out in their messages and do need the change.
  for (const BaudItem& item : kBaudItems) {
    // A named string, because with_baud keeps a pointer into it until the parse is done; a
    // temporary would be gone by then.
    const std::string rate = std::to_string(item.rate);
    const char* with_baud[] = {"volmar50-cli", "--baud", rate.c_str(), "version"};
    // Fresh options for each rate, so that one left from the round before cannot pass for the one
    // just parsed.
    cli::CliOptions chosen;
    EXPECT_EQ(cli::ParseCommandLine(4, with_baud, chosen, out, err), std::nullopt) << err.str();
    EXPECT_EQ(chosen.baud, item.rate);
  }
}

constexpr const char* kUsageLine = "Usage: volmar50-cli [OPTIONS] SUBCOMMAND";

// Options of the whole run are taken before the subcommand, after it, or
// after its own arguments.
TEST(CliOptionsTest, TheRunsOptionsAreTakenAfterTheSubcommandToo) {
  // The same options in four orders: all before eeprom, right after it, behind its own arguments,
  // and scattered. Since the order must make no difference, one set of expectations serves the
  // four rows.
  const struct {
    std::vector<const char*> args;
  } cases[] = {
      {{"--json", "--quiet", "--port", "/dev/ttyUSB3", "--baud", "9600", "--address", "2-4",
        "eeprom", "data.prn", "--at", "16"}},
      {{"eeprom", "--json", "--quiet", "--port", "/dev/ttyUSB3", "--baud", "9600", "--address",
        "2-4", "data.prn", "--at", "16"}},
      {{"eeprom", "data.prn", "--at", "16", "--json", "--quiet", "--port", "/dev/ttyUSB3", "--baud",
        "9600", "--address", "2-4"}},
      {{"--json", "--port", "/dev/ttyUSB3", "eeprom", "--baud", "9600", "data.prn", "--quiet",
        "--at", "16", "--address", "2-4"}},
  };
  for (const auto& c : cases) {
    // The parser gets its arguments as main does, so the program's name has to come first and is
    // counted in argc.
    std::vector<const char*> argv{"volmar50-cli"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out;
    std::ostringstream err;
    cli::CliOptions options;
    // A refusal ends the test here, before options.step is dereferenced below.
    ASSERT_EQ(cli::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, out, err),
              std::nullopt)
        << err.str();
    EXPECT_TRUE(options.json);
    EXPECT_TRUE(options.quiet);
    EXPECT_EQ(options.port, "/dev/ttyUSB3");
    EXPECT_EQ(options.baud, 9600u);
    EXPECT_EQ(options.addresses.first, 2u);
    EXPECT_EQ(options.addresses.last, 4u);
    EXPECT_STREQ(options.step->name, "eeprom");
    EXPECT_EQ(options.file, "data.prn");
    EXPECT_EQ(options.eeprom_address, 16u);
  }

  // The same holds for a subcommand that does not run a procedure: ports takes --json behind its
  // name.
  const char* ports[] = {"volmar50-cli", "ports", "--json"};
  std::ostringstream out;
  std::ostringstream err;
  cli::CliOptions options;
  ASSERT_EQ(cli::ParseCommandLine(3, ports, options, out, err), std::nullopt) << err.str();
  EXPECT_TRUE(options.list_ports);
  EXPECT_TRUE(options.json);
}

// These run the real program. Stdout must stay empty, so that a script reading it never takes an
// error for a result. A missing subcommand is reported ahead of anything about the port:
// /dev/null, which the last test shows to be refused as a port, is not mentioned here.
TEST(CliUsageTest, UsageErrorsExitWith3AndShowTheReasonAndTheUsageLine) {
  const struct {
    std::vector<std::string> args;
    // Compared with the start of stderr only. A reason that ends in a newline fixes its whole
    // line; one without leaves the rest of the line open.
    const char* reason;
  } cases[] = {
      {{}, "volmar50-cli: A subcommand is required"},
      {{"--port", "/dev/null"}, "volmar50-cli: A subcommand is required"},
      {{"--baud", "4800", "version"},
       "volmar50-cli: --baud: 4800 not in {9600,19200,38400,57600,115200}\n"},
      {{"--baud", "fast", "version"}, "volmar50-cli: --baud: fast\n"},
      {{"--address", "300", "version"}, "volmar50-cli: --address: not an address or range: 300"},
      {{"--address", "8-1", "version"}, "volmar50-cli: --address: not an address or range: 8-1"},
      {{"version", "nvram-test"}, "volmar50-cli: The following argument was not expected"},
      {{"eeprom", "data.prn"}, "volmar50-cli: --at is required"},
      {{"eeprom", "data.prn", "--at", "65536"},
       "volmar50-cli: --at: not an address from 0 to 65535: 65536"},
      {{"program"}, "volmar50-cli: FILE is required"},
      {{"loop-test"}, "volmar50-cli: --aux is required"},
      {{"watch", "--count", "0"}, "volmar50-cli: --count: Value 0 not in range"},
      {{"version", "--baud", "4800"},
       "volmar50-cli: --baud: 4800 not in {9600,19200,38400,57600,115200}\n"},
      {{"ports", "--jsn"}, "volmar50-cli: The following argument was not expected: --jsn"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.args);
    // front() on an empty list is undefined, and the first row has no arguments.
    const std::string joined = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(run.exit_code, 3) << joined;
    EXPECT_EQ(run.out, "") << joined;
    EXPECT_EQ(run.err.rfind(c.reason, 0), 0u) << joined << ": " << run.err;
    // The newlines on both sides make the usage line stand alone, below the reason.
    EXPECT_NE(run.err.find(std::string("\n") + kUsageLine + "\n"), std::string::npos) << run.err;
  }
}

// A filter with a slip in it would otherwise look like an empty result. watch is refused although
// it is a subcommand, as it is not among the procedures listed, and -3 is taken as the value of
// --last, not as an option.
TEST(CliUsageTest, RecordsRefusesAFilterNoRecordCanMatchAndNamesTheValidOnes) {
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"records", "--procedure", "nvram"},
       "--procedure: not a procedure: nvram; one of keypad-test, nvram-test, flash-test, "
       "loop-test, program, eeprom, rs232, version"},
      {{"records", "--procedure", "watch"},
       "--procedure: not a procedure: watch; one of keypad-test, nvram-test, flash-test, "
       "loop-test, program, eeprom, rs232, version"},
      {{"records", "--outcome", "pased"},
       "--outcome: not an outcome: pased; one of passed, failed, no answer, file error, no file, "
       "stopped, interrupted"},
      {{"records", "--last", "0"}, "--last: not a number of records from 1: 0"},
      {{"records", "--last", "-3"}, "--last: not a number of records from 1: -3"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.args);
    EXPECT_EQ(run.exit_code, 3) << c.said;
    EXPECT_EQ(run.out, "") << c.said;
    // The whole of stderr is compared, so a procedure or outcome added to the program has to be
    // added to the texts above.
    EXPECT_EQ(run.err, std::string("volmar50-cli: ") + c.said + "\n" + kUsageLine +
                           "\nRun with --help for more information.\n");
  }
}

// Up to two slips still get a suggestion, and two swapped keys count as one slip: flashtset lacks
// the dash and has s and e swapped, which makes two. Counted as two replacements, the swap would
// bring it to three, as with rs485 against rs232, and nothing would be suggested. Case counts as
// well, so VERSION is far from version.
TEST(CliUsageTest, AnUnknownSubcommandIsNamedWithTheOneMeantAndTheListAndExitsWith3) {
  // The pieces join into one line of names, in the order the program prints them. It stands where
  // other usage errors have the usage line, and a new subcommand must be added here.
  const std::string list =
      "Subcommands: ports, records, report, yield, version, watch, nvram-test, flash-test, loop-test, "
      "keypad-test, "
      "program, "
      "eeprom, rs232, plan\n"
      "Run with --help for more information.\n";
  const struct {
    std::vector<std::string> args;
    // In the row with --baud 9600 the option's value must not be mistaken for the subcommand;
    // verssion is the word to name.
    const char* said;  // before the list
  } cases[] = {
      // Two keys swapped, one dropped, one doubled, one replaced, two slips.
      {{"nvram-tset"}, "unknown subcommand nvram-tset\nDid you mean nvram-test?\n"},
      {{"progam", "firmware.qtn"}, "unknown subcommand progam\nDid you mean program?\n"},
      {{"--baud", "9600", "verssion"}, "unknown subcommand verssion\nDid you mean version?\n"},
      {{"rs233", "data.prn"}, "unknown subcommand rs233\nDid you mean rs232?\n"},
      {{"flashtset"}, "unknown subcommand flashtset\nDid you mean flash-test?\n"},
      // Three slips or more: another word, nothing to suggest.
      {{"rs485"}, "unknown subcommand rs485\n"},
      {{"selftest"}, "unknown subcommand selftest\n"},
      {{"VERSION"}, "unknown subcommand VERSION\n"},
      {{"nvram"}, "unknown subcommand nvram\n"},
      // Only the first word is named.
      {{"flsh-test", "nvram-tset"}, "unknown subcommand flsh-test\nDid you mean flash-test?\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.args);
    EXPECT_EQ(run.exit_code, 3) << c.said;
    EXPECT_EQ(run.out, "") << c.said;
    EXPECT_EQ(run.err, std::string("volmar50-cli: ") + c.said + list);
  }
}

// Help that is asked for is a result, not an error: it goes to stdout and exits with 0.
TEST(CliUsageTest, HelpStartsWithTheUsageLineAndDocumentsTheExitCodes) {
  const CliRun run = RunCli({"--help"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out.rfind(std::string(kUsageLine) + "\n", 0), 0u) << run.out;
  // Entries that span two lines are searched for as one text, so their line break and indent are
  // fixed too, and the rule for a range must directly follow code 4.
  for (const char* line :
       {"  0  every terminal passed\n", "  1  a terminal answered and failed its test\n",
        "  2  no answer or a lost line; also a run stopped with Ctrl+C\n",
        "  3  bad usage, a port that cannot be opened, a file that cannot be read, or\n"
        "     a record asked for that cannot be started (nothing was sent)\n",
        "  4  the record of a run is missing: it ran, but its end could not be written\n"
        "A range exits with its highest code.\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  }
  for (const char* subcommand :
       {"records", "report", "version", "watch", "nvram-test", "flash-test", "loop-test",
        "keypad-test", "program", "eeprom", "rs232"}) {
    // The line start, the indent and the space behind the name keep a mention in running text, or
    // a longer name, from counting as the entry.
    EXPECT_NE(run.out.find(std::string("\n  ") + subcommand + " "), std::string::npos)
        << subcommand;
  }
}

TEST(CliUsageTest, VersionNamesTheProgram) {
  const CliRun run = RunCli({"--version"});
  EXPECT_EQ(run.exit_code, 0);
  // An exact match, so the number here has to move with the program's version.
  EXPECT_EQ(run.out, "volmar50-cli 10.0\n");
}

// Two different failures: the first path does not exist, while /dev/null exists but is no
// terminal.
TEST(CliUsageTest, APortThatCannotBeOpenedExitsWith3AndSaysWhy) {
  const struct {
    const char* port;
    const char* reason;
  } cases[] = {
      {"/nonexistent/ttyQ9", "missing (No such file or directory)"},
      {"/dev/null", "not a terminal (Inappropriate ioctl for device)"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli({"--port", c.port, "version"});
    EXPECT_EQ(run.exit_code, 3) << c.port;
    EXPECT_EQ(run.out, "") << c.port;
    // The match is exact and has no usage line, unlike the errors above that also exit with 3: the
    // command line was good and only the port failed.
    EXPECT_EQ(run.err,
              std::string("volmar50-cli: ") + c.port + " cannot be opened: " + c.reason + "\n");
  }
}

}  // namespace
}  // namespace volmar::testing
