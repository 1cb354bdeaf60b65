// The reconnecting port on virtual time: when its device goes, when it looks
// for it again, and what the device finds when it is back.
#include "link/port/reconnecting_port.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/row_name.h"

namespace volmar::testing {
namespace {

// A device that writes what is done to it into a shared log and goes when told.
class FakeDevice final : public Port {
 public:
  // The log is held by reference and shared by the devices of a test, so it shows the order of
  // calls across a lost device and its successor. It has to outlive them.
  FakeDevice(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  PortStatus Configure(uint32_t baud) override {
    log_.push_back(name_ + " configure " + std::to_string(baud));
    return lost;
  }
  size_t Waiting() override { return 0; }
  long Read(uint8_t* /*data*/, size_t /*count*/) override { return lost.ok() ? 0 : -1; }
  PortStatus Write(const uint8_t* /*data*/, size_t count) override {
    // A lost device logs no write, so the log holds only the frames that really went out.
    if (!lost.ok()) return lost;
    log_.push_back(name_ + " write " + std::to_string(count));
    return {};
  }
  PortStatus Lost() const override { return lost; }

  // Set by a test to make the device go; from then on its calls report this status.
  PortStatus lost;

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

// What a try to open the device again finds: the device (None), or why not.
using Outcome = PortError;

// Sets up a reconnecting port over a fake device, with a scripted way back. A test fills
// `outcomes`, moves the clock and uses the port; `log`, `told` and `tries_ms` then show what
// reached a device, what was announced and when a reopen was tried.
class Reconnect : public ::testing::Test {
 protected:
  Reconnect() {
    OpenedPort opened;
    auto device = std::make_unique<FakeDevice>(log, "first");
    // Ownership moves into the port below, so this plain pointer is the test's only handle on the
    // device. It must not be used once the port has replaced the device.
    first = device.get();
    opened.port = std::move(device);
    opened.device = "/dev/ttyUSB0";
    opened.reopen = [this] { return Reopen(); };
    port = std::make_unique<ReconnectingPort>(
        std::move(opened), clock, [this](const ConnectionState& state) { told.push_back(state); });
  }

  OpenedPort Reopen() {
    // The time is noted before the outcome is known, so failed tries are listed as well.
    tries_ms.push_back(clock.NowUs() / 1000);
    // With no outcome left the device is missing, so a test that scripts nothing never gets it
    // back.
    const Outcome outcome = outcomes.empty() ? PortError::Missing : outcomes.front();
    if (!outcomes.empty()) outcomes.pop_front();
    if (outcome != PortError::None) return {nullptr, {outcome, SystemError(outcome)}, {}, {}};
    // The new device comes under another name, so a test can tell whether the port reports the new
    // name or the old one.
    return {std::make_unique<FakeDevice>(log, "again"), {}, "/dev/ttyUSB1", {}};
  }

  // The errno that goes with a failed try. It is not asked for None, which Reopen handles as a
  // success.
  static int SystemError(Outcome outcome) {
    switch (outcome) {
      case PortError::Busy:
        return EBUSY;
      case PortError::PermissionDenied:
        return EACCES;
      default:
        return ENOENT;
    }
  }

  // The link's use of the port: a frame every `every_ms` up to `until_ms`.
  void WriteEvery(uint32_t every_ms, uint64_t until_ms) {
    const uint8_t frame[3] = {1, 2, 3};
    // The clock moves before each write: with 100 and 40000 the writes fall at 100, 200 and so on,
    // the last at 40000 ms.
    while (clock.NowUs() / 1000 < until_ms) {
      clock.SleepMs(every_ms);
      port->Write(frame, sizeof frame);
    }
  }

  VirtualClock clock;
  std::vector<std::string> log;
  std::vector<ConnectionState> told;
  std::deque<Outcome> outcomes;
  std::vector<uint64_t> tries_ms;
  FakeDevice* first = nullptr;
  // Declared last and so destroyed first, while the clock, the log and the lists it reports into
  // still exist.
  std::unique_ptr<ReconnectingPort> port;
};

TEST_F(Reconnect, AGoneDeviceFailsEveryCallUntilItIsBackThenGetsItsSettingsFirst) {
  ASSERT_TRUE(port->Configure(57600).ok());
  const uint8_t frame[3] = {1, 2, 3};
  ASSERT_TRUE(port->Write(frame, sizeof frame).ok());

  first->lost = {PortError::Gone, EIO};
  // The write that meets the loss fails, and its frame is not kept for later: the log at the end
  // shows a single write on the new device, the one made after the return.
  EXPECT_EQ(port->Write(frame, sizeof frame).error, PortError::Gone);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].connection, Connection::Gone);
  EXPECT_EQ(told[0].reason.error, PortError::Gone);
  EXPECT_EQ(told[0].reason.system_error, EIO);
  EXPECT_EQ(told[0].device, "/dev/ttyUSB0");
  // The time until the next try is due. The Waiting and Read calls below come at 0 ms, too early
  // to start one.
  EXPECT_EQ(told[0].retry_ms, 1000u);

  EXPECT_EQ(port->Waiting(), 0u);
  uint8_t byte = 0;
  EXPECT_EQ(port->Read(&byte, 1), -1);
  // Nothing done with the port: nothing looked for.
  clock.SleepMs(5000);
  // The port has no timer of its own. Tries are made from within calls, so five seconds without a
  // call pass without any.
  EXPECT_TRUE(tries_ms.empty());

  outcomes = {PortError::None};
  // The try has been due since 1000 ms, so this one call reopens the device, gives it the
  // remembered 57600 baud and then sends its frame.
  EXPECT_TRUE(port->Write(frame, sizeof frame).ok());
  EXPECT_EQ(tries_ms, (std::vector<uint64_t>{5000}));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1].connection, Connection::Connected);
  EXPECT_EQ(told[1].device, "/dev/ttyUSB1");
  // Each frame went once, on the device that was there when it was written.
  EXPECT_EQ(log, (std::vector<std::string>{"first configure 57600", "first write 3",
                                           "again configure 57600", "again write 3"}));
}

TEST_F(Reconnect, WithoutAWayBackTheDeviceIsNeverLookedFor) {
  // `reopen` is left empty, so the port has no way to get the device back.
  OpenedPort opened;
  auto device = std::make_unique<FakeDevice>(log, "only");
  FakeDevice* only = device.get();
  opened.port = std::move(device);
  ReconnectingPort alone(std::move(opened), clock,
                         [this](const ConnectionState& state) { told.push_back(state); });
  only->lost = {PortError::Gone, 0};
  EXPECT_EQ(alone.Waiting(), 0u);
  clock.SleepMs(10'000);
  EXPECT_EQ(alone.Configure(9600).error, PortError::Gone);
  ASSERT_EQ(told.size(), 1u);
  // 0 means that no further try is planned. The loss is told once, although two calls have met it.
  EXPECT_EQ(told[0].retry_ms, 0u);
  EXPECT_TRUE(tries_ms.empty());
}

// How often the device is looked for, and what is told, as tries find it
// missing, held or there.
struct BackOffCase {
  const char* name;
  std::vector<Outcome> outcomes;  // of the tries in turn; the last one opens
  // Times on the virtual clock, with the loss noticed at 0. The first try is due at 1000 ms in
  // each row.
  std::vector<uint64_t> tries_ms;
  // What is told after the loss: connection, retry in ms, lasting.
  std::vector<std::tuple<Connection, uint32_t, bool>> told;
};

class BackOff : public Reconnect, public ::testing::WithParamInterface<BackOffCase> {};

TEST_P(BackOff, TriesAtTheseTimes) {
  port->Configure(9600);
  first->lost = {PortError::Gone, EIO};
  (void)port->Waiting();  // the loss is noticed at 0 ms
  // Scripted after the loss was noticed, and in place of anything left in the queue.
  outcomes.assign(GetParam().outcomes.begin(), GetParam().outcomes.end());
  // Tries happen only during a call, so their times are rounded up to the next write. Steps of 100
  // ms divide the whole seconds evenly, so the times in the table are met exactly.
  WriteEvery(100, 40'000);

  EXPECT_EQ(tries_ms, GetParam().tries_ms);
  std::vector<std::tuple<Connection, uint32_t, bool>> seen;
  // Starts at 1 because the first entry is the loss itself, which is the same in each row.
  for (size_t i = 1; i < told.size(); ++i)
    seen.emplace_back(told[i].connection, told[i].retry_ms, told[i].lasting);
  EXPECT_EQ(seen, GetParam().told);
  EXPECT_EQ(told.back().connection, Connection::Connected);
}

constexpr auto kMissing = PortError::Missing;
constexpr auto kBusy = PortError::Busy;
constexpr auto kDenied = PortError::PermissionDenied;
constexpr auto kThere = PortError::None;

// While the device is held, the wait doubles from 1 to 2, 4 and 8 seconds and stays at 8. First
// found busy at 1000 ms, it counts as lasting at the try at 16000, 15 seconds later; at 8000 it
// had been only 7. A missing device is tried each second and told only on a change, so repeated
// misses add no entry. A miss between two busy tries resets the wait to 1 second.
INSTANTIATE_TEST_SUITE_P(Tries, BackOff,
                         ::testing::Values(BackOffCase{"MissingOnceASecond",
                                                       {kMissing, kMissing, kMissing, kThere},
                                                       {1000, 2000, 3000, 4000},
                                                       {{Connection::Connected, 0, false}}},
                                           BackOffCase{
                                               "BusyBacksOffAndIsLastingAfter15Seconds",
                                               {kBusy, kBusy, kBusy, kBusy, kBusy, kBusy, kThere},
                                               {1000, 2000, 4000, 8000, 16000, 24000, 32000},
                                               {{Connection::Held, 1000, false},
                                                {Connection::Held, 2000, false},
                                                {Connection::Held, 4000, false},
                                                {Connection::Held, 8000, false},
                                                {Connection::Held, 8000, true},
                                                {Connection::Held, 8000, true},
                                                {Connection::Connected, 0, false}}},
                                           BackOffCase{"RootOnlyForAMomentThenThere",
                                                       {kMissing, kDenied, kThere},
                                                       {1000, 2000, 3000},
                                                       {{Connection::Held, 1000, false},
                                                        {Connection::Connected, 0, false}}},
                                           BackOffCase{"HeldThenMissingAgainStartsOver",
                                                       {kBusy, kBusy, kMissing, kBusy, kThere},
                                                       {1000, 2000, 4000, 5000, 6000},
                                                       {{Connection::Held, 1000, false},
                                                        {Connection::Held, 2000, false},
                                                        {Connection::Gone, 1000, false},
                                                        {Connection::Held, 1000, false},
                                                        {Connection::Connected, 0, false}}}),
                         RowName<BackOffCase>);

// A CH340 without a serial number: gone, it may be brltty's; back in another
// socket, it says where it was and where it is.
TEST(ReconnectWhatItIs, TellsTheLikelyHolderAndTheMove) {
  std::vector<std::string> log;
  VirtualClock clock;
  // What is known about the adapter while it is still there. The port keeps these facts, since a
  // device that has gone can no longer be asked.
  SerialPortFacts ch340;
  ch340.name = "ttyUSB0";
  ch340.path = "/dev/ttyUSB0";
  ch340.driver = "ch341-uart";
  ch340.usb = true;
  ch340.usb_facts = {"1a86", "7523", "", "USB Serial", "", "1-2", 0};
  OpenedPort opened;
  auto device = std::make_unique<FakeDevice>(log, "first");
  FakeDevice* first = device.get();
  opened.port = std::move(device);
  opened.device = ch340.path;
  opened.facts = ch340;
  // The facts are copied into the lambda and the log is taken by reference, so both fakes write to
  // the same list.
  opened.reopen = [&log, ch340] {
    OpenedPort back{std::make_unique<FakeDevice>(log, "again"), {}, "/dev/ttyUSB0", {}};
    back.facts = ch340;
    // Same adapter and same device name, but another socket: only the USB path tells the two
    // places apart.
    back.facts->usb_facts.usb_path = "1-4";
    back.moved_from = "1-2";
    return back;
  };
  std::vector<ConnectionState> told;
  ReconnectingPort port(std::move(opened), clock,
                        [&told](const ConnectionState& state) { told.push_back(state); });

  first->lost = {PortError::Gone, EIO};
  port.Write(reinterpret_cast<const uint8_t*>("x"), 1);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].connection, Connection::Gone);
  EXPECT_EQ(told[0].likely_holder, LikelyHolder::Brltty);

  // Exactly the time after which the first try is due, so the next write makes it.
  clock.SleepMs(ReconnectingPort::kRetryMs);
  port.Write(reinterpret_cast<const uint8_t*>("x"), 1);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1].connection, Connection::Connected);
  // The guess about a holder belongs to the loss and is cleared once the device is back.
  EXPECT_EQ(told[1].likely_holder, LikelyHolder::None);
  EXPECT_EQ(told[1].moved_from, "1-2");
  // The new place comes from the facts of the reopened device, the old one from its moved_from.
  EXPECT_EQ(told[1].moved_to, "1-4");
  // The move is part of the one announcement only. The state kept by the port no longer carries
  // it, so a later reader does not take it for a new move.
  EXPECT_EQ(port.state().moved_from, "");
}

}  // namespace
}  // namespace volmar::testing
