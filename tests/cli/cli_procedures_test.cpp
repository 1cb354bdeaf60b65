// Each subcommand against a simulated terminal behind pseudo-terminals: its
// pass and each way it fails, with the exit code, the JSON object or text
// line, and the requests on the wire, which are the console's own.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/port/posix_port.h"
#include "procedures/keypad_check_steps.h"
#include "tests/support/cli_fixture.h"

namespace volmar::testing {
namespace {

// Each test runs the command line program and compares its exit code, its output and the payloads
// that reached the simulated line. A test first sets faults or presses keys through OnLine, then
// calls Cli, then reads Payloads. The simulated line outlives each run, so within one test the
// faults stay set and the payloads add up from one Cli call to the next. The exit codes follow one
// scheme: 0 for a pass, 1 for a step that failed, 2 for a terminal that did not answer, and 3 for
// a file or port that cannot be used, in which case nothing is sent.
constexpr uint8_t kBlockWrite = 17;
constexpr uint8_t kRs232Data = 85;
constexpr uint8_t kEnterProgramming = 9;
constexpr uint8_t kFirmwareBlock = 3;
constexpr uint8_t kEndProgramming = 6;

using CliProcedures = CliFixture;

TEST_F(CliProcedures, VersionPrintsTheTerminalsVersionWithoutItsPadding) {
  const CliRun run = Cli({"--json", "version"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(JsonLines(run.out),
            std::vector{Result(1, "version", true, "passed", "QTN VOLMAR TERMINAL V3.12 2026")});
  EXPECT_EQ(Payloads(), std::vector<Bytes>{{99}});
}

TEST_F(CliProcedures, VersionOfATerminalThatDoesNotAnswerExitsWith2) {
  OnLine([](sim::SimulatedLine& line) { line.terminal(1).faults().no_answer.Always(); });
  const CliRun run = Cli({"version"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(WithoutTime(run.out), "1 version: no answer: iletişim hatası");
  // Three attempts, as every exchange.
  EXPECT_EQ(Payloads(), (std::vector<Bytes>{{99}, {99}, {99}}));
}

TEST_F(CliProcedures, NvramTestSendsTheConsolesPatternAndPasses) {
  const CliRun run = Cli({"nvram-test"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(WithoutTime(run.out), "1 nvram-test: passed: NVRAM Test Tamam!");
  EXPECT_EQ(run.err, "1: NVRAM Test Tamam!\n");
  // The first pattern a fresh console draws, as the procedure tests pin it.
  EXPECT_EQ(Payloads(), (std::vector<Bytes>{{108, 0, 0, 8, 219, 51, 69, 171, 81, 41}, {108, 1}}));
}

TEST_F(CliProcedures, NvramTestFailuresAndTheirExitCodes) {
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; a case
    // that needs a capture would not compile here.
    void (*fault)(sim::Terminal&);
    int exit_code;
    const char* result;
  } cases[] = {
      // The write is refused: the read-back differs.
      {"refused",
       [](sim::Terminal& t) {
         t.faults().status_overrides = {{108, std::nullopt, 7, {}}};
         // The write and the read-back both carry command 108, so the override is limited to one
         // use: it refuses the write and lets the read-back be answered. The step then fails on
         // the comparison, not on the line.
         t.faults().status_overrides[0].count.Times(1);
       },
       1, "failed"},
      {"silent", [](sim::Terminal& t) { t.faults().no_answer.Always(); }, 2, "no answer"},
  };
  for (const auto& c : cases) {
    OnLine([&c](sim::SimulatedLine& line) {
      // Clears what the previous case set, since the terminal is the same one throughout the loop.
      // Without it the faults of one case would carry over into the next.
      line.terminal(1).faults() = {};
      c.fault(line.terminal(1));
    });
    const CliRun run = Cli({"--json", "nvram-test"});
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(JsonLines(run.out),
              std::vector{Result(1, "nvram-test", false, c.result, "NVRAM Test Hata!")})
        << c.name;
  }
}

TEST_F(CliProcedures, FlashTestPassesAndFailsOnTheTerminalsStatus) {
  CliRun run = Cli({"--json", "flash-test"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(JsonLines(run.out),
            std::vector{Result(1, "flash-test", true, "passed", "FLASH Test Tamam!")});
  const std::vector<Bytes> blocks = Payloads();
  // Fatal on purpose: the loop and the pattern check below index four blocks and would read past
  // the end of a shorter list.
  ASSERT_EQ(blocks.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    // Each request starts with the command and the address, low byte first. The four blocks start
    // at 0, 64, 128 and 192, so the address fits its low byte and the high byte stays 0.
    EXPECT_EQ(Bytes(blocks[k].begin(), blocks[k].begin() + 3),
              (Bytes{kBlockWrite, static_cast<uint8_t>(k * 64), 0}));
  }
  // The pattern starts as the NVRAM test's: one generator, drawn from its start.
  EXPECT_EQ(Bytes(blocks[0].begin() + 3, blocks[0].begin() + 11),
            (Bytes{0, 8, 219, 51, 69, 171, 81, 41}));

  OnLine([](sim::SimulatedLine& line) {
    // The override is tied to address 128, so the blocks at 0 and 64 are accepted and the third
    // one is refused. It holds for every attempt, so sending the block again cannot turn the
    // failure into a pass.
    line.terminal(1).faults().status_overrides = {{kBlockWrite, uint16_t{128}, 2, {}}};
    line.terminal(1).faults().status_overrides[0].count.Always();
  });
  run = Cli({"--json", "flash-test"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(JsonLines(run.out),
            std::vector{Result(1, "flash-test", false, "failed", "FLASH PROGRAMLANAMADI !")});

  // A lost line ends the test without a message box: STATUS tells.
  OnLine([](sim::SimulatedLine& line) { line.terminal(1).faults().no_answer.Always(); });
  run = Cli({"--json", "flash-test"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(JsonLines(run.out),
            std::vector{Result(1, "flash-test", false, "no answer", "iletişim hatası")});
}

TEST_F(CliProcedures, KeypadTestShowsTheAwaitedKeyAndPassesOnTheRightKeys) {
  OnLine([](sim::SimulatedLine& line) {
    // All the keys are pressed before the program starts and wait in the simulated terminal, so
    // the run needs no timing between prompt and key.
    for (const KeypadTestStep& step : KeypadTestSteps) line.terminal(1).PressKey(step.expected_key);
  });
  const CliRun run = Cli({"keypad-test"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(WithoutTime(run.out), "1 keypad-test: passed: VOLMAR TEST İŞLEMİ BİTTİ");
  const std::vector<std::string> err = Lines(run.err);
  // One prompt for each of the 25 keys plus the closing message makes 26 lines, and the checks
  // below index up to the last of them.
  ASSERT_EQ(err.size(), 26u) << run.err;
  EXPECT_EQ(err[0], "1: key 1/25, the display asks: F1 Tusuna Basin (Ctrl+C abandons)");
  EXPECT_EQ(err[24], "1: key 25/25, the display asks: GiRiS Tusuna BasIn (Ctrl+C abandons)");
  EXPECT_EQ(err[25], "1: VOLMAR TEST İŞLEMİ BİTTİ");
  // The display is read back from the simulated terminal itself, which shows that the closing text
  // was really sent; it is padded with blanks to the full 20 characters.
  EXPECT_EQ(OnLine([](sim::SimulatedLine& line) { return line.terminal(1).state().display[0]; }),
            "test islemi bitti   ");
}

TEST_F(CliProcedures, KeypadTestFailsAtAWrongKey) {
  OnLine([](sim::SimulatedLine& line) {
    line.terminal(1).PressKey(KeypadTestSteps[0].expected_key);
    // The same key a second time: the first press satisfies step 1, and the second then answers
    // step 2, which awaits another key.
    line.terminal(1).PressKey(KeypadTestSteps[0].expected_key);
  });
  const CliRun run = Cli({"--json", "keypad-test"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(JsonLines(run.out),
            std::vector{Result(1, "keypad-test", false, "failed", "Tuş Hatası")});
}

TEST_F(CliProcedures, LoopTestPassesThroughTheAuxiliaryPortAndFailsOnAShort) {
  CliRun run = Cli({"--json", "loop-test", "--aux", server->AuxPath()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(JsonLines(run.out),
            std::vector{Result(1, "loop-test", true, "passed", "QTNRS232 Okuma Tamam!")});
  // Both messages of the loop test go to stderr in the order they arise, while stdout carries only
  // the result with the last of them.
  EXPECT_EQ(run.err, "1: QTN RS232 Gönderme Tamam!\n1: QTNRS232 Okuma Tamam!\n");

  // The simulated line is kept from the first run, so the short is the only difference between the
  // run that passes and the one that fails.
  OnLine([](sim::SimulatedLine& line) { line.terminal(1).faults().aux_short = true; });
  run = Cli({"--json", "loop-test", "--aux", server->AuxPath()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(JsonLines(run.out),
            std::vector{Result(1, "loop-test", false, "failed", "QTN RS232 RX-TX Kısa Devre")});
}

TEST_F(CliProcedures, LoopTestWithAnAuxiliaryPortThatCannotBeOpenedExitsWith3) {
  const CliRun run = Cli({"loop-test", "--aux", "/nonexistent/ttyQ8"});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.err,
            "volmar50-cli: /nonexistent/ttyQ8 cannot be opened: missing (No such file or "
            "directory)\n");
  // The main port is fine here, yet no request went out: the auxiliary port has to be opened
  // before the test sends its first one.
  EXPECT_TRUE(Payloads().empty());
}

TEST_F(CliProcedures, APortAnotherProgramHoldsIsBusyAndTheHolderNamed) {
  SystemClock clock;
  // The test process itself is the other program. The port must stay open until Cli returns, and
  // since the command line program runs as a process of its own, the holder it finds is this one,
  // hence getpid() in the expected message.
  const std::unique_ptr<PosixPort> held = PosixPort::Open(server->MainPath(), clock);
  ASSERT_TRUE(held);
  const CliRun run = Cli({"version"});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.err, "volmar50-cli: " + server->MainPath() +
                         " cannot be opened: held by another program: process " +
                         std::to_string(::getpid()) + "\n");
  EXPECT_TRUE(Payloads().empty());
}

TEST_F(CliProcedures, EepromWritesTheFileFromTheGivenAddress) {
  Bytes file(100);
  // The values run from 1 to 100, so no data byte equals the 0xFF used as padding, and a shifted
  // or swapped byte shows up.
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i + 1);
  const CliRun run = Cli({"--json", "eeprom", MakeFile("data.prn", file), "--at", "0x0100"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Silent on success: the STATUS field tells.
  EXPECT_EQ(JsonLines(run.out), std::vector{Result(1, "eeprom", true, "passed", "Tamam")});
  // The start address 0x0100 travels low byte first as 00 01, and the next block, 64 bytes on at
  // 0x0140, as 40 01.
  Bytes first = {kBlockWrite, 0x00, 0x01};
  first.insert(first.end(), file.begin(), file.begin() + 64);
  Bytes second = {kBlockWrite, 0x40, 0x01};
  second.insert(second.end(), file.begin() + 64, file.end());
  // Blocks are sent whole. The second holds the remaining 36 bytes of the file, so 28 bytes of
  // 0xFF fill it up to 3 + 64 = 67.
  second.resize(67, 0xFF);
  EXPECT_EQ(Payloads(), (std::vector<Bytes>{first, second}));
}

TEST_F(CliProcedures, EepromFailuresAndTheirExitCodes) {
  const std::string file = MakeFile("data.msj", Bytes(200, 0x41));
  OnLine([](sim::SimulatedLine& line) {
    // The 200 bytes make blocks at 0, 64, 128 and 192; the override refuses the second, so the
    // failure comes after a block that was accepted.
    line.terminal(1).faults().status_overrides = {{kBlockWrite, uint16_t{64}, 2, {}}};
    line.terminal(1).faults().status_overrides[0].count.Always();
  });
  CliRun run = Cli({"--json", "eeprom", file, "--at", "0"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(JsonLines(run.out),
            std::vector{Result(1, "eeprom", false, "failed", "EEprom PROGRAMLANAMADI !")});

  OnLine([](sim::SimulatedLine& line) { line.terminal(1).faults().no_answer.Always(); });
  run = Cli({"--json", "eeprom", file, "--at", "0"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(JsonLines(run.out),
            std::vector{Result(1, "eeprom", false, "no answer", "iletişim hatası")});
}

TEST_F(CliProcedures, Rs232SendsTheFileInChunksOf64) {
  // 130 bytes give chunks of 64, 64 and 2. The values fall from 200 to 71 without repeating, so a
  // chunk out of order would be noticed.
  Bytes file(130);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(200 - i);
  const CliRun run = Cli({"--json", "rs232", MakeFile("data.prn", file)});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(JsonLines(run.out), std::vector{Result(1, "rs232", true, "passed", "Tamam")});
  std::vector<Bytes> expected;
  for (size_t at = 0; at < file.size(); at += 64) {
    Bytes chunk = {kRs232Data};
    // Unlike an EEPROM block, a chunk has no address and no padding: only the command byte
    // precedes the data, and std::min cuts the last one to the 2 bytes left.
    chunk.insert(chunk.end(), file.begin() + static_cast<long>(at),
                 file.begin() + static_cast<long>(std::min(at + 64, file.size())));
    expected.push_back(chunk);
  }
  EXPECT_EQ(Payloads(), expected);
  // What left the terminal's auxiliary side must be the file again, byte for byte, with the
  // command bytes gone and the chunks joined in order.
  EXPECT_EQ(OnLine([](sim::SimulatedLine& line) { return line.terminal(1).state().aux_sent; }),
            file);
}

TEST_F(CliProcedures, AFileThatCannotBeReadExitsWith3BeforeTheLineIsTouched) {
  const std::string missing = ScratchPath("missing.qtn");
  // The path is the second argument in each case, which the expected message below relies on
  // through args[1]. The last case names the scratch folder itself, so a path that exists but is
  // no file is covered as well.
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"program", missing}, "No such file or directory"},
      {{"eeprom", missing, "--at", "0"}, "No such file or directory"},
      {{"rs232", ScratchPath("")}, "Is a directory"},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.exit_code, 3) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
    EXPECT_EQ(run.err, "volmar50-cli: " + c.args[1] + " cannot be read: " + c.reason + "\n");
  }
  // Checked once after the loop, because payloads add up over the runs: a byte sent by one of the
  // three would still be here.
  EXPECT_TRUE(Payloads().empty());
}

TEST_F(CliProcedures, ProgramFailuresAndTheirExitCodes) {
  const std::string image = MakeFile("fw.qtn", Bytes(65536, 0x5A));
  // The first block is refused as an EEPROM write error, after the 5 s erase.
  OnLine([](sim::SimulatedLine& line) {
    line.terminal(1).faults().status_overrides = {{kFirmwareBlock, uint16_t{0x1800}, 3, {}}};
    line.terminal(1).faults().status_overrides[0].count.Always();
  });
  CliRun run = Cli({"--json", "--baud", "115200", "program", image});
  EXPECT_EQ(run.exit_code, 1);
  // The refused block lies at 0x1800, and 0x1800 / 64 = 96 is the number the message begins with.
  EXPECT_EQ(JsonLines(run.out),
            std::vector{Result(1, "program", false, "failed", "96 EEprom Yazma Hatası !")});

  OnLine([](sim::SimulatedLine& line) { line.terminal(1).faults().no_answer.Always(); });
  run = Cli({"--json", "program", image});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(JsonLines(run.out),
            std::vector{Result(1, "program", false, "no answer", "iletişim hatası")});
  const std::vector<Bytes> sent = Payloads();
  // Counts both runs together: the first was answered and sent the command once, the second got no
  // answer and made three attempts, 1 + 3 = 4.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), Bytes{kEnterProgramming}), 4);
  // Neither run may end programming: the first stopped at a refused block and the second never got
  // in.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), Bytes{kEndProgramming}), 0);
}

}  // namespace
}  // namespace volmar::testing
