// Recognising an adapter that went away among the ports present now.
#include "link/port/device_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/row_name.h"

namespace volmar::testing {
namespace {

// Each row describes an adapter as it was and the adapters present now, as short Plugged values
// that Facts widens into full SerialPortFacts. The one test body turns the old facts into an
// identity, searches a scan built from the new ones, and checks the outcome with the path or paths
// that go with it. A serial number shared by no other candidate settles the match; without one, or
// with a shared one, the socket decides, and two equal candidates elsewhere are refused. An
// on-board port is tested apart, since it is matched by its path alone.
struct Plugged {
  const char* node;
  const char* usb_path;
  const char* serial;
  // Stays 0 unless a row is about an adapter with two ports, whose halves differ in nothing but
  // this number and the node.
  int interface_number = 0;
  // The shared default makes adapters the same model, so a row has to write "0f02" to mean another
  // one.
  const char* product_id = "0f01";
};

// The vendor, maker and product texts are the same for each adapter, so a row can differ only in
// node, socket, serial, interface and product id.
SerialPortFacts Facts(const Plugged& plugged) {
  SerialPortFacts facts;
  facts.name = plugged.node;
  facts.path = std::string("/dev/") + plugged.node;
  facts.usb = true;
  // Filled by position: swapping the serial and the socket would still compile, as both are
  // strings, and would quietly change what the rows test.
  facts.usb_facts = {
      "1d6b",         plugged.product_id, "Example Devices",       "USB serial cable",
      plugged.serial, plugged.usb_path,   plugged.interface_number};
  return facts;
}

struct IdentityCase {
  const char* name;
  Plugged was;
  std::vector<Plugged> now;
  MatchOutcome outcome;
  std::vector<std::string> found;  // Found: the one path; Ambiguous: those that fit
};

// GoogleTest picks this up by argument-dependent lookup, so a failing row shows its name instead
// of a dump of its bytes.
void PrintTo(const IdentityCase& row, std::ostream* out) {
  *out << row.name;
}

class DeviceIdentityMatch : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(DeviceIdentityMatch, FindsTheSameAdapterOrSaysWhyNot) {
  SerialPortScan scan;
  // An on-board port is present in each scan and must never be offered for a USB adapter; in
  // NotBackYet it is the only port there, and the outcome is still Absent.
  scan.ports.push_back({"ttyS0", "/dev/ttyS0", "serial8250", false, {}, {}});
  for (const Plugged& plugged : GetParam().now) scan.ports.push_back(Facts(plugged));

  // The identity comes from the old facts alone. The old node is not enough to match on: in
  // AnotherAdapterTookTtyUsb0 the old ttyUSB0 in socket 1-2 now has serial B2, and the A1 adapter
  // is found as ttyUSB1.
  const DeviceMatch match = FindDevice(IdentityOf(Facts(GetParam().was)), scan);
  EXPECT_EQ(match.outcome, GetParam().outcome);
  if (match.outcome == MatchOutcome::Found) {
    EXPECT_EQ(std::vector<std::string>{match.path}, GetParam().found);
  } else {
    // Ambiguous lists the candidates in scan order. Absent rows have an empty list, so this also
    // checks that nothing is reported as fitting.
    EXPECT_EQ(match.matches, GetParam().found);
  }
}

// The rows pair up around one changed fact. With serial 0001 on two adapters, the one in the old
// socket 1-2 wins; move it to 1-3 and neither is chosen. Without a serial, the old socket wins if
// the model fits, a single fitting adapter elsewhere is accepted, and two are Ambiguous. A
// different product id rules an adapter out even with the same serial and socket.
INSTANTIATE_TEST_SUITE_P(
    Replugged, DeviceIdentityMatch,
    ::testing::Values(IdentityCase{"ReturnsAsTtyUsb1",
                                   {"ttyUSB0", "1-2", "A1"},
                                   {{"ttyUSB1", "1-3", "A1"}},
                                   MatchOutcome::Found,
                                   {"/dev/ttyUSB1"}},
                      IdentityCase{"AnotherAdapterTookTtyUsb0",
                                   {"ttyUSB0", "1-2", "A1"},
                                   {{"ttyUSB0", "1-2", "B2"}, {"ttyUSB1", "1-4", "A1"}},
                                   MatchOutcome::Found,
                                   {"/dev/ttyUSB1"}},
                      IdentityCase{"TwoIdenticalAdaptersWithoutSerialThePathDecides",
                                   {"ttyUSB1", "1-3", ""},
                                   {{"ttyUSB0", "1-3", ""}, {"ttyUSB1", "1-2", ""}},
                                   MatchOutcome::Found,
                                   {"/dev/ttyUSB0"}},
                      IdentityCase{"WithoutSerialMovedToTheOnlySocketThatFits",
                                   {"ttyUSB0", "1-3", ""},
                                   {{"ttyUSB0", "1-2", ""}, {"ttyUSB1", "1-4", "", 0, "0f02"}},
                                   MatchOutcome::Found,
                                   {"/dev/ttyUSB0"}},
                      IdentityCase{"WithoutSerialTwoElsewhereFitAlike",
                                   {"ttyUSB0", "1-3", ""},
                                   {{"ttyUSB0", "1-2", ""}, {"ttyUSB1", "1-4", ""}},
                                   MatchOutcome::Ambiguous,
                                   {"/dev/ttyUSB0", "/dev/ttyUSB1"}},
                      IdentityCase{"WithoutSerialAnotherModelInTheSamePlace",
                                   {"ttyUSB0", "1-3", ""},
                                   {{"ttyUSB0", "1-3", "", 0, "0f02"}},
                                   MatchOutcome::Absent,
                                   {}},
                      IdentityCase{"WithoutSerialElsewhereOnlyAnotherModel",
                                   {"ttyUSB0", "1-3", ""},
                                   {{"ttyUSB0", "1-2", "", 0, "0f02"}},
                                   MatchOutcome::Absent,
                                   {}},
                      IdentityCase{"SharedSerialThePathDecides",
                                   {"ttyUSB0", "1-2", "0001"},
                                   {{"ttyUSB0", "1-4", "0001"}, {"ttyUSB1", "1-2", "0001"}},
                                   MatchOutcome::Found,
                                   {"/dev/ttyUSB1"}},
                      IdentityCase{"SharedSerialElsewhereIsRefused",
                                   {"ttyUSB0", "1-2", "0001"},
                                   {{"ttyUSB0", "1-4", "0001"}, {"ttyUSB1", "1-3", "0001"}},
                                   MatchOutcome::Ambiguous,
                                   {"/dev/ttyUSB0", "/dev/ttyUSB1"}},
                      IdentityCase{"AnotherModelWithTheSameSerialIsNotIt",
                                   {"ttyUSB0", "1-2", "A1"},
                                   {{"ttyUSB0", "1-2", "A1", 0, "0f02"}},
                                   MatchOutcome::Absent,
                                   {}},
                      IdentityCase{"TheSameInterfaceOfATwoPortAdapter",
                                   {"ttyUSB1", "1-2", "D7", 1},
                                   {{"ttyUSB2", "1-5", "D7", 0}, {"ttyUSB3", "1-5", "D7", 1}},
                                   MatchOutcome::Found,
                                   {"/dev/ttyUSB3"}},
                      IdentityCase{
                          "NotBackYet", {"ttyUSB0", "1-2", "A1"}, {}, MatchOutcome::Absent, {}}),
    RowName<IdentityCase>);

// The scan is empty, yet the port is Found: the path is taken from the identity and not looked up
// among the ports present.
TEST(DeviceIdentityMatch, AnOnBoardPortIsItsPath) {
  SerialPortFacts board{"ttyS1", "/dev/ttyS1", "serial8250", false, {}, {}};
  const DeviceMatch match = FindDevice(IdentityOf(board), SerialPortScan{});
  EXPECT_EQ(match.outcome, MatchOutcome::Found);
  EXPECT_EQ(match.path, "/dev/ttyS1");
}

}  // namespace
}  // namespace volmar::testing
