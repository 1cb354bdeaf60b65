// A station's slot serves its own line, on its own socket, to Wireshark's
// interface: described with the slot's name, port and device, and captured
// while the slot runs, on the slot's own thread.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "link/tap/tap_client.h"
#include "sim/pty_server.h"
#include "station/slot.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

std::string Utf8(std::string_view bytes) {
  return std::string(bytes);
}

TEST(SlotServing, EachSlotServesItsOwnLine) {
  ScratchFolder scratch;
  ASSERT_EQ(::mkdir(scratch.Path("runtime").c_str(), 0700), 0);
  setenv("XDG_RUNTIME_DIR", scratch.Path("runtime").c_str(), 1);
  std::filesystem::create_directory(scratch.Path("locks"));
  sim::PtyServer first({1});
  sim::PtyServer second({1});
  ASSERT_TRUE(first.ok() && second.ok());
  station::SlotWork work;
  work.baud = 57600;
  station::SlotSetup setup;
  setup.host.lock_directory = scratch.Path("locks");
  setup.terminal_text = Utf8;
  station::SlotObserver observer;
  station::Slot jig1({first.MainPath(), "jig1", 1}, work, setup, observer);
  station::Slot jig2({second.MainPath(), "jig2", 2}, work, setup, observer);
  const std::string folder = scratch.Path("runtime") + "/volmar50/";
  const std::string pid = std::to_string(::getpid());
  for (station::Slot* slot : {&jig1, &jig2}) {
    ASSERT_TRUE(slot->Start(""));
    slot->WaitIdle();
  }
  std::string error;
  const auto described = tap::Describe(folder + "slot2-" + pid + ".sock", &error);
  ASSERT_TRUE(described) << error;
  EXPECT_EQ(described->program, "volmar50 station, slot jig2");
  ASSERT_EQ(described->lines.size(), 1u);
  EXPECT_EQ(described->lines[0].com_port, second.MainPath());
  EXPECT_EQ(described->lines[0].device, second.MainPath());

  // A capture of the first slot holds its own version query, not the other's.
  tap::Connection reader = tap::Ask(folder + "slot1-" + pid + ".sock",
                                    {tap::Request::Kind::Capture, tap::ServedPort::Line});
  ASSERT_GE(reader.fd, 0) << reader.error;
  // The capture is taken on the serving thread; give it that moment.
  ::usleep(100'000);
  ASSERT_TRUE(jig1.Start(""));
  jig1.WaitIdle();
  std::string stream = reader.rest;
  for (int i = 0; i < 50; ++i) {
    pollfd polled{reader.fd, POLLIN, 0};
    if (::poll(&polled, 1, 20) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::recv(reader.fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    stream.append(chunk, static_cast<size_t>(n));
  }
  ::close(reader.fd);
  const auto heard = first.WithLine([](sim::SimulatedLine& line) { return line.Requests(); });
  ASSERT_FALSE(heard.empty());
  // Our header's kind (0, a request) and command (99, the version query).
  size_t queries = 0;
  for (size_t at = stream.find(std::string("\x06\x00\x00\x00", 4)); at != std::string::npos;
       at = stream.find(std::string("\x06\x00\x00\x00", 4), at + 1)) {
    if (at + 36 <= stream.size() && stream[at + 30] == 0 && stream[at + 35] == 99) ++queries;
  }
  EXPECT_EQ(queries, 1u);
  EXPECT_EQ(second.WithLine([](sim::SimulatedLine& line) { return line.Requests().size(); }), 1u);
}

}  // namespace
}  // namespace volmar::testing
