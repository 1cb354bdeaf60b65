// volmar50-cli --capture: the line of a run as a pcapng capture, in a file or
// live on stdout, read back with tshark and the dissector.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/cli_fixture.h"
#include "tests/support/tshark.h"

namespace volmar::testing {
namespace {

using CliCapture = CliFixture;

// Every packet's kind, attempt and command of its exchange, and the records.
const std::vector<std::string> kFields = {"volmar.kind", "volmar.exchange.command",
                                          "volmar.verdict", "volmar.record",
                                          "frame.interface_name"};

std::vector<std::string> Column(const TsharkRead& read, const std::string& field) {
  std::vector<std::string> column;
  for (const PacketFields& packet : read.packets)
    column.push_back(packet.at(field).empty() ? "" : packet.at(field).front());
  return column;
}

TEST_F(CliCapture, WatchWritesTheCaptureToStdoutAndItsCyclesToStderr) {
  const CliRun run = Cli({"watch", "--count", "2", "--capture", "-"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Each cycle: poll 70, second poll 89 and the display row 12 among them,
  // a request and its reply each; the cycles' lines went to stderr.
  const std::string path = ScratchPath("watch.pcapng");
  std::ofstream(path, std::ios::binary) << run.out;
  const TsharkRead read = Tshark(path, kFields);
  ASSERT_EQ(read.exit_code, 0) << read.errors;
  ASSERT_FALSE(read.packets.empty());
  const std::vector<std::string> kinds = Column(read, "volmar.kind");
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], i % 2 == 0 ? "0" : "1") << i;
  const std::vector<std::string> verdicts = Column(read, "volmar.verdict");
  for (size_t i = 0; i < verdicts.size(); ++i) EXPECT_EQ(verdicts[i], i % 2 == 0 ? "" : "0") << i;
  const std::vector<std::string> commands = Column(read, "volmar.exchange.command");
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "70"), 4);
  EXPECT_EQ(Column(read, "frame.interface_name").front(), server->MainPath());
  const std::vector<std::string> err = Lines(run.err);
  ASSERT_EQ(err.size(), 2u) << run.err;
  EXPECT_EQ(err[0].rfind("1 #1  inputs ", 0), 0u) << err[0];
  EXPECT_EQ(err[1].rfind("1 #2  inputs ", 0), 0u) << err[1];
}

TEST_F(CliCapture, AVersionRunInAFileShowsTheVersionRecord) {
  const std::string path = ScratchPath("version.pcapng");
  const CliRun run = Cli({"--capture", path, "version"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Lines(run.out).size(), 1u) << run.out;
  const TsharkRead read = Tshark(path, kFields);
  ASSERT_EQ(read.exit_code, 0) << read.errors;
  ASSERT_EQ(read.packets.size(), 2u);
  EXPECT_EQ(Column(read, "volmar.exchange.command"), (std::vector<std::string>{"99", "99"}));
  EXPECT_EQ(Column(read, "volmar.verdict"), (std::vector<std::string>{"", "0"}));
  EXPECT_EQ(Column(read, "volmar.record").back().rfind("version \"", 0), 0u);
}

// `--capture - | head -c 100`: the reader takes the capture's start and goes
// away before the first frame. The capture stops with a line on stderr; the
// run goes on to its end and its record is complete.
TEST_F(CliCapture, AReaderThatGoesAwayStopsTheCaptureAndTheRunEndsRecorded) {
  const CliRun run = RunCli({"--port", server->MainPath(), "--baud", "9600", "--unit", "U-7",
                             "--capture", "-", "nvram-test"},
                            {}, false, std::chrono::seconds(60), 100);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> err = Lines(run.err);
  ASSERT_EQ(err.size(), 3u) << run.err;
  err[2] = WithoutTime(err[2]);
  EXPECT_EQ(err, (std::vector<std::string>{
                     "volmar50-cli: the capture's reader went away: the capture stopped, the run "
                     "goes on",
                     "1: NVRAM Test Tamam!", "1 nvram-test: passed: NVRAM Test Tamam!"}));
  const CliRun records = RunCli({"records", "--json"});
  ASSERT_EQ(records.exit_code, 0) << records.err;
  const std::vector<nlohmann::json> kept = JsonLines(records.out);
  ASSERT_EQ(kept.size(), 1u) << records.out;
  EXPECT_EQ(kept[0]["unit"], "U-7");
  EXPECT_EQ(kept[0]["outcome"], "passed");
  EXPECT_TRUE(kept[0]["ended"].is_string());
}

// The capture's start holds the port's name, however long: here a path of
// some 1,800 bytes to the line.
TEST_F(CliCapture, APortOfALongNameIsNamedWholeInTheCapture) {
  std::string folder = ScratchPath("");
  for (int i = 0; i < 9; ++i) folder += "/" + std::string(200, static_cast<char>('a' + i));
  std::filesystem::create_directories(folder);
  const std::string port = folder + "/line";
  std::filesystem::create_symlink(server->MainPath(), port);
  const std::string path = ScratchPath("long.pcapng");
  const CliRun run = RunCli({"--no-record", "--port", port, "--capture", path, "version"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const TsharkRead read = Tshark(path, kFields);
  ASSERT_EQ(read.exit_code, 0) << read.errors;
  ASSERT_EQ(read.packets.size(), 2u);
  EXPECT_EQ(Column(read, "frame.interface_name"), (std::vector<std::string>{port, port}));
}

TEST_F(CliCapture, ACaptureThatCannotBeWrittenIsABadUsage) {
  const CliRun run = Cli({"--capture", ScratchPath("no-such-folder/line.pcapng"), "version"});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.err, "volmar50-cli: the capture " + ScratchPath("no-such-folder/line.pcapng") +
                         " cannot be written: No such file or directory\n");
}

}  // namespace
}  // namespace volmar::testing
