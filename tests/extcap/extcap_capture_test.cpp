// Wireshark's own tools on the extcap program taken from the built package
// (extracted into a scratch folder and found through the personal extcap
// folder of a scratch configuration): `tshark -D` lists a running
// volmar50-cli's line, `tshark -i` captures it while the CLI watches a
// simulated terminal over a pseudo-terminal, and the console goes on when
// the capture ends abruptly or fails when the console ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/cli_fixture.h"
#include "tests/support/tshark.h"

namespace volmar::testing {
namespace {

namespace fs = std::filesystem;

// The package built once for the whole program, and extracted.
class Package {
 public:
  Package() {
    int code = -1;
    RunCommand("cpack -G DEB --config '" VOLMAR_BUILD_DIR "/CPackConfig.cmake' -B '" +
                   folder_.Path("deb") + "' >'" + folder_.Path("cpack.log") + "' 2>&1",
               &code);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_.Path("deb"), error)) {
      if (entry.path().extension() == ".deb") {
        RunCommand("dpkg-deb -x '" + entry.path().string() + "' '" + folder_.Path("root") + "'",
                   &code);
      }
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path("root"), error)) {
      if (entry.path().filename() == "volmar50-extcap") extcap_ = entry.path().string();
    }
    if (extcap_.empty()) log_ = ReadWholeFile(folder_.Path("cpack.log"));
  }
  // What cpack said when it made no package.
  const std::string& log() const { return log_; }
  const std::string& extcap() const { return extcap_; }

 private:
  ScratchFolder folder_;
  std::string extcap_;
  std::string log_;
};

const Package& ThePackage() {
  static const Package package;
  return package;
}

class ExtcapCapture : public CliFixture {
 protected:
  void SetUp() override {
    CliFixture::SetUp();
    ASSERT_FALSE(ThePackage().extcap().empty())
        << "no volmar50-extcap in the package: " << ThePackage().log();
    // Wireshark's personal extcap folder in the scratch configuration.
    const std::string extcaps = ScratchPath("config/wireshark/extcap");
    fs::create_directories(extcaps);
    fs::copy_file(ThePackage().extcap(), extcaps + "/volmar50-extcap");
    runtime_ = ScratchPath("runtime");
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
    setenv("HOME", ScratchPath("").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }

  void TearDown() override {
    if (cli_pid_ > 0) ::kill(cli_pid_, SIGINT);
    if (cli_.joinable()) cli_.join();
  }

  // volmar50-cli watching the terminal until stopped, and serving its line.
  void StartWatch(std::vector<std::string> args = {"watch"}) {
    cli_ = std::thread(
        [this, args] { run_ = Cli(args, [this](pid_t pid, const CliRun&) { cli_pid_ = pid; }); });
    for (int i = 0; i < 500 && !fs::exists(Socket()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(Socket()));
    // Its line is set up and served a moment after the socket is made.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::string Socket() const {
    return runtime_ + "/volmar50/cli-" + std::to_string(cli_pid_.load()) + ".sock";
  }
  std::string Interface() const {
    return "volmar50-cli-" + std::to_string(cli_pid_.load()) + "-line";
  }

  // Polls the terminal heard so far.
  size_t PollsHeard() {
    size_t polls = 0;
    for (const Bytes& payload : Payloads()) polls += !payload.empty() && payload[0] == 70;
    return polls;
  }

  std::string runtime_;
  std::atomic<pid_t> cli_pid_{0};
  std::thread cli_;
  CliRun run_;
};

TEST_F(ExtcapCapture, TsharkListsTheConsolesLineWithItsDevice) {
  StartWatch();
  int code = -1;
  const std::string list = RunCommand("tshark -D 2>/dev/null", &code);
  EXPECT_NE(list.find(". " + Interface() + " (volmar50-cli, process " +
                      std::to_string(cli_pid_.load()) + ": " + server->MainPath() + ")"),
            std::string::npos)
      << list;
}

TEST_F(ExtcapCapture, AFreePortsOptionsAreItsBaudRateAndAddressAndAConsolesNone) {
  // Asked of the program as Wireshark asks it; nothing is opened to answer.
  int code = -1;
  const std::string extcap = "'" + ThePackage().extcap() + "' --extcap-interface ";
  EXPECT_EQ(RunCommand(extcap + "volmar50-port-ttyS0 --extcap-config", &code),
            "arg {number=0}{call=--baud}{display=Baud rate}{tooltip=The line's baud "
            "rate}{type=selector}\n"
            "value {arg=0}{value=9600}{display=9600}{default=false}\n"
            "value {arg=0}{value=19200}{display=19200}{default=false}\n"
            "value {arg=0}{value=38400}{display=38400}{default=false}\n"
            "value {arg=0}{value=57600}{display=57600}{default=true}\n"
            "value {arg=0}{value=115200}{display=115200}{default=false}\n"
            "arg {number=1}{call=--address}{display=Address}{tooltip=The address of the terminal "
            "to watch}{type=integer}{range=1,255}{default=1}\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(RunCommand(extcap + "volmar50-window-12-line --extcap-config", &code), "");
  EXPECT_EQ(RunCommand(extcap + "volmar50-window-12-line --extcap-dlts", &code),
            "dlt {number=152}{name=USER5}{display=VOLMAR50 line}\n");
  EXPECT_EQ(RunCommand(extcap + "eth0 --extcap-dlts 2>&1", &code),
            "volmar50-extcap: eth0 is no interface of this program\n");
  EXPECT_EQ(code, 1);
}

TEST_F(ExtcapCapture, TenSecondsAt9600HoldEveryPollAndReplyDissected) {
  StartWatch({"--baud", "9600", "watch"});
  const std::string capture = ScratchPath("line.pcapng");
  int code = -1;
  const std::string said =
      RunCommand("tshark -i " + Interface() + " -a duration:10 -w '" + capture + "' 2>&1", &code);
  ASSERT_EQ(code, 0) << said;
  const TsharkRead read =
      Tshark(capture, {"volmar.kind", "volmar.command", "volmar.exchange.command", "volmar.verdict",
                       "frame.drop_count", "volmar.malformed"});
  ASSERT_EQ(read.exit_code, 0) << read.errors;
  size_t polls = 0;
  for (size_t i = 0; i < read.packets.size(); ++i) {
    const PacketFields& packet = read.packets[i];
    EXPECT_TRUE(packet.at("frame.drop_count").empty()) << i;
    EXPECT_TRUE(packet.at("volmar.malformed").empty()) << i;
    if (packet.at("volmar.kind") != std::vector<std::string>{"0"}) continue;
    // Each request is followed by its reply, accepted; the capture may
    // have ended between the last request and its reply.
    if (i + 1 == read.packets.size()) break;
    EXPECT_EQ(read.packets[i + 1].at("volmar.kind"), std::vector<std::string>{"1"}) << i;
    EXPECT_EQ(read.packets[i + 1].at("volmar.verdict"), std::vector<std::string>{"0"}) << i;
    polls += packet.at("volmar.command") == std::vector<std::string>{"70"};
  }
  EXPECT_GE(polls, 24u);
}

// The extcap program capturing `interface` (the one the test's tshark
// started), or 0.
pid_t CapturingExtcap(const std::string& interface) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command = ReadWholeFile(entry.path().string() + "/cmdline");
    std::replace(command.begin(), command.end(), '\0', ' ');
    if (command.find("volmar50-extcap") != std::string::npos &&
        command.find("--capture") != std::string::npos &&
        command.find(interface) != std::string::npos)
      return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

TEST_F(ExtcapCapture, TheConsoleGoesOnWhenTheCaptureIsKilled) {
  StartWatch();
  for (const bool kill_tshark : {false, true}) {
    FILE* tshark = ::popen(("exec tshark -i " + Interface() + " -a duration:30 -w '" +
                            ScratchPath("killed.pcapng") + "' 2>/dev/null")
                               .c_str(),
                           "r");
    ASSERT_NE(tshark, nullptr);
    pid_t extcap = 0;
    // This test's own: its interface names its CLI's process.
    for (int i = 0; i < 100 && (extcap = CapturingExtcap(Interface())) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(extcap, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (kill_tshark) {
      // tshark's own pid: the extcap program's parent.
      const std::string stat = ReadWholeFile("/proc/" + std::to_string(extcap) + "/stat");
      const pid_t parent = static_cast<pid_t>(std::stol(stat.substr(stat.rfind(')') + 4)));
      ::kill(parent, SIGKILL);
    } else {
      ::kill(extcap, SIGKILL);
    }
    ::pclose(tshark);
    const size_t before = PollsHeard();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_GE(PollsHeard(), before + 4) << (kill_tshark ? "tshark" : "extcap") << " killed";
  }
  ::kill(cli_pid_, SIGINT);
  cli_.join();
  // Every cycle was answered: none told of a failed exchange.
  EXPECT_EQ(run_.err, "") << run_.err;
  EXPECT_GT(Lines(run_.out).size(), 10u);
}

TEST_F(ExtcapCapture, AConsoleThatExitsEndsTheCaptureWithAMessage) {
  StartWatch();
  std::thread stop([this] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ::kill(cli_pid_, SIGINT);
  });
  int code = -1;
  const auto start = std::chrono::steady_clock::now();
  const std::string said = RunCommand(
      "tshark -i " + Interface() + " -a duration:30 -w '" + ScratchPath("ended.pcapng") + "' 2>&1",
      &code);
  stop.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_NE(said.find("volmar50-extcap: the console ended the capture: it exited or let the "
                      "capture go"),
            std::string::npos)
      << said;
}

}  // namespace
}  // namespace volmar::testing
