// The order in which the host's serial ports become "com1:" and "com2:",
// over a /sys and /dev tree in a scratch folder.
#include "link/port/serial_discovery.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/fake_serial_tree.h"
#include "tests/support/row_name.h"

namespace volmar::testing {
namespace {

// Builds a small device tree for a table row, scans it, and compares which ports are taken, in
// what order, and which are passed over and why. One parameterised test holds the whole procedure,
// so a new case is a new row and no new test body. A separate test scans a tree of three ports and
// checks the facts reported for them: driver, USB identity and by-id names. The tree is made
// inside the test, so rows share no state.
struct DiscoveryCase {
  const char* name;
  std::function<void(FakeSerialTree&)> build;
  std::vector<std::string> ports;        // node names in order
  std::vector<std::string> passed_over;  // "name: reason key"
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// DiscoveryCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const DiscoveryCase& row, std::ostream* out) {
  *out << row.name;
}

class SerialDiscovery : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(SerialDiscovery, TakesThePortsInTheMappingsOrder) {
  FakeSerialTree tree;
  GetParam().build(tree);
  const SerialPortScan scan = ScanSerialPorts(tree.Host());

  std::vector<std::string> ports;
  for (const SerialPortFacts& port : scan.ports) {
    ports.push_back(port.name);
    EXPECT_EQ(port.path, tree.node(port.name));
  }
  std::vector<std::string> passed_over;
  for (const PassedOverPort& port : scan.passed_over)
    passed_over.push_back(port.facts.name + ": " + PassReasonKey(port.reason));
  // Whole vectors are compared, so an extra port fails as surely as a misplaced one.
  EXPECT_EQ(ports, GetParam().ports);
  EXPECT_EQ(passed_over, GetParam().passed_over);
}

// None of these names stands in the expected lists of the rows that add them: the scan must leave
// them out of the passed-over list too, not just out of the ports.
void VirtualTerminals(FakeSerialTree& tree) {
  for (const char* name : {"console", "ptmx", "tty", "tty0", "tty1"}) tree.AddVirtual(name);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, SerialDiscovery,
    ::testing::Values(DiscoveryCase{"PlaceholdersOnlyAndOneAdapter",
                                    [](FakeSerialTree& tree) {
                                      VirtualTerminals(tree);
                                      for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3"})
                                        tree.AddOnBoard(name, UartAnswer::Placeholder);
                                      tree.AddUsb("ttyUSB0", {.usb_path = "1-2", .serial = "A1"});
                                    },
                                    {"ttyUSB0"},
                                    {"ttyS0: placeholder", "ttyS1: placeholder",
                                     "ttyS2: placeholder", "ttyS3: placeholder"}},
                      DiscoveryCase{"TwoRealOnBoardUartsAndAnAdapter",
                                    [](FakeSerialTree& tree) {
                                      VirtualTerminals(tree);
                                      // Created first yet expected last: real on-board ports go
                                      // ahead of USB adapters, whatever the order of creation.
                                      tree.AddUsb("ttyUSB0", {.usb_path = "3-1"});
                                      // Created before ttyS2 but reported after it. The order goes
                                      // by number, 2 before 10, where comparing the names as text
                                      // would put ttyS10 first.
                                      tree.AddOnBoard("ttyS10", UartAnswer::Placeholder);
                                      tree.AddOnBoard("ttyS1", UartAnswer::Present, "serial8250");
                                      // Same driver as the two ports that are taken, so the
                                      // driver's name does not settle it; the UART's answer does.
                                      tree.AddOnBoard("ttyS2", UartAnswer::Placeholder,
                                                      "serial8250");
                                      tree.AddOnBoard("ttyS0", UartAnswer::Present, "serial8250");
                                    },
                                    {"ttyS0", "ttyS1", "ttyUSB0"},
                                    {"ttyS2: placeholder", "ttyS10: placeholder"}},
                      DiscoveryCase{
                          "AdaptersByUsbPathNotByNodeNumber",
                          [](FakeSerialTree& tree) {
                            // Bus first, then the port chain number by number, then
                            // the interface; a CDC adapter takes its place among them.
                            tree.AddCdc("ttyACM0", {.usb_path = "2-1"});
                            // As text 1-2.10 would sort before 1-2.9. Compared as numbers 10
                            // follows 9, so ttyUSB0 comes after both ports at 1-2.9.
                            tree.AddUsb("ttyUSB0", {.usb_path = "1-2.10"});
                            // Shares its path with ttyUSB2, so the interface decides: 0 goes
                            // before 1, and ttyUSB2 precedes ttyUSB1.
                            tree.AddUsb("ttyUSB1", {.usb_path = "1-2.9", .interface_number = 1});
                            tree.AddUsb("ttyUSB2", {.usb_path = "1-2.9", .interface_number = 0});
                            tree.AddCdc("ttyACM1", {.usb_path = "1-1"});
                            // Its path would place it between 1-2.10 and 2-1, but without a node
                            // there is nothing to open, so it is passed over.
                            tree.AddUsb("ttyUSB3", {.usb_path = "1-3"}, /*with_node=*/false);
                          },
                          {"ttyACM1", "ttyUSB2", "ttyUSB1", "ttyUSB0", "ttyACM0"},
                          {"ttyUSB3: no-node"}},
                      DiscoveryCase{"PseudoTerminalBoundOverTtyS0",
                                    [](FakeSerialTree& tree) {
                                      // Asked for real: a pseudo-terminal knows no UART
                                      // settings, yet is a terminal device; a plain file
                                      // at ttyS1 is none.
                                      tree.AddOnBoardEntry("ttyS0");
                                      tree.BindTerminal("ttyS0");
                                      tree.AddOnBoardEntry("ttyS1");
                                      // The temporary creates an empty regular file and closes it
                                      // at the end of the statement. ttyS2 below gets no file,
                                      // which is what separates no-node from not-a-terminal.
                                      std::ofstream{tree.node("ttyS1")};
                                      tree.AddOnBoardEntry("ttyS2");
                                    },
                                    {"ttyS0"},
                                    {"ttyS1: not-a-terminal", "ttyS2: no-node"}},
                      DiscoveryCase{"UnverifiedWithoutAUartBehindItPassedOver",
                                    [](FakeSerialTree& tree) {
                                      // No readable `type`: both are opened to ask;
                                      // behind ttyS0 the driver has no UART.
                                      for (const char* name : {"ttyS0", "ttyS1"}) {
                                        tree.AddOnBoardEntry(name);
                                        std::ofstream{tree.node(name)};
                                      }
                                      // With no answer set, a plain file comes out as
                                      // not-a-terminal, as ttyS1 does in the row above. The
                                      // answers set here let the scan reach a verdict about the
                                      // UART.
                                      tree.Answer("ttyS0", UartAnswer::Placeholder);
                                      tree.Answer("ttyS1", UartAnswer::Present);
                                    },
                                    {"ttyS1"},
                                    {"ttyS0: placeholder"}},
                      DiscoveryCase{"NothingAtAll", [](FakeSerialTree&) {}, {}, {}},
                      DiscoveryCase{"UnverifiedAfterAdaptersAndOtherKindsPassedOver",
                                    [](FakeSerialTree& tree) {
                                      // No serial core attributes and no USB:
                                      // a gadget's line is no port to take.
                                      tree.AddOnBoardEntry("ttyGS0");
                                      // With this file in place the reason cannot be no-node. The
                                      // same set-up under the name ttyS1 gave not-a-terminal
                                      // earlier, so here the port's kind is what counts.
                                      std::ofstream{tree.node("ttyGS0")};
                                      // No readable `type`: opened to ask, and
                                      // taken after the adapters.
                                      tree.AddOnBoard("ttyS0", UartAnswer::Guarded);
                                      // Comes ahead of ttyS0, the reverse of the row with two real
                                      // UARTs: an on-board port whose type cannot be read loses
                                      // its place before the adapters.
                                      tree.AddUsb("ttyUSB0", {.usb_path = "1-2"});
                                    },
                                    {"ttyUSB0", "ttyS0"},
                                    {"ttyGS0: other-kind"}}),
    RowName<DiscoveryCase>);

TEST(SerialDiscoveryFacts, FromSysfsAndDevSerialById) {
  FakeSerialTree tree;
  tree.AddOnBoard("ttyS0", UartAnswer::Present, "serial8250");
  tree.AddUsb("ttyUSB0", {.usb_path = "1-2.4",
                          .interface_number = 1,
                          .serial = "FT4XQ2",
                          .vendor_id = "a0b1",
                          .product_id = "c2d3",
                          .manufacturer = "Example Devices",
                          .product = "Dual serial cable",
                          .driver = "example_serial"});
  tree.AddCdc("ttyACM0", {.usb_path = "1-3", .product = "CDC line"});
  // The second argument is the node the link stands for. The scan must attach the link to that
  // port and report its bare name, without a folder.
  tree.AddById("usb-Example_Devices_Dual_serial_cable_FT4XQ2-if01-port0", "ttyUSB0");
  tree.AddById("usb-Example_Devices_CDC_line-if00", "ttyACM0");

  const SerialPortScan scan = ScanSerialPorts(tree.Host());
  // Fatal, because the indexes 0 to 2 below would run past the end of a shorter vector.
  ASSERT_EQ(scan.ports.size(), 3u);
  const SerialPortFacts& board = scan.ports[0];
  EXPECT_EQ(board.driver, "serial8250");
  EXPECT_FALSE(board.usb);
  EXPECT_TRUE(board.by_id.empty());

  const SerialPortFacts& adapter = scan.ports[1];
  EXPECT_EQ(adapter.name, "ttyUSB0");
  EXPECT_EQ(adapter.driver, "example_serial");
  ASSERT_TRUE(adapter.usb);
  EXPECT_EQ(adapter.usb_facts.vendor_id, "a0b1");
  EXPECT_EQ(adapter.usb_facts.product_id, "c2d3");
  EXPECT_EQ(adapter.usb_facts.manufacturer, "Example Devices");
  EXPECT_EQ(adapter.usb_facts.product, "Dual serial cable");
  EXPECT_EQ(adapter.usb_facts.serial, "FT4XQ2");
  EXPECT_EQ(adapter.usb_facts.usb_path, "1-2.4");
  EXPECT_EQ(adapter.usb_facts.interface_number, 1);
  EXPECT_EQ(adapter.by_id,
            std::vector<std::string>{"usb-Example_Devices_Dual_serial_cable_FT4XQ2-if01-port0"});

  const SerialPortFacts& cdc = scan.ports[2];
  EXPECT_EQ(cdc.driver, "cdc_acm");
  EXPECT_EQ(cdc.usb_facts.product, "CDC line");
  EXPECT_EQ(cdc.usb_facts.serial, "");
  EXPECT_EQ(cdc.usb_facts.interface_number, 0);
  EXPECT_EQ(cdc.by_id, std::vector<std::string>{"usb-Example_Devices_CDC_line-if00"});
}

}  // namespace
}  // namespace volmar::testing
