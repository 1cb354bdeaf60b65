// A run of volmar50-cli asked to record, against a station's file that
// fails: locked by another process past the busy timeout, on a file system
// that fills up, and the run killed at its version query. A record asked for
// is never silently missing: a run whose record cannot be started sends
// nothing and exits 3, one whose end cannot be written exits 4.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "tests/support/cli_fixture.h"
#include "tests/support/sqlite_write_lock.h"

namespace volmar::testing {
namespace {

constexpr uint8_t kVersionQuery = 99;

class CliFailClosed : public CliFixture {
 protected:
  CliFailClosed() : CliFixture({1, 2}) { record = true; }

  // The station's file, made by a first run.
  void MakeRecordsFile() { ASSERT_EQ(Cli({"--unit", "FIRST", "version"}).exit_code, 0); }

  std::vector<nlohmann::json> Records() {
    const CliRun run = RunCli({"records", "--json"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<nlohmann::json> objects;
    for (const std::string& line : Lines(run.out)) objects.push_back(nlohmann::json::parse(line));
    return objects;
  }
  // The store and its reason, with the time waited (5 s and a little) as N.
  std::string Locked() const { return RecordsPath() + ": locked by another program for N s"; }
  static std::string WithoutWait(const std::string& err) {
    return std::regex_replace(err, std::regex("locked by another program for 5\\.[0-9] s"),
                              "locked by another program for N s");
  }
};

// The rest of a range is not tried: nothing is sent to any of it.
TEST_F(CliFailClosed, ALockedFileAtTheStartSendsNothingAndExitsWith3) {
  MakeRecordsFile();
  const size_t heard = Payloads().size();
  {
    WriteLock lock(RecordsPath());
    const CliRun run = Cli({"--unit", "U-{address}", "--address", "1-2", "nvram-test"});
    EXPECT_EQ(run.exit_code, 3) << run.err;
    EXPECT_EQ(WithoutWait(run.err),
              "volmar50-cli: the run cannot be recorded, so nothing was sent: " + Locked() + "\n");
    EXPECT_EQ(run.out,
              "1 nvram-test: not tested: The run could not be recorded; nothing was sent to this "
              "terminal.\n"
              "2 nvram-test: not tested: The run could not be recorded; nothing was sent to this "
              "terminal.\n"
              "address  result      time\n"
              "1        not tested  -\n"
              "2        not tested  -\n");
    EXPECT_EQ(Payloads().size(), heard);
  }
  EXPECT_EQ(Records().size(), 1u);  // the first run's
}

TEST_F(CliFailClosed, ALockedFileNotAskedForLetsTheRunGoOnAndSaysWhy) {
  MakeRecordsFile();
  WriteLock lock(RecordsPath());
  const CliRun run = Cli({"--quiet", "nvram-test"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(WithoutWait(run.err),
            "volmar50-cli: the run could not be recorded: " + Locked() + "\n");
  EXPECT_EQ(WithoutTime(run.out), "1 nvram-test: passed: NVRAM Test Tamam!");
}

// A server the configuration names asks for the records as --records does:
// a file that cannot be opened, or a record that cannot be started, sends
// nothing.
TEST_F(CliFailClosed, AConfiguredServerAsksForTheRecord) {
  const std::string config = ScratchPath("config/volmar50/volmar50.conf");
  std::filesystem::create_directories(std::filesystem::path(config).parent_path());
  std::ofstream(config) << "server = postgresql://volmar@127.0.0.1:1/records\n";
  std::filesystem::create_directories(std::filesystem::path(RecordsPath()).parent_path());
  std::ofstream(RecordsPath(), std::ios::binary) << std::string(4096, 'x');
  const CliRun unusable = Cli({"--quiet", "nvram-test"});
  EXPECT_EQ(unusable.exit_code, 3) << unusable.err;
  EXPECT_EQ(unusable.err.rfind("volmar50-cli: records cannot be kept: " + RecordsPath() + ": ", 0),
            0u)
      << unusable.err;
  EXPECT_TRUE(Payloads().empty());

  std::filesystem::remove(RecordsPath());
  MakeRecordsFile();
  const size_t heard = Payloads().size();
  WriteLock lock(RecordsPath());
  const CliRun run = Cli({"--quiet", "nvram-test"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_EQ(
      WithoutWait(run.err).rfind(
          "volmar50-cli: the run cannot be recorded, so nothing was sent: " + Locked() + "\n", 0),
      0u)
      << run.err;
  EXPECT_EQ(Payloads().size(), heard);
}

TEST_F(CliFailClosed, AnEndThatCannotBeWrittenPrintsTheOutcomeAndExitsWith4) {
  MakeRecordsFile();
  const std::string file = MakeFile("data.prn", Bytes(1280, 0x33));
  std::unique_ptr<WriteLock> lock;
  // Locked once the download is under way, until the run has ended.
  const CliRun run = Cli({"--json", "--unit", "U-2", "eeprom", file, "--at", "0"},
                         [&](pid_t, const CliRun& so_far) {
                           if (!lock && so_far.err.find("eeprom: 10%") != std::string::npos) {
                             lock = std::make_unique<WriteLock>(RecordsPath());
                           }
                         });
  lock.reset();
  EXPECT_EQ(run.exit_code, 4) << run.err;
  EXPECT_EQ(JsonLines(run.out), std::vector{Result(1, "eeprom", true, "passed", "Tamam")});
  EXPECT_NE(WithoutWait(run.err).find(
                "\nvolmar50-cli: the record of the run is missing: its end could not be written: " +
                Locked() + "\n"),
            std::string::npos)
      << run.err;
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1]["unit"], "U-2");
  EXPECT_EQ(records[1]["outcome"], "interrupted");
}

// A missing record outranks every other outcome.
TEST_F(CliFailClosed, AMissingEndOutranksNoAnswer) {
  MakeRecordsFile();
  OnLine([](sim::SimulatedLine& line) { line.terminal(1).faults().no_answer.Always(); });
  std::unique_ptr<WriteLock> lock;
  const CliRun run = Cli({"--unit", "U-3", "nvram-test"}, [&](pid_t, const CliRun&) {
    // Locked once the version query has gone unanswered: the record is started.
    if (lock) return;
    for (int i = 0; i < 2000 && Payloads().size() < 3; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lock = std::make_unique<WriteLock>(RecordsPath());
  });
  lock.reset();
  EXPECT_EQ(run.exit_code, 4) << run.err;
  EXPECT_EQ(WithoutTime(run.out), "1 nvram-test: no answer: NVRAM Test Hata!");
}

TEST_F(CliFailClosed, ARunKilledAtItsVersionQueryLeavesItsRecordInterrupted) {
  MakeRecordsFile();
  OnLine([](sim::SimulatedLine& line) { line.terminal(1).faults().no_answer.Always(); });
  const size_t heard = Payloads().size();
  bool killed = false;
  const CliRun run = Cli({"--unit", "U-4", "nvram-test"}, [&](pid_t pid, const CliRun&) {
    if (killed) return;
    // Killed as soon as the version query is on the line.
    for (int i = 0; i < 5000 && !killed; ++i) {
      const std::vector<Bytes> payloads = Payloads();
      killed = payloads.size() > heard && payloads[heard] == Bytes{kVersionQuery};
      if (!killed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGKILL);
  });
  ASSERT_TRUE(killed);
  EXPECT_EQ(run.exit_code, -1);
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1]["unit"], "U-4");
  EXPECT_EQ(records[1]["procedure"], "nvram-test");
  EXPECT_EQ(records[1]["outcome"], "interrupted");
  EXPECT_EQ(records[1]["version"], "");
}

// The JSON line's time is the record's duration: the version query asked
// first is in neither.
TEST_F(CliFailClosed, TheJsonTimeIsTheRecordsDuration) {
  const CliRun run = Cli({"--json", "--unit", "U-5", "nvram-test"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<uint64_t> ms;
  JsonLines(run.out, &ms);
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_EQ(records[0]["duration_ms"], ms[0]);
  EXPECT_EQ(records[0]["version"], "QTN VOLMAR TERMINAL V3.12 2026");
}

// A small file system of the test's own, to fill up; it needs the right to
// mount one.
class FullDisk : public CliFailClosed {
 protected:
  void SetUp() override {
    CliFailClosed::SetUp();
    data_ = ScratchPath("data");
    std::filesystem::create_directories(data_);
    if (mount("tmpfs", data_.c_str(), "tmpfs", 0, "size=1m") != 0) {
      GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(data_.c_str(), MNT_DETACH);
  }
  // Fills what is left of the file system.
  void Fill() {
    std::ofstream filler(data_ + "/filler", std::ios::binary | std::ios::app);
    const std::string chunk(4096, 'f');
    while (filler.write(chunk.data(), chunk.size()) && filler.flush()) {
    }
  }

  std::string data_;
  bool mounted_ = false;
};

TEST_F(FullDisk, AFullDiskAtTheStartSendsNothingAndExitsWith3) {
  MakeRecordsFile();
  Fill();
  const size_t heard = Payloads().size();
  const CliRun run = Cli({"--unit", "U-6", "nvram-test"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  // It cannot even be opened.
  EXPECT_EQ(run.err.rfind("volmar50-cli: records cannot be kept: " + RecordsPath() + ": ", 0), 0u)
      << run.err;
  EXPECT_EQ(Payloads().size(), heard);
}

TEST_F(FullDisk, ADiskFillingDuringTheRunExitsWith4) {
  MakeRecordsFile();
  const std::string file = MakeFile("data.prn", Bytes(1280, 0x33));
  bool filled = false;
  const CliRun run =
      Cli({"--unit", "U-7", "eeprom", file, "--at", "0"}, [&](pid_t, const CliRun& so_far) {
        if (!filled && so_far.err.find("eeprom: 10%") != std::string::npos) {
          Fill();
          filled = true;
        }
      });
  EXPECT_EQ(run.exit_code, 4) << run.err;
  EXPECT_EQ(WithoutTime(Lines(run.out).at(0)), "1 eeprom: passed: Tamam");
  EXPECT_NE(run.err.find("volmar50-cli: the record of the run is missing: its end could not be "
                         "written: " +
                         RecordsPath() + ": "),
            std::string::npos)
      << run.err;
  std::filesystem::remove(data_ + "/filler");
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1]["outcome"], "interrupted");
}

}  // namespace
}  // namespace volmar::testing
