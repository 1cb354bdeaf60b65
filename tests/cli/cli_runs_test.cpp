// Whole runs: several terminals with a summary, watch cycles on time,
// progress on stderr, --quiet, firmware programming, and Ctrl+C.
#include <gtest/gtest.h>

#include <signal.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "tests/support/cli_fixture.h"

namespace volmar::testing {
namespace {

// Checks what a whole run shows and sends, using one simulated line with three terminals. A test
// sets the state or faults of the terminals, runs the program, and compares stdout, stderr and the
// list of requests with their addresses and times. For Ctrl+C a callback watches the output so far
// and sends SIGINT once a given text appears, which ties the signal to a point in the run and not
// to the clock. Its flag keeps the signal to one, and is asserted afterwards so that a run which
// ended too early cannot pass for an interrupted one.
constexpr uint8_t kFirmwareBlock = 3;
constexpr uint8_t kEndProgramming = 6;

class CliRuns : public CliFixture {
 protected:
  CliRuns() : CliFixture({1, 2, 3}) {}
};

TEST_F(CliRuns, ARangeRunsEachTerminalInTurnAndEndsWithASummary) {
  // Terminal 2 refuses the NVRAM write, so its read-back differs.
  OnLine([](sim::SimulatedLine& line) {
    line.terminal(2).faults().status_overrides = {{108, std::nullopt, 7, {}}};
    // Used up by the write, so the read-back that follows, also command 108, is answered and
    // differs from the pattern.
    line.terminal(2).faults().status_overrides[0].count.Times(1);
  });
  const CliRun run = Cli({"--address", "1-3", "nvram-test"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  const std::vector<std::string> out = Lines(run.out);
  // Three result lines, the header of the summary and three rows; with a single address there
  // would be no summary.
  ASSERT_EQ(out.size(), 7u) << run.out;
  EXPECT_EQ(WithoutTime(out[0]), "1 nvram-test: passed: NVRAM Test Tamam!");
  EXPECT_EQ(WithoutTime(out[1]), "2 nvram-test: failed: NVRAM Test Hata!");
  EXPECT_EQ(WithoutTime(out[2]), "3 nvram-test: passed: NVRAM Test Tamam!");
  EXPECT_EQ(out[3], "address  result      time");
  for (size_t i = 0; i < 3; ++i) {
    // Takes the time out of the parentheses that end the result line. rfind finds the last pair
    // even if the message has parentheses of its own, and the closing one is cut off below, so the
    // row must show the very same time.
    const std::string time = out[i].substr(out[i].rfind(" (") + 2);
    EXPECT_EQ(out[4 + i], std::to_string(i + 1) + "        " +
                              (i == 1 ? "failed      " : "passed      ") +
                              time.substr(0, time.size() - 1));
  }
  std::vector<uint8_t> addresses;
  for (const sim::Request& request : Requests()) addresses.push_back(request.address);
  // Two requests for each terminal, in order: the failure at terminal 2 neither ends the range nor
  // leads to another try.
  EXPECT_EQ(addresses, (std::vector<uint8_t>{1, 1, 2, 2, 3, 3}));
}

TEST_F(CliRuns, ALostTerminalOutweighsAFailedOneAndJsonKeepsTheSummaryOffStdout) {
  OnLine([](sim::SimulatedLine& line) {
    line.terminal(2).faults().status_overrides = {{17, std::nullopt, 2, {}}};
    line.terminal(2).faults().status_overrides[0].count.Always();
    // Terminal 2 alone would give exit code 1 and terminal 3 alone 2; the run has to report the 2.
    line.terminal(3).faults().no_answer.Always();
  });
  const CliRun run = Cli({"--json", "--address", "1-3", "flash-test"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(JsonLines(run.out),
            (std::vector{Result(1, "flash-test", true, "passed", "FLASH Test Tamam!"),
                         Result(2, "flash-test", false, "failed", "FLASH PROGRAMLANAMADI !"),
                         Result(3, "flash-test", false, "no answer", "iletişim hatası")}));
  const std::vector<std::string> err = Lines(run.err);
  // The messages of terminals 1 and 2, the header and three rows. The lost terminal 3 has no
  // message line, so the header stands at index 2.
  ASSERT_EQ(err.size(), 6u) << run.err;
  EXPECT_EQ(err[2], "address  result      time");
  EXPECT_EQ(err[5].substr(0, 21), "3        no answer   ");
}

TEST_F(CliRuns, WatchPollsEvery400MsAndPrintsOneLinePerCycle) {
  OnLine([](sim::SimulatedLine& line) {
    sim::TerminalState& state = line.terminal(2).state();
    // A negative counter and inputs with the high bit set (0xA5 = 165) show that the one is read
    // as signed and the other as unsigned.
    state.counter0 = -5;
    state.counter1 = 77;
    state.encoder = 1234;
    state.inputs = 0xA5;
    state.motor = 12;
  });
  const CliRun run = Cli({"--address", "2", "watch", "--count", "3"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> out = Lines(run.out);
  ASSERT_EQ(out.size(), 3u) << run.out;
  EXPECT_EQ(out[0],
            "2 #1  inputs 165  counter0 -5  counter1 77  encoder 1234  key 0  data \"\"  ext \"\"  "
            "motor 12  status Tamam");
  EXPECT_EQ(out[2].substr(0, 5), "2 #3 ");

  const std::vector<sim::Request> requests = Requests();
  // Three requests for each of the three cycles: 70, 89 and the write to the display. The gap
  // check below relies on this and takes every third request as the start of a cycle.
  ASSERT_EQ(requests.size(), 9u);
  // Builds the expected display request: two leading bytes and exactly 20 characters. The text
  // must be at least that long, as the copy does not look for its end.
  const auto display = [](const char* line) {
    Bytes request = {12, 1};
    request.insert(request.end(), line, line + 20);
    return request;
  };
  EXPECT_EQ(requests[0].payload, Bytes{70});
  EXPECT_EQ(requests[1].payload, Bytes{89});
  EXPECT_EQ(requests[2].payload, display("2 / 2 / 0           "));
  // The numbers count the exchanges made so far: two full cycles of 3 and the first 2 of the third
  // give 8, as the first 2 give the 2 in the opening cycle.
  EXPECT_EQ(requests[8].payload, display("8 / 8 / 0           "));
  // Cycles start 400 ms apart (exactly so on virtual time); here the server
  // thread notes each arrival when it gets to it, a few ms either way.
  for (size_t cycle = 1; cycle < 3; ++cycle) {
    const uint64_t gap_us = requests[3 * cycle].time_us - requests[3 * (cycle - 1)].time_us;
    EXPECT_GE(gap_us, 390'000u);
    EXPECT_LE(gap_us, 480'000u);
  }
}

TEST_F(CliRuns, WatchInJsonAndATerminalThatStopsAnswering) {
  OnLine([](sim::SimulatedLine& line) {
    // The terminal holds a 3, yet the expected object has 0: values that were never received must
    // not look like a reading.
    line.terminal(1).state().inputs = 3;
    line.terminal(1).faults().no_answer.Always();
  });
  const CliRun run = Cli({"--json", "watch", "--count", "1"});
  EXPECT_EQ(run.exit_code, 2);
  std::vector<uint64_t> ms;
  const std::vector<nlohmann::json> objects = JsonLines(run.out, &ms);
  // A lost cycle keeps the full set of fields, so a reader of the JSON needs no special case. The
  // numbers are 0, the texts empty and motor null, and only ok and status tell of the loss.
  const nlohmann::json expected = {{"address", 1},
                                   {"step", "watch"},
                                   {"cycle", 1},
                                   {"ok", false},
                                   {"status", "iletişim hatası"},
                                   {"inputs", 0},
                                   {"counter0", 0},
                                   {"counter1", 0},
                                   {"encoder", 0},
                                   {"key", 0},
                                   {"data", ""},
                                   {"ext", ""},
                                   {"motor", nullptr}};
  EXPECT_EQ(objects, std::vector{expected});
}

TEST_F(CliRuns, ProgressInALogIsALineAtEvery10PercentAndQuietShowsNothing) {
  // Twenty blocks of 64 bytes: a line at every second block.
  const std::string file = MakeFile("data.prn", Bytes(1280, 0x33));
  CliRun run = Cli({"eeprom", file, "--at", "0"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // No carriage return may reach a log, where redrawing a line in place would only leave clutter.
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
  const std::vector<std::string> err = Lines(run.err);
  ASSERT_EQ(err.size(), 10u) << run.err;
  for (size_t i = 0; i < err.size(); ++i) {
    // Line i reports (i + 1) * 10 percent and 2 * (i + 1) blocks: the first reads 10% (2/20
    // blocks), the last 100% (20/20 blocks). Only the leading digits of the times are compared, as
    // the seconds depend on the machine.
    const std::string head = "eeprom: " + std::to_string((i + 1) * 10) + "% (" +
                             std::to_string(2 * (i + 1)) + "/20 blocks), 0:0";
    EXPECT_EQ(err[i].substr(0, head.size()), head) << err[i];
    EXPECT_NE(err[i].find(" elapsed, 0:0"), std::string::npos) << err[i];
    EXPECT_EQ(err[i].substr(err[i].size() - 5), " left") << err[i];
  }

  run = Cli({"--quiet", "eeprom", file, "--at", "0"});
  EXPECT_EQ(run.exit_code, 0);
  // Quiet empties stderr only; the result on stdout stays.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(WithoutTime(run.out), "1 eeprom: passed: Tamam");
}

TEST_F(CliRuns, ProgressOnATerminalIsABarRedrawnInPlace) {
  const std::string file = MakeFile("data.prn", Bytes(1280, 0x33));
  // The last argument gives the program a terminal for its stderr, which is what makes it draw a
  // bar and not print lines.
  const CliRun run = Cli({"eeprom", file, "--at", "0"}, {}, true);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // One redraw per block, each from the start of the line; the line ends
  // when the transfer does.
  std::vector<std::string> bars;
  size_t at = 0;
  // Splits the output at its carriage returns: each piece runs from one to the next, and the last
  // takes whatever remains. Moving on by one character makes the next search find the following
  // return and not the same one again.
  while ((at = run.err.find('\r', at)) != std::string::npos) {
    const size_t end = run.err.find('\r', at + 1);
    bars.push_back(run.err.substr(at + 1, end == std::string::npos ? end : end - at - 1));
    at += 1;
  }
  // Twenty redraws and one more piece: the terminal turns the closing newline into a carriage
  // return and a newline, so the last piece is the newline alone.
  ASSERT_EQ(bars.size(), 21u) << run.err;
  // The bar has 30 places, rounded down: 1/20 gives 1.5 and so one mark, 10/20 gives 15, and 20/20
  // fills it.
  EXPECT_EQ(bars[0].substr(0, 50), "[#-----------------------------] 1/20 blocks  0:00");
  EXPECT_EQ(bars[9].substr(0, 50), "[###############---------------] 10/20 blocks  0:0");
  EXPECT_EQ(bars[19].substr(0, 50), "[##############################] 20/20 blocks  0:0");
  EXPECT_EQ(bars[19].substr(bars[19].size() - 20), " elapsed  0:00 left ");
  EXPECT_EQ(bars[20], "\n");
}

TEST_F(CliRuns, ProgramWritesTheImageAndEndsProgramming) {
  Bytes image(65536);
  // The second term changes the content from one 256-byte page to the next. With i * 7 alone the
  // pages would all be equal, and a block written to the wrong page would go unnoticed.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  const CliRun run = Cli({"--json", "--baud", "115200", "program", MakeFile("fw.qtn", image)});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(JsonLines(run.out),
            std::vector{Result(1, "program", true, "passed", "QTN Programlandı")});
  // Each of the 865 blocks, once or, when a reply came late on a busy
  // machine, again in a further attempt.
  const std::vector<Bytes> sent = Payloads();
  std::set<unsigned> blocks;
  for (const Bytes& p : sent) {
    // The address follows the command, low byte first. The set merges a block sent twice into one
    // entry, so further attempts do not change the count.
    if (p[0] == kFirmwareBlock) blocks.insert(p[1] | p[2] << 8);
  }
  // The blocks run from 0x1800 to 0xF000 inclusive in steps of 64: (0xF000 - 0x1800) / 64 = 864,
  // plus the last one, is 865.
  EXPECT_EQ(blocks.size(), 865u);
  EXPECT_EQ(*blocks.begin(), 0x1800u);
  EXPECT_EQ(*blocks.rbegin(), 0xF000u);
  EXPECT_EQ(sent.back(), Bytes{kEndProgramming});
  OnLine([&image](sim::SimulatedLine& line) {
    const sim::TerminalState& state = line.terminal(1).state();
    EXPECT_FALSE(state.programming);
    // Compared with an optional that holds true, so a check that failed and a check that was never
    // made are both errors.
    EXPECT_EQ(state.firmware_crc_ok, std::optional<bool>(true));
    // Compares the memory from 0x1800 up to but not including 0xF000; outside that range the image
    // is not expected in the terminal.
    EXPECT_TRUE(std::equal(image.begin() + 0x1800, image.begin() + 0xF000,
                           state.program_memory.begin() + 0x1800));
  });
}

TEST_F(CliRuns, CtrlCDuringProgramFinishesTheBlockInFlightAndExitsWith2) {
  bool sent = false;
  const CliRun run = Cli({"--baud", "115200", "program", MakeFile("fw.qtn", Bytes(65536, 1))},
                         [&sent](pid_t pid, const CliRun& so_far) {
                           if (!sent && so_far.err.find("program: 10%") != std::string::npos) {
                             kill(pid, SIGINT);
                             sent = true;
                           }
                         });
  ASSERT_TRUE(sent) << run.err;
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(WithoutTime(run.out),
            "1 program: stopped: Stopped by Ctrl+C after the block in flight: the terminal is "
            "left in programming mode and must be programmed again.");
  const std::vector<sim::Request> requests = Requests();
  ASSERT_FALSE(requests.empty());
  // The last request is a whole block the terminal took; no end of programming.
  EXPECT_EQ(requests.back().payload.size(), 67u);
  EXPECT_EQ(requests.back().payload[0], kFirmwareBlock);
  const size_t blocks = static_cast<size_t>(std::count_if(
      requests.begin(), requests.end(), [](const sim::Request& r) { return r.payload[0] == 3; }));
  // 10% of 865 is 86.5, so at least 87 blocks had gone out when the progress line appeared. Fewer
  // than 865 shows that the signal took effect before the end.
  EXPECT_GE(blocks, 87u);
  EXPECT_LT(blocks, 865u);
  // The terminal confirms what the message warns of: it is still in programming mode.
  EXPECT_TRUE(
      OnLine([](sim::SimulatedLine& line) { return line.terminal(1).state().programming; }));
}

// Ctrl+C as the last block of terminal 1's download is on its way: the step
// has no point left to stop at and ends well, yet the run is stopped, says
// so, and names the terminals it never came to without sending them a byte.
TEST_F(CliRuns, CtrlCDuringAPassingStepOfARangeStopsTheRunAndNamesTheRest) {
  const std::string file = MakeFile("data.prn", Bytes(128, 0x5A));  // two blocks
  // Only the start of the message: the step's own text and the closing parenthesis follow it. The
  // tests compare it with rfind at position 0, which means "begins with".
  const std::string ended = "Stopped by Ctrl+C; the step had ended first (passed: ";
  const std::string untested =
      "The run was stopped by Ctrl+C before this terminal; nothing was sent to it.";
  for (const bool json : {false, true}) {
    std::vector<std::string> args{"--address", "1-3", "eeprom", file, "--at", "0"};
    if (json) args.push_back("--json");
    // The terminals and their request list are shared by both passes of the loop. Without
    // clearing, the wait for two requests in the second pass would be over at once and the signal
    // would come too early.
    OnLine([](sim::SimulatedLine& line) { line.ClearRequests(); });
    bool sent = false;
    const CliRun run = Cli(args, [this, &sent](pid_t pid, const CliRun& so_far) {
      if (sent || so_far.err.find("eeprom: 50%") == std::string::npos) return;
      // Once the terminal has heard the last block, the step is past its
      // last point to stop at: the signal comes during that block's wait.
      for (int waited_ms = 0; Requests().size() < 2 && waited_ms < 2000; ++waited_ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      kill(pid, SIGINT);
      sent = true;
    });
    ASSERT_TRUE(sent) << run.err;
    EXPECT_EQ(run.exit_code, 2) << run.err;
    if (json) {
      const std::vector<nlohmann::json> objects = JsonLines(run.out);
      ASSERT_EQ(objects.size(), 3u) << run.out;
      EXPECT_EQ(objects[0]["result"], "stopped");
      EXPECT_EQ(objects[0]["ok"], false);
      EXPECT_EQ(objects[0]["message"].get<std::string>().rfind(ended, 0), 0u) << run.out;
      EXPECT_EQ(objects[1], Result(2, "eeprom", false, "not tested", untested));
      EXPECT_EQ(objects[2], Result(3, "eeprom", false, "not tested", untested));
      const std::vector<std::string> err = Lines(run.err);
      // The header and three rows are the least there can be. Progress and messages may come
      // before them, so the rows are counted from the end.
      ASSERT_GE(err.size(), 4u) << run.err;
      EXPECT_EQ(err[err.size() - 3].substr(0, 21), "1        stopped     ");
      // A terminal never reached has no time to show; a dash stands in its place.
      EXPECT_EQ(err[err.size() - 2], "2        not tested  -");
      EXPECT_EQ(err[err.size() - 1], "3        not tested  -");
    } else {
      const std::vector<std::string> out = Lines(run.out);
      ASSERT_EQ(out.size(), 7u) << run.out;
      EXPECT_EQ(out[0].rfind("1 eeprom: stopped: " + ended, 0), 0u) << out[0];
      EXPECT_EQ(out[1], "2 eeprom: not tested: " + untested);
      EXPECT_EQ(out[2], "3 eeprom: not tested: " + untested);
      EXPECT_EQ(out[3], "address  result      time");
      EXPECT_EQ(out[4].substr(0, 21), "1        stopped     ");
      EXPECT_EQ(out[5], "2        not tested  -");
      EXPECT_EQ(out[6], "3        not tested  -");
    }
    // Both blocks went to terminal 1; nothing to the others.
    std::vector<uint8_t> addresses;
    for (const sim::Request& request : Requests()) addresses.push_back(request.address);
    // One entry for each block, so this proves both that the step for terminal 1 was completed and
    // that terminals 2 and 3 were left alone.
    EXPECT_EQ(addresses, (std::vector<uint8_t>{1, 1})) << json;
  }
}

// The summary's result column is as wide as its longest word in the language
// shown: Turkish "test edilmedi" is longer than the English words.
TEST_F(CliRuns, TheSummaryKeepsItsColumnsInTurkish) {
  const std::string file = MakeFile("data.prn", Bytes(128, 0x5A));
  const char* const before = std::getenv("LC_ALL");
  // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::string kept = before != nullptr ? before : "";
  setenv("LC_ALL", "tr_TR.UTF-8", 1);
  bool sent = false;
  const CliRun run = Cli({"--address", "1-2", "eeprom", file, "--at", "0"},
                         [&sent](pid_t pid, const CliRun& so_far) {
                           // Turkish puts the percent sign before the number, so the text to wait
                           // for differs from the English one. No wait for the second block is
                           // needed here: whether the step stops or ends first, its row says
                           // stopped.
                           if (!sent && so_far.err.find("eeprom: %50") != std::string::npos) {
                             kill(pid, SIGINT);
                             sent = true;
                           }
                         });
  // The language is restored before the first fatal check. An ASSERT that returned earlier would
  // leave Turkish set for the tests that follow in this process.
  if (before != nullptr) {
    setenv("LC_ALL", kept.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  ASSERT_TRUE(sent) << run.err;
  const std::vector<std::string> out = Lines(run.out);
  ASSERT_EQ(out.size(), 5u) << run.out;
  // The longest word has 13 characters and two blanks follow it, so the column is 15 wide, against
  // 12 in English. The padding counts characters and not bytes: "sonuç" gets 10 blanks although
  // its last letter takes two bytes.
  EXPECT_EQ(out[2], "adres    sonuç          süre");
  EXPECT_EQ(out[3].substr(0, 24), "1        durduruldu     ") << out[3];
  EXPECT_EQ(out[4], "2        test edilmedi  -");
}

TEST_F(CliRuns, CtrlCAbandonsTheKeypadTestWhileItWaitsForAKey) {
  bool sent = false;
  // No key is pressed in the simulated terminal, so the test stays at its first prompt and only
  // the signal can end it.
  const CliRun run = Cli({"--json", "keypad-test"}, [&sent](pid_t pid, const CliRun& so_far) {
    if (!sent && so_far.err.find("key 1/25") != std::string::npos) {
      kill(pid, SIGINT);
      sent = true;
    }
  });
  ASSERT_TRUE(sent);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(JsonLines(run.out),
            std::vector{Result(1, "keypad-test", false, "stopped", "Stopped by Ctrl+C.")});
}

TEST_F(CliRuns, CtrlCEndsAWatchWithoutCountAndNamesTheRestOfTheRange) {
  bool sent = false;
  const CliRun run =
      Cli({"--json", "--address", "1-3", "watch"}, [&sent](pid_t pid, const CliRun& so_far) {
        // The comma after the number keeps the search from matching a cycle such as 20.
        if (!sent && so_far.out.find("\"cycle\":2,") != std::string::npos) {
          kill(pid, SIGINT);
          sent = true;
        }
      });
  ASSERT_TRUE(sent);
  // Every cycle was answered: a watch ended by Ctrl+C passes; the terminals
  // never watched make the run a stopped one.
  EXPECT_EQ(run.exit_code, 2) << run.err;
  const std::vector<nlohmann::json> objects = JsonLines(run.out);
  // At least the two cycles seen before the signal and one object for each terminal not reached.
  // The passed watch adds no result object of its own, so all but the last two objects are cycles.
  ASSERT_GE(objects.size(), 4u);
  const size_t cycles = objects.size() - 2;
  for (size_t i = 0; i < cycles; ++i) {
    EXPECT_EQ(objects[i]["address"], 1);
    EXPECT_EQ(objects[i]["cycle"], i + 1);
  }
  const char* untested =
      "The run was stopped by Ctrl+C before this terminal; nothing was sent to it.";
  EXPECT_EQ(objects[cycles], Result(2, "watch", false, "not tested", untested));
  EXPECT_EQ(objects[cycles + 1], Result(3, "watch", false, "not tested", untested));
  const std::vector<std::string> err = Lines(run.err);
  // Only the summary, a header and three rows. It shows terminal 1 as passed while the exit code
  // is 2, so the code comes from the run as a whole.
  ASSERT_EQ(err.size(), 4u) << run.err;
  EXPECT_EQ(err[1].substr(0, 21), "1        passed      ");
  EXPECT_EQ(err[2], "2        not tested  -");
  for (const sim::Request& request : Requests()) EXPECT_EQ(request.address, 1);
}

// A watch cut short before its count is stopped, and says so after its cycles.
TEST_F(CliRuns, CtrlCDuringAWatchWithACountStopsIt) {
  bool sent = false;
  const CliRun run = Cli({"watch", "--count", "50"}, [&sent](pid_t pid, const CliRun& so_far) {
    // The blank after the number keeps the search from matching cycle 20 and later ones.
    if (!sent && so_far.out.find("1 #2 ") != std::string::npos) {
      kill(pid, SIGINT);
      sent = true;
    }
  });
  ASSERT_TRUE(sent);
  EXPECT_EQ(run.exit_code, 2) << run.err;
  const std::vector<std::string> out = Lines(run.out);
  // Two cycles or more and the closing line. The upper bound shows that the watch did not run on
  // to its 50 cycles.
  ASSERT_GE(out.size(), 3u);
  EXPECT_LT(out.size(), 50u);
  EXPECT_EQ(WithoutTime(out.back()), "1 watch: stopped: Stopped by Ctrl+C.");
}

}  // namespace
}  // namespace volmar::testing
