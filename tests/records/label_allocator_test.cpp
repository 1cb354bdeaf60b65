// Unit labels from the line's server: two stations at once never get one
// label twice, a server that is gone or stopped is told within the limits,
// and a connection the server closed is made again.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "records/label_allocator.h"
#include "tests/records/shared_server.h"

namespace volmar::testing {
namespace {

using records::LabelAllocator;
using records::RecordStoreError;
using records::ServerLabelScheme;
using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// What Allocate threw, and how long it took.
struct Refusal {
  std::string what;
  RecordStoreError::Kind kind = RecordStoreError::Kind::Other;
  milliseconds took{};
};

Refusal RefusalOf(LabelAllocator& allocator, const ServerLabelScheme& scheme) {
  const auto start = SteadyClock::now();
  Refusal refusal;
  try {
    ADD_FAILURE() << "allocated " << allocator.Allocate(scheme);
  } catch (const RecordStoreError& error) {
    refusal = {error.what(), error.kind()};
  }
  refusal.took = std::chrono::duration_cast<milliseconds>(SteadyClock::now() - start);
  return refusal;
}

TEST(LabelAllocation, TwoStationsAtOnceGetTenThousandLabelsWithoutADuplicate) {
  ASSERT_TRUE(SharedServer().ok());
  const std::string url = SharedServer().Url("two_stations");
  constexpr size_t kEach = 5000;
  const ServerLabelScheme scheme{"VT200-", 6};
  std::vector<std::string> got[2];
  std::vector<std::thread> stations;
  for (int s = 0; s < 2; ++s) {
    stations.emplace_back([&, s] {
      LabelAllocator allocator(url, "jig" + std::to_string(s + 1));
      try {
        for (size_t i = 0; i < kEach; ++i) got[s].push_back(allocator.Allocate(scheme));
      } catch (const RecordStoreError& error) {
        ADD_FAILURE() << error.what();
      }
    });
  }
  for (std::thread& station : stations) station.join();

  std::set<std::string> all(got[0].begin(), got[0].end());
  all.insert(got[1].begin(), got[1].end());
  ASSERT_EQ(all.size(), 2 * kEach);
  // Every number from 1 on, none skipped while nothing went wrong.
  EXPECT_EQ(*all.begin(), "VT200-000001");
  EXPECT_EQ(*all.rbegin(), "VT200-010000");
  for (int s = 0; s < 2; ++s) {
    EXPECT_TRUE(std::is_sorted(got[s].begin(), got[s].end())) << "station " << s + 1;
  }
  // Both took turns: neither had the counter to itself.
  EXPECT_NE(got[0].back(), "VT200-005000");
  EXPECT_EQ(SharedServer().Query("two_stations",
                                 "SELECT count(*) || ' ' || count(DISTINCT label) || ' ' || "
                                 "sum((station = 'jig1')::int) FROM unit_labels"),
            "10000 10000 5000");
}

// Two stations go on unit after unit while the server is stopped for a
// while: the units that could not get a label are told so, and the labels
// whose answers were lost are skipped; none is given twice.
TEST(LabelAllocation, AServerStoppedWhileTwoStationsAllocateSkipsLabelsButNeverGivesOneTwice) {
  PostgresServer postgres;
  ASSERT_TRUE(postgres.ok());
  const std::string url = postgres.Url("labels");
  const records::ServerLimits limits{milliseconds(300), milliseconds(300)};
  const ServerLabelScheme scheme{"L-", 6};
  std::atomic<bool> done{false};
  std::vector<std::string> got[2];
  size_t refused[2] = {0, 0};
  std::vector<std::thread> stations;
  for (int s = 0; s < 2; ++s) {
    stations.emplace_back([&, s] {
      LabelAllocator allocator(url, "jig" + std::to_string(s + 1), limits);
      while (!done.load()) {
        try {
          got[s].push_back(allocator.Allocate(scheme));
        } catch (const RecordStoreError&) {
          ++refused[s];
        }
      }
    });
  }
  std::this_thread::sleep_for(milliseconds(300));
  postgres.Signal(SIGSTOP);
  std::this_thread::sleep_for(milliseconds(1500));
  postgres.Signal(SIGCONT);
  std::this_thread::sleep_for(milliseconds(500));
  done.store(true);
  for (std::thread& station : stations) station.join();

  std::set<std::string> given(got[0].begin(), got[0].end());
  given.insert(got[1].begin(), got[1].end());
  EXPECT_EQ(given.size(), got[0].size() + got[1].size());
  EXPECT_GT(refused[0] + refused[1], 0u);
  // Every label given is kept on the server, once; those kept but never
  // given are the lost ones: one answer per station at most.
  std::set<std::string> kept;
  std::istringstream rows(
      postgres.Query("labels", "SELECT string_agg(label, ' ' ORDER BY label) FROM unit_labels"));
  size_t rows_kept = 0;
  for (std::string label; rows >> label; ++rows_kept) kept.insert(label);
  EXPECT_EQ(kept.size(), rows_kept);
  EXPECT_TRUE(std::includes(kept.begin(), kept.end(), given.begin(), given.end()));
  EXPECT_LE(kept.size() - given.size(), 2u);
  std::cout << given.size() << " given, " << refused[0] + refused[1] << " refused, "
            << kept.size() - given.size() << " lost\n";
}

TEST(LabelAllocation, LabelsAreThePrefixAndTheNumberAndSkipOneAnotherPrefixTook) {
  ASSERT_TRUE(SharedServer().ok());
  LabelAllocator allocator(SharedServer().Url("formats"), "jig1");
  EXPECT_EQ(allocator.Allocate({"A1", 6}), "A1000001");
  // "A10" with 5 digits makes "A1000001" of its first number too.
  EXPECT_EQ(allocator.Allocate({"A10", 5}), "A1000002");
  EXPECT_EQ(allocator.Allocate({"A1", 6}), "A1000003");
  // A number wider than the digits keeps every digit.
  EXPECT_EQ(allocator.Allocate({"B-", 2}), "B-01");
  SharedServer().Query("formats", "UPDATE label_counters SET last = 98 WHERE prefix = 'B-'");
  EXPECT_EQ(allocator.Allocate({"B-", 2}), "B-99");
  EXPECT_EQ(allocator.Allocate({"B-", 2}), "B-100");
  // Text as the plan gives it: blanks, quotes, letters of any script.
  EXPECT_EQ(allocator.Allocate({"Hat 2 \"ön\" 'ÇĞ' ", 3}), "Hat 2 \"ön\" 'ÇĞ' 001");
  EXPECT_EQ(allocator.Allocate({"", 4}), "0001");
  const std::string long_prefix(200, 'L');
  EXPECT_EQ(allocator.Allocate({long_prefix, 18}), long_prefix + "000000000000000001");
}

TEST(LabelAllocation, AServerThatIsGoneIsToldAtOnceAndAStoppedOneWithinTheLimits) {
  PostgresServer postgres;
  ASSERT_TRUE(postgres.ok());
  const std::string url = postgres.Url("labels");
  const records::ServerLimits limits{milliseconds(400), milliseconds(400)};
  const ServerLabelScheme scheme{"U-", 4};

  // Stopped while connected: the statement's wait, and a second more.
  LabelAllocator connected(url, "jig1", limits);
  EXPECT_EQ(connected.Allocate(scheme), "U-0001");
  postgres.Signal(SIGSTOP);
  const Refusal stopped = RefusalOf(connected, scheme);
  EXPECT_EQ(stopped.kind, RecordStoreError::Kind::Unreachable);
  EXPECT_NE(stopped.what.find("no answer within 1.4 s"), std::string::npos) << stopped.what;
  EXPECT_GE(stopped.took, milliseconds(1400));
  EXPECT_LT(stopped.took, milliseconds(1900));
  // Stopped before the connection: the connection's wait.
  LabelAllocator fresh(url, "jig2", limits);
  const Refusal unconnected = RefusalOf(fresh, scheme);
  EXPECT_EQ(unconnected.kind, RecordStoreError::Kind::Unreachable);
  EXPECT_NE(unconnected.what.find("no answer within 0.4 s"), std::string::npos) << unconnected.what;
  EXPECT_GE(unconnected.took, milliseconds(400));
  EXPECT_LT(unconnected.took, milliseconds(900));
  postgres.Signal(SIGCONT);

  // The statement the stopped server held runs once it goes on, and its
  // label is lost: skipped, never given again.
  const std::string next = connected.Allocate(scheme);
  EXPECT_TRUE(next == "U-0002" || next == "U-0003") << next;
  const auto kept = [&postgres] {
    return postgres.Query("labels",
                          "SELECT string_agg(label, ',' ORDER BY label) FROM unit_labels");
  };
  for (int i = 0; i < 40 && kept() != "U-0001,U-0002,U-0003"; ++i) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  EXPECT_EQ(kept(), "U-0001,U-0002,U-0003");

  // Gone: the kept connection fails at once, and so does a new one.
  ASSERT_TRUE(postgres.Stop());
  const Refusal gone = RefusalOf(connected, scheme);
  EXPECT_EQ(gone.kind, RecordStoreError::Kind::Unreachable);
  EXPECT_LT(gone.took, milliseconds(400));
  ASSERT_TRUE(postgres.Start());
  EXPECT_EQ(connected.Allocate(scheme), "U-0004");
}

TEST(LabelAllocation, AConnectionTheServerClosedIsMadeAgainForTheNextUnit) {
  ASSERT_TRUE(SharedServer().ok());
  LabelAllocator allocator(SharedServer().Url("closed"), "jig1");
  EXPECT_EQ(allocator.Allocate({"C-", 3}), "C-001");
  EXPECT_EQ(SharedServer().Query("closed",
                                 "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                 "WHERE application_name = 'volmar50' AND datname = 'closed'"),
            "1");
  EXPECT_EQ(allocator.Allocate({"C-", 3}), "C-002");
}

TEST(LabelAllocation, AStopEndsTheWaitAtOnce) {
  PostgresServer postgres;
  ASSERT_TRUE(postgres.ok());
  records::CallStop stop;
  LabelAllocator allocator(postgres.Url("labels"), "jig1", records::kLabelLimits, &stop);
  EXPECT_EQ(allocator.Allocate({"S-", 2}), "S-01");
  postgres.Signal(SIGSTOP);
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(200));
    stop.Stop();
  });
  const Refusal stopped = RefusalOf(allocator, {"S-", 2});
  stopper.join();
  postgres.Signal(SIGCONT);
  EXPECT_NE(stopped.what.find("stopped"), std::string::npos) << stopped.what;
  EXPECT_GE(stopped.took, milliseconds(200));
  EXPECT_LT(stopped.took, milliseconds(700));
}

}  // namespace
}  // namespace volmar::testing
