// Simulated terminals behind pseudo-terminals for volmar50-cli to run
// against, with the requests they heard and a scratch folder for files.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "sim/pty_server.h"
#include "tests/support/bytes.h"
#include "tests/support/cli_process.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {

class CliFixture : public ::testing::Test {
 protected:
  explicit CliFixture(std::initializer_list<uint8_t> addresses = {1})
      : server(std::make_unique<sim::PtyServer>(addresses)) {
    // Still values, so that what the terminal reports can be asserted.
    server->WithLine([this](sim::SimulatedLine& line) {
      for (auto& [address, terminal] : line.terminals()) terminal.SetLively(false, server->NowUs());
    });
  }

  void SetUp() override {
    ASSERT_TRUE(server->ok());
    // The records of the runs go to the test's own folders, never the user's.
    setenv("XDG_DATA_HOME", scratch_.Path("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", scratch_.Path("config").c_str(), 1);
  }

  // The CLI on the simulated line: `--port` and then `args`; with
  // --no-record unless the test looks at the records.
  CliRun Cli(std::vector<std::string> args, const OutputWatch& watch = {},
             bool err_on_terminal = false) {
    args.insert(args.begin(), {"--port", server->MainPath()});
    if (!record) args.insert(args.begin(), "--no-record");
    return RunCli(args, watch, err_on_terminal);
  }

  // The station's records file of the test.
  std::string RecordsPath() const { return scratch_.Path("data/volmar50/records.sqlite"); }

  bool record = false;

  template <typename Change>
  auto OnLine(Change&& change) {
    return server->WithLine(std::forward<Change>(change));
  }

  std::vector<Bytes> Payloads() {
    return server->WithLine([](sim::SimulatedLine& line) {
      std::vector<Bytes> all;
      for (const auto& request : line.Requests()) all.push_back(request.payload);
      return all;
    });
  }
  std::vector<sim::Request> Requests() {
    return server->WithLine([](sim::SimulatedLine& line) { return line.Requests(); });
  }

  std::string MakeFile(const std::string& name, const Bytes& bytes) {
    return scratch_.MakeFile(name, bytes);
  }
  std::string ScratchPath(const std::string& name) const { return scratch_.Path(name); }

  std::unique_ptr<sim::PtyServer> server;

 private:
  ScratchFolder scratch_;
};

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line of `text` as a JSON object, with the run's time taken out.
inline std::vector<nlohmann::json> JsonLines(const std::string& text,
                                             std::vector<uint64_t>* ms = nullptr) {
  std::vector<nlohmann::json> objects;
  for (const std::string& line : Lines(text)) {
    nlohmann::json object = nlohmann::json::parse(line);
    if (ms != nullptr) ms->push_back(object.value("ms", uint64_t{0}));
    object.erase("ms");
    objects.push_back(std::move(object));
  }
  return objects;
}

// The text results' lines without their times, "(812 ms)".
inline std::string WithoutTime(const std::string& line) {
  const size_t open = line.rfind(" (");
  return open == std::string::npos ? line : line.substr(0, open);
}

inline nlohmann::json Result(int address, const char* step, bool ok, const char* result,
                             const std::string& message) {
  return {
      {"address", address}, {"step", step}, {"ok", ok}, {"result", result}, {"message", message}};
}

}  // namespace volmar::testing
