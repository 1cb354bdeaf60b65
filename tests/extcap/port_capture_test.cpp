// A free port's capture, through the discovery's roots in-process: the
// port is a made-up adapter whose node leads to a simulated terminal's
// pseudo-terminal, watched at the baud rate and address chosen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <chrono>
#include <sstream>
#include <thread>

#include "extcap/port_capture.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/fake_serial_tree.h"
#include "tests/support/tshark.h"

namespace volmar::testing {
namespace {

class ExtcapPortCapture : public CliFixture {
 protected:
  ExtcapPortCapture() : CliFixture({3}) {}
  void SetUp() override {
    CliFixture::SetUp();
    tree_.AddUsb("ttyUSB0", {.usb_path = "1-2", .serial = "A10K3Z"});
    tree_.BindTo("ttyUSB0", server->MainPath());
    fifo_ = ScratchPath("fifo");
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
  }

  // Runs the capture as Wireshark would, reading its pipe; what came.
  std::string Capture(const extcap::PortCaptureOptions& options, int* code) {
    std::string bytes;
    std::thread reader([&] {
      const int fd = ::open(fifo_.c_str(), O_RDONLY);
      char chunk[4096];
      for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
      ::close(fd);
    });
    extcap::PortCaptureOptions with_fifo = options;
    with_fifo.fifo = fifo_;
    *code = extcap::CapturePort(*extcap::ParseValue("volmar50-port-ttyUSB0"), with_fifo,
                                tree_.Host(), err_);
    // A capture that never opened the pipe leaves the reader waiting.
    // Our own writer lets the reader through, once it has come to open.
    for (int i = 0; *code != 0 && i < 500; ++i) {
      const int writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) {
        ::close(writer);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    return bytes;
  }

  FakeSerialTree tree_;
  std::string fifo_;
  std::ostringstream err_;
};

TEST_F(ExtcapPortCapture, WatchesTheTerminalAtTheBaudRateAndAddressChosen) {
  int code = -1;
  const std::string bytes = Capture({"9600", "3", "", 3}, &code);
  EXPECT_EQ(code, 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(OnLine([](sim::SimulatedLine& line) { return line.baud(); }), 9600u);
  const std::vector<sim::Request> heard = Requests();
  ASSERT_FALSE(heard.empty());
  for (const sim::Request& request : heard) EXPECT_EQ(request.address, 3) << request.payload.size();
  const std::string path = ScratchPath("port.pcapng");
  std::ofstream(path, std::ios::binary) << bytes;
  const TsharkRead read =
      Tshark(path, {"volmar.kind", "volmar.exchange.address", "volmar.verdict"});
  ASSERT_EQ(read.exit_code, 0) << read.errors;
  // Each request of the cycles and its reply, accepted.
  ASSERT_EQ(read.packets.size(), 2 * heard.size());
  for (size_t i = 0; i < read.packets.size(); ++i) {
    EXPECT_EQ(read.packets[i].at("volmar.exchange.address"), std::vector<std::string>{"3"}) << i;
    if (i % 2 == 1) {
      EXPECT_EQ(read.packets[i].at("volmar.verdict"), std::vector<std::string>{"0"}) << i;
    }
  }
}

TEST_F(ExtcapPortCapture, APortHeldOrAnOptionOutOfRangeIsTold) {
  struct Case {
    extcap::PortCaptureOptions options;
    bool held;
    std::string said;
  };
  for (const Case& c : std::vector<Case>{
           {{"9601", "3", "", 1}, false, "volmar50-extcap: 9601 is no baud rate of the console\n"},
           {{"9600", "0", "", 1}, false, "volmar50-extcap: 0 is no terminal's address\n"},
           {{"9600", "3", "", 1},
            true,
            "volmar50-extcap: volmar50-port-ttyUSB0 is no free serial port now\n"},
       }) {
    if (c.held) tree_.Hold(4321, "ttyUSB0");
    err_.str("");
    int code = -1;
    Capture(c.options, &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err_.str(), c.said);
  }
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace volmar::testing
