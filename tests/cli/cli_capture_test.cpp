// volmar50-cli --capture: the line of a run as a pcapng capture, in a file or
// live on stdout, read back with tshark and the dissector.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(CliCapture, ACaptureThatCannotBeWrittenIsABadUsage) {
  const CliRun run = Cli({"--capture", ScratchPath("no-such-folder/line.pcapng"), "version"});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.err, "volmar50-cli: the capture " + ScratchPath("no-such-folder/line.pcapng") +
                         " cannot be written: No such file or directory\n");
}

}  // namespace
}  // namespace volmar::testing
