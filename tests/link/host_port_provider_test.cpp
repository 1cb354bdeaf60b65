// "com1:" and "com2:" on a host tree in a scratch folder whose nodes are
// pseudo-terminals, and finding an adapter again after it was unplugged.
#include "link/port/host_port_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_serial_tree.h"

namespace volmar::testing {
namespace {

// Turns each port that was passed over into "name: reason", keeping the order, so a comparison
// checks the order of consideration too.
std::vector<std::string> PassedOver(const OpenedPort& opened) {
  std::vector<std::string> names;
  for (const PassedOverPort& port : opened.passed_over)
    names.push_back(port.facts.name + ": " + PassReasonKey(port.reason));
  return names;
}

class HostPorts : public ::testing::Test {
 protected:
  // A laptop: placeholder on-board nodes and one adapter.
  void Laptop() {
    tree.AddOnBoard("ttyS0", UartAnswer::Placeholder);
    tree.AddOnBoard("ttyS1", UartAnswer::Placeholder);
    tree.AddUsb("ttyUSB0", {.usb_path = "1-2", .serial = "A1"});
    tree.BindTerminal("ttyUSB0");
  }
  // Two identical adapters without serial numbers: com1: takes the one in
  // socket 1-2, com2: the one in 1-3.
  void TwoAlikeAdaptersWithoutSerial() {
    tree.AddUsb("ttyUSB0", {.usb_path = "1-2"});
    tree.BindTerminal("ttyUSB0");
    tree.AddUsb("ttyUSB1", {.usb_path = "1-3"});
    tree.BindTerminal("ttyUSB1");
  }

  FakeSerialTree tree;
  VirtualClock clock;
  HostPortProvider ports{clock, tree.Host()};
};

TEST_F(HostPorts, Com1IsTheOnlyAdapterAndCom2IsMissing) {
  Laptop();
  const OpenedPort com1 = ports.Open("com1:");
  // On failure the error text is printed, since the bare false of ok() would not say why the port
  // did not open.
  ASSERT_TRUE(com1.status.ok()) << PortErrorText(com1.status.error);
  EXPECT_NE(com1.port, nullptr);
  EXPECT_EQ(com1.device, tree.node("ttyUSB0"));
  ASSERT_TRUE(com1.facts.has_value());
  EXPECT_EQ(com1.facts->usb_facts.serial, "A1");
  EXPECT_EQ(PassedOver(com1),
            (std::vector<std::string>{"ttyS0: placeholder", "ttyS1: placeholder"}));

  // com1 is still in scope and holds the only adapter, so com2: finds nothing left. The failed
  // result has no port, device or facts, yet still lists why each candidate was refused.
  const OpenedPort com2 = ports.Open("com2:");
  EXPECT_EQ(com2.status.error, PortError::Missing);
  EXPECT_EQ(com2.port, nullptr);
  EXPECT_EQ(com2.device, "");
  EXPECT_FALSE(com2.facts.has_value());
  // The USB adapter is listed before the on-board nodes, although the tree was given them first.
  EXPECT_EQ(PassedOver(com2), (std::vector<std::string>{"ttyUSB0: com1", "ttyS0: placeholder",
                                                        "ttyS1: placeholder"}));
}

// What the COM menu tells before "Kosulla": the device each com port would
// take, found without opening a node, not even one whose UART only opening
// would tell.
TEST_F(HostPorts, DeviceForTellsWhatOpenWouldTakeAndOpensNothing) {
  Laptop();
  tree.AddUsb("ttyUSB1", {.usb_path = "1-3", .serial = "B2"});
  tree.BindTerminal("ttyUSB1");
  tree.AddOnBoard("ttyS4", UartAnswer::Present, "serial8250");
  tree.AddOnBoard("ttyS5", UartAnswer::NotATerminal);
  EXPECT_EQ(ports.DeviceFor("com1:")->path, tree.node("ttyS4"));
  EXPECT_EQ(ports.DeviceFor("com2:")->path, tree.node("ttyUSB0"));
  EXPECT_EQ(ports.DeviceFor("/dev/ttyUSB1"), std::nullopt);
  EXPECT_EQ(tree.probes(), 0);
  EXPECT_EQ(ports.Open("com1:").device, tree.node("ttyS4"));
  EXPECT_EQ(ports.Open("com2:").device, tree.node("ttyUSB0"));
}

TEST_F(HostPorts, ReopenFindsTheAdapterUnderAnotherNumber) {
  Laptop();
  OpenedPort com1 = ports.Open("com1:");
  ASSERT_TRUE(com1.reopen);
  // Closes the port before the node goes; com1 itself stays, because its reopen is what looks for
  // the adapter.
  com1.port.reset();
  tree.Remove("ttyUSB0");

  const OpenedPort gone = com1.reopen();
  EXPECT_EQ(gone.status.error, PortError::Missing);
  // A failed reopen still names the node last used, and it carries a reopen of its own, which is
  // called below once the adapter is back.
  EXPECT_EQ(gone.device, tree.node("ttyUSB0"));

  // Another adapter came first and took ttyUSB0; ours is back as ttyUSB1,
  // in another socket.
  tree.AddUsb("ttyUSB0", {.usb_path = "1-2", .serial = "B2"});
  tree.BindTerminal("ttyUSB0");
  tree.AddUsb("ttyUSB1", {.usb_path = "1-4", .serial = "A1"});
  tree.BindTerminal("ttyUSB1");
  // The newcomer has both the old node and the old socket 1-2, so only serial A1 leads to ttyUSB1.
  const OpenedPort back = gone.reopen();
  ASSERT_TRUE(back.status.ok()) << PortErrorText(back.status.error);
  EXPECT_NE(back.port, nullptr);
  EXPECT_EQ(back.device, tree.node("ttyUSB1"));
  ASSERT_TRUE(back.facts.has_value());
  EXPECT_EQ(back.facts->name, "ttyUSB1");
  EXPECT_TRUE(back.reopen);
}

TEST_F(HostPorts, ReopenRefusesTwoAdaptersThatFitAlike) {
  tree.AddUsb("ttyUSB0", {.usb_path = "1-2", .serial = "0001"});
  tree.BindTerminal("ttyUSB0");
  OpenedPort com1 = ports.Open("com1:");
  ASSERT_TRUE(com1.status.ok());
  com1.port.reset();
  tree.Remove("ttyUSB0");
  // Both adapters carry the old serial and neither is in the old socket 1-2, so nothing singles
  // one out. No terminal is bound to them, as the expected refusal opens neither.
  tree.AddUsb("ttyUSB0", {.usb_path = "1-3", .serial = "0001"});
  tree.AddUsb("ttyUSB1", {.usb_path = "1-4", .serial = "0001"});

  const OpenedPort refused = com1.reopen();
  EXPECT_EQ(refused.status.error, PortError::Ambiguous);
  EXPECT_EQ(refused.port, nullptr);
  EXPECT_EQ(PassedOver(refused),
            (std::vector<std::string>{"ttyUSB0: ambiguous", "ttyUSB1: ambiguous"}));
}

// An on-board port has no serial or socket to go by, so reopening leads to the same node.
TEST_F(HostPorts, AnOnBoardPortOpensAgainAtItsPath) {
  tree.AddOnBoardEntry("ttyS0");
  tree.BindTerminal("ttyS0");
  OpenedPort com1 = ports.Open("com1:");
  ASSERT_TRUE(com1.status.ok());
  EXPECT_EQ(com1.device, tree.node("ttyS0"));
  com1.port.reset();
  tree.BindTerminal("ttyS0");
  const OpenedPort again = com1.reopen();
  EXPECT_TRUE(again.status.ok());
  EXPECT_EQ(again.device, tree.node("ttyS0"));
}

TEST_F(HostPorts, APathOrADevSerialByIdName) {
  Laptop();
  tree.AddById("usb-Example_Devices_USB_serial_cable_A1-if00-port0", "ttyUSB0");
  OpenedPort by_path = ports.Open(tree.node("ttyUSB0"));
  EXPECT_TRUE(by_path.status.ok());
  EXPECT_EQ(by_path.device, tree.node("ttyUSB0"));
  EXPECT_TRUE(by_path.reopen);
  // Must be closed before the next open: the by-id name leads to the same adapter, and a device
  // already held is refused as Busy.
  by_path.port.reset();

  const OpenedPort by_id = ports.Open("usb-Example_Devices_USB_serial_cable_A1-if00-port0");
  EXPECT_TRUE(by_id.status.ok());
  // The result names the link that was asked for, not the ttyUSB0 node behind it.
  EXPECT_EQ(by_id.device,
            tree.dev() + "/serial/by-id/usb-Example_Devices_USB_serial_cable_A1-if00-port0");

  // A bare name that matches no entry is reported as Missing, just like an unplugged adapter.
  const OpenedPort unknown = ports.Open("usb-None");
  EXPECT_EQ(unknown.status.error, PortError::Missing);
}

}  // namespace
}  // namespace volmar::testing

namespace volmar::testing {
namespace {

TEST_F(HostPorts, Com2NeverTakesTheDeviceCom1Holds) {
  // com1: is set up on the only adapter, in socket 1-2; then a second one is
  // plugged into the lower socket 1-1, and comes first in the mapping's order.
  tree.AddUsb("ttyUSB0", {.usb_path = "1-2", .serial = "A1"});
  tree.BindTerminal("ttyUSB0");
  OpenedPort com1 = ports.Open("com1:");
  ASSERT_TRUE(com1.status.ok());
  tree.AddUsb("ttyUSB1", {.usb_path = "1-1", .serial = "B2"});
  tree.BindTerminal("ttyUSB1");

  const OpenedPort com2 = ports.Open("com2:");
  ASSERT_TRUE(com2.status.ok()) << PortErrorText(com2.status.error);
  // The order is now 1-1 (ttyUSB1), then 1-2 (ttyUSB0). Taking the second in that order for com2:
  // would hit the adapter com1: already holds, so the held one is passed over and ttyUSB1 is
  // taken.
  EXPECT_EQ(com2.device, tree.node("ttyUSB1"));
  EXPECT_EQ(PassedOver(com2), std::vector<std::string>{"ttyUSB0: com1"});
}

TEST_F(HostPorts, AMovedAdapterWithoutSerialIsNotTheOneTheOtherPortHolds) {
  TwoAlikeAdaptersWithoutSerial();
  OpenedPort com1 = ports.Open("com1:");
  const OpenedPort com2 = ports.Open("com2:");
  ASSERT_TRUE(com1.status.ok());
  ASSERT_TRUE(com2.status.ok());
  EXPECT_EQ(com2.device, tree.node("ttyUSB1"));

  // com1:'s goes, and comes back in socket 1-4: the only one of its kind
  // that com2: does not hold.
  com1.port.reset();
  tree.Remove("ttyUSB0");
  const OpenedPort gone = com1.reopen();
  EXPECT_EQ(gone.status.error, PortError::Missing);
  tree.AddUsb("ttyUSB0", {.usb_path = "1-4"});
  tree.BindTerminal("ttyUSB0");
  OpenedPort back = gone.reopen();
  ASSERT_TRUE(back.status.ok()) << PortErrorText(back.status.error);
  EXPECT_EQ(back.device, tree.node("ttyUSB0"));
  EXPECT_EQ(back.moved_from, "1-2");
  ASSERT_TRUE(back.facts.has_value());
  EXPECT_EQ(back.facts->usb_facts.usb_path, "1-4");

  // Known at its new place from now on: back there again, it has not moved.
  back.port.reset();
  tree.BindTerminal("ttyUSB0");
  const OpenedPort again = back.reopen();
  ASSERT_TRUE(again.status.ok());
  EXPECT_EQ(again.moved_from, "");
}

TEST_F(HostPorts, WithBothAdaptersWithoutSerialGoneCom1sIsFoundElsewhereAsCom1s) {
  TwoAlikeAdaptersWithoutSerial();
  OpenedPort com1 = ports.Open("com1:");
  OpenedPort com2 = ports.Open("com2:");
  ASSERT_TRUE(com1.status.ok());
  ASSERT_TRUE(com2.status.ok());

  // Both go; com1:'s comes back in socket 1-4, where neither was.
  com1.port.reset();
  com2.port.reset();
  tree.Remove("ttyUSB0");
  tree.Remove("ttyUSB1");
  const OpenedPort com1_gone = com1.reopen();
  const OpenedPort com2_gone = com2.reopen();
  EXPECT_EQ(com1_gone.status.error, PortError::Missing);
  EXPECT_EQ(com2_gone.status.error, PortError::Missing);
  tree.AddUsb("ttyUSB0", {.usb_path = "1-4"});
  tree.BindTerminal("ttyUSB0");

  const OpenedPort back = com1_gone.reopen();
  ASSERT_TRUE(back.status.ok()) << PortErrorText(back.status.error);
  EXPECT_EQ(back.device, tree.node("ttyUSB0"));
  EXPECT_EQ(back.moved_from, "1-2");
  // com2:'s, still away, does not take what com1: holds now.
  EXPECT_EQ(com2_gone.reopen().status.error, PortError::Missing);
}

TEST_F(HostPorts, RescansForAMissingAdapterOpenNoOtherNode) {
  // An on-board node whose UART sysfs does not tell is opened once, at the
  // set-up; the rescans while the adapter is away never open it.
  tree.AddOnBoard("ttyS0", UartAnswer::Guarded);
  tree.AddOnBoard("ttyS1", UartAnswer::Present);
  tree.BindTerminal("ttyS1");
  tree.AddUsb("ttyUSB0", {.usb_path = "1-2", .serial = "A1"});
  tree.BindTerminal("ttyUSB0");
  OpenedPort com1 = ports.Open("com1:");
  ASSERT_TRUE(com1.status.ok());
  EXPECT_EQ(com1.device, tree.node("ttyS1"));
  OpenedPort com2 = ports.Open("com2:");
  ASSERT_TRUE(com2.status.ok());
  EXPECT_EQ(com2.device, tree.node("ttyUSB0"));
  // Taken after both set-ups, as the baseline for the rescans.
  const int at_set_up = tree.probes();
  EXPECT_EQ(at_set_up, 2);

  com2.port.reset();
  tree.Remove("ttyUSB0");
  OpenedPort missing = com2.reopen();
  // Each failed result supplies the next attempt, which makes six reopens with the one above. The
  // probe count must not move through any of them.
  for (int rescan = 0; rescan < 5; ++rescan) missing = missing.reopen();
  EXPECT_EQ(missing.status.error, PortError::Missing);
  EXPECT_EQ(tree.probes(), at_set_up);
}

TEST_F(HostPorts, AnAdapterNamedByItsPathIsFoundAgainByWhatItIs) {
  tree.AddUsb("ttyUSB0", {.usb_path = "1-2", .serial = "A1"});
  tree.BindTerminal("ttyUSB0");
  tree.AddByPath("pci-0000:00:14.0-usb-0:2:1.0-port0", "ttyUSB0");
  OpenedPort named = ports.Open("pci-0000:00:14.0-usb-0:2:1.0-port0");
  ASSERT_TRUE(named.status.ok());
  EXPECT_EQ(named.device, tree.dev() + "/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0");
  OpenedPort by_node = ports.Open(tree.node("ttyUSB0"));
  // The device is held under its by-path name, so asking for it by node is refused: two names for
  // one adapter count as one device.
  EXPECT_EQ(by_node.status.error, PortError::Busy);

  // Unplugged; another adapter takes ttyUSB0, ours comes back as ttyUSB1.
  named.port.reset();
  tree.Remove("ttyUSB0");
  tree.AddUsb("ttyUSB0", {.usb_path = "1-3", .serial = "B2"});
  tree.BindTerminal("ttyUSB0");
  tree.AddUsb("ttyUSB1", {.usb_path = "1-2", .serial = "A1"});
  tree.BindTerminal("ttyUSB1");
  ASSERT_TRUE(by_node.reopen);
  // by_node never had a port, yet its refusal already noted which adapter was meant. So it goes to
  // A1 at ttyUSB1 and not to B2, which now sits at the very path that was asked for.
  const OpenedPort back = by_node.reopen();
  EXPECT_EQ(back.status.error, PortError::None);
  EXPECT_EQ(back.device, tree.node("ttyUSB1"));
}

TEST_F(HostPorts, APseudoTerminalsNumberIsNeverOpenedAgain) {
  int master = -1;
  int slave = -1;
  char path[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, path, nullptr, nullptr), 0);
  const OpenedPort opened = ports.Open(path);
  EXPECT_TRUE(opened.status.ok());
  // The system may give the same number to an unrelated terminal once this one is closed, so the
  // result offers no reopen.
  EXPECT_FALSE(opened.reopen);
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace volmar::testing
