// The window serves its line to Wireshark's interface from "Kosulla" on, and
// its auxiliary port from INIRS232 on; the line monitor's ring keeps
// recording beside it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QAction>
#include <QPushButton>
#include <chrono>
#include <thread>

#include "link/tap/line_tap_server.h"
#include "link/tap/tap_client.h"
#include "tests/support/console_fixture.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

// Starts a tap server in a scratch folder, hands it to the window's form, then talks to it through
// its socket path as an outside client would. The test asks for descriptions and a capture at
// successive stages of opening the ports, and compares one captured exchange with the rows of the
// form's line log. The fixture keeps a plain pointer to the server, because ownership moves to the
// form during set-up.
class LineServingTest : public ConsoleTest {
 protected:
  void SetUp() override {
    std::string error;
    auto server = tap::LineTapServer::Start(clock, scratch_.Path(""), "window-7",
                                            "volmar50 window, process 7", &error);
    ASSERT_TRUE(server) << error;
    // Taken before the move below, which leaves the local pointer null.
    server_ = server.get();
    form.ServeLine(std::move(server));
  }
  // Asks the server afresh at each call. A failed query is recorded as a test failure and gives an
  // empty list, so the caller can still check the size.
  std::vector<tap::ServedLine> Described() {
    std::string error;
    const auto description = tap::Describe(server_->path(), &error);
    EXPECT_TRUE(description) << error;
    return description ? description->lines : std::vector<tap::ServedLine>{};
  }

  ScratchFolder scratch_;
  tap::LineTapServer* server_ = nullptr;
};

// Counts overlapping matches too, since the search resumes one byte on: "aa" occurs twice in
// "aaa".
size_t Count(const std::string& text, const Bytes& bytes) {
  const std::string needle(bytes.begin(), bytes.end());
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

TEST_F(LineServingTest, TheLineIsServedFromKosullaOnAndTheAuxiliaryPortFromInirs232) {
  EXPECT_TRUE(Described().empty());
  EXPECT_EQ(tap::Ask(server_->path(), {tap::Request::Kind::Capture, tap::ServedPort::Line}).error,
            "the line is not open");
  Kosulla();
  std::vector<tap::ServedLine> lines = Described();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].com_port, "com1:");
  EXPECT_EQ(lines[0].device, "");  // the simulated line in memory has none

  tap::Connection reader =
      tap::Ask(server_->path(), {tap::Request::Kind::Capture, tap::ServedPort::Line});
  ASSERT_GE(reader.fd, 0) << reader.error;
  // Waits up to about 3 s (300 x 10 ms) for the capture to register, so that the click's traffic
  // isn't sent before the reader is attached.
  for (int i = 0; i < 300 && server_->capturing() != 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The end is also the index of the next row, so the request is later read from here.
  const uint64_t rows_before = form.line_log().end();
  form.ui.ONAY->click();
  // The request and the reply went to the reader and into the ring alike.
  EXPECT_EQ(form.line_log().end(), rows_before + 2);
  const auto request = form.line_log().Row(rows_before);
  ASSERT_TRUE(request);
  const Bytes frame(request->bytes.begin(), request->bytes.end());
  // Bytes already handed back with the connection belong to the stream too.
  std::string stream = reader.rest;
  // The frame may arrive split across reads, so the whole text is searched again each time, for at
  // most 50 polls of 20 ms.
  for (int i = 0; i < 50 && Count(stream, frame) == 0; ++i) {
    pollfd polled{reader.fd, POLLIN, 0};
    if (::poll(&polled, 1, 20) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::recv(reader.fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    stream.append(chunk, static_cast<size_t>(n));
  }
  EXPECT_EQ(Count(stream, frame), 1u);
  ::close(reader.fd);

  form.ui.INIRS232->trigger();
  lines = Described();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].port, tap::ServedPort::Aux);
  EXPECT_EQ(lines[1].com_port, "com2:");
}

}  // namespace
}  // namespace volmar::testing
