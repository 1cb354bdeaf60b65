// Whatever comes over the line, an exchange ends, stays inside its areas and
// leaves the counters consistent. Run under the sanitizers in CI.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "link/link.h"
#include "tests/support/recording_listener.h"
#include "tests/support/reply_frames.h"
#include "tests/support/scripted_port.h"

namespace volmar::testing {
namespace {

Bytes RandomBytes(std::mt19937& random, size_t max_length) {
  Bytes bytes(random() % (max_length + 1));
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// A plausible reply with records, then a few bytes changed, cut or added.
Bytes MutatedReply(std::mt19937& random) {
  static const uint8_t kTags[] = {1, 5, 9, 10, 11, 12, 13, 14, 16, 32, 35, 0, 200};
  Bytes records;
  while (records.size() < 100) {
    records.push_back(kTags[random() % std::size(kTags)]);
    const Bytes tail = RandomBytes(random, 12);
    records.insert(records.end(), tail.begin(), tail.end());
  }
  records.resize(random() % 110);
  Bytes reply =
      testing::ReplyFrame({.status = static_cast<uint8_t>(random() % 16),
                           .motor = random() % 2 ? std::optional<uint8_t>(0xAA) : std::nullopt,
                           .records = records});
  for (int i = static_cast<int>(random() % 4); i > 0 && !reply.empty(); --i) {
    switch (random() % 3) {
      case 0:
        reply[random() % reply.size()] = static_cast<uint8_t>(random());
        break;
      case 1:
        reply.resize(random() % reply.size());
        break;
      default:
        reply.push_back(0xAA);
        break;
    }
  }
  return reply;
}

TEST(BadInput, RandomAndMutatedRepliesThroughTransact) {
  VirtualClock clock;
  testing::ScriptedPorts ports{clock};
  testing::RecordingListener listener;
  auto link = std::make_unique<Link>(clock, ports, &listener);
  ASSERT_TRUE(link->SetupMainPort(ComPort::Com1, 115200).ok());
  link->ReplyWait = 50;
  std::mt19937 random(20261215);

  int exchanges = 0;
  for (int round = 0; round < 3000; ++round) {
    const Bytes reply = round % 2 ? MutatedReply(random) : RandomBytes(random, 300);
    ports.last->responder = [&reply](const Bytes&, testing::ScriptedPort& p) {
      p.Arrive(reply, 500);
    };
    // Leave random history in the request buffer for texts that run on.
    for (int i = 0; i < 64; ++i)
      link->RequestBuffer[random() % kRequestBufferSize] = static_cast<uint8_t>(random());
    link->RequestBuffer[0] = 70;
    link->Transact(static_cast<uint8_t>(1 + random() % 255), static_cast<uint8_t>(random()));
    ++exchanges;
    const auto& c = link->LinkCounters;
    ASSERT_EQ(c.PS, exchanges);
    ASSERT_GE(c.HPS, 0);
    ASSERT_LE(c.TPS, 3 * c.PS);
    ASSERT_LE(link->StatusCode, 15);
    ASSERT_LE(link->DeviceState.DataText.size(), 48u);
    ASSERT_LE(link->DeviceState.ExtDataText.size(), 48u);
  }
  // Most mutated replies are refused, yet some get through.
  EXPECT_LT(link->LinkCounters.TPS - link->LinkCounters.HPS, exchanges);
  EXPECT_GT(link->LinkCounters.TPS - link->LinkCounters.HPS, 100);
}

}  // namespace
}  // namespace volmar::testing
