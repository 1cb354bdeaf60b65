// Serial adapters and on-board UARTs as the kernel lays them out in sysfs,
// each in a tree of its own in a scratch folder: the order the com ports
// take them in, what identity the port followed here has, and what the
// search for it finds after a replug in the same socket, in another socket
// and under another node name. No node of any tree is opened.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link/port/device_identity.h"
#include "link/port/serial_discovery.h"
#include "tests/support/fake_serial_tree.h"
#include "tests/support/row_name.h"

namespace volmar::testing {
namespace {

// How the port followed hangs in sysfs.
enum class Level : uint8_t {
  UsbSerial,  // a usb-serial port device below the interface (ttyUSB)
  Interface,  // the tty on the interface itself (ttyACM, vendor drivers)
  OnBoard,    // no USB at all: replugs do not apply
};

// An OnBoard port is built from its name alone, so those rows leave `adapter` empty.
struct Followed {
  std::string name;
  Level level = Level::UsbSerial;
  FakeAdapter adapter;
};

// One host and what is expected of it. The rows fill the members by position, and several
// neighbours share a type (`order` and `passed_over`, then the four strings), so swapping two of
// them still compiles and shows up as failing rows.
struct LayoutCase {
  const char* name;
  std::function<void(FakeSerialTree&)> build;  // every other port of the host
  Followed followed;
  std::vector<std::string> order;
  std::vector<std::string> passed_over;  // "name: reason key"
  std::string identity;
  // What the search finds after each replug: "ttyUSB0", "ttyUSB0 moved",
  // "ambiguous" or "absent".
  std::string same_place;
  // After a move to kOtherPlace under the old name. The rows expect an adapter with a serial
  // number back as the plain name; one without is "moved", or "ambiguous" when a twin is plugged
  // in.
  std::string other_place;
  // After a return to the old socket as kOtherName. The USB rows all expect "ttyUSB9", so a
  // changed node name must not spoil the match.
  std::string other_name;
};

// GoogleTest finds this by argument-dependent lookup and reports a failing row by its name instead
// of a dump of its bytes.
void PrintTo(const LayoutCase& row, std::ostream* out) {
  *out << row.name;
}

// The name and adapter come apart from `followed` so that Replug() can change either while the
// level stays: "ttyUSB9" at Level::Interface still hangs on the interface itself, whatever its
// name suggests.
void Plug(FakeSerialTree& tree, const std::string& name, const Followed& followed,
          const FakeAdapter& adapter) {
  switch (followed.level) {
    case Level::UsbSerial:
      tree.AddUsb(name, adapter);
      break;
    case Level::Interface:
      tree.AddOnInterface(name, adapter);
      break;
    case Level::OnBoard:
      // The name picks the kind of UART: "ttyAMA0" goes on the AMBA bus, "ttyS2" to the 8250
      // driver. rfind from position 0 can match at the start only, so this is a prefix test.
      if (name.rfind("ttyAMA", 0) == 0) {
        tree.AddAmba(name, FakeSerialTree::kPortAmba);
      } else {
        tree.AddOnBoard(name, UartAnswer::Present, "serial8250");
      }
      break;
  }
}

// Flattens an identity into one line that a row can spell out: kFtdi gives "0403:6001 FT4XQ2 at
// 1-2 if 0 port 0". A missing serial number shows as "-", and the rows at Level::Interface expect
// port -1.
std::string IdentityText(const DeviceIdentity& identity) {
  // The folder belongs to the scratch tree, so just the node name is kept. Without a slash rfind
  // gives npos, npos + 1 wraps to 0 and the whole path stays.
  if (!identity.usb) return "path " + identity.path.substr(identity.path.rfind('/') + 1);
  const UsbFacts& usb = identity.usb_facts;
  return usb.vendor_id + ':' + usb.product_id + ' ' + (usb.serial.empty() ? "-" : usb.serial) +
         " at " + usb.usb_path + " if " + std::to_string(usb.interface_number) + " port " +
         std::to_string(usb.port_number);
}

// `tree` must be the one that was searched, as its dev folder is what gets cut off the front of
// the path.
std::string FoundText(const DeviceMatch& match, const FakeSerialTree& tree) {
  switch (match.outcome) {
    case MatchOutcome::Found:
      // The 1 is for the slash: with a dev folder "/tmp/dev" of 8 characters, "/tmp/dev/ttyUSB0"
      // loses 9 and leaves "ttyUSB0".
      return match.path.substr(tree.dev().size() + 1) + (match.moved ? " moved" : "");
    case MatchOutcome::Absent:
      return "absent";
    case MatchOutcome::Ambiguous:
      return "ambiguous";
  }
  // None of the outcomes above gets here; it gives the function a value on the path the compiler
  // still sees after the switch.
  return {};
}

class AdapterLayouts : public ::testing::TestWithParam<LayoutCase> {
 protected:
  // No row may use this socket or the name below for a port of its own, or the replugged port
  // would collide with it.
  static constexpr const char* kOtherPlace = "3-4";
  static constexpr const char* kOtherName = "ttyUSB9";

  void Build(FakeSerialTree& tree) const {
    // The row's other ports go in first and must not include the followed one, which is added
    // next.
    GetParam().build(tree);
    Plug(tree, GetParam().followed.name, GetParam().followed, GetParam().followed.adapter);
  }

  // Reads the identity from a tree that is gone on return, so a later search has just what was
  // remembered from before the unplugging. It looks through `ports` and not `passed_over`: the
  // followed port has to be a usable one.
  DeviceIdentity Identity() const {
    FakeSerialTree tree;
    Build(tree);
    for (const SerialPortFacts& port : ScanSerialPorts(tree.Host()).ports)
      if (port.name == GetParam().followed.name) return IdentityOf(port);
    // Nothing fails here when the port is not listed; the test's comparison with the row's
    // identity text has to show it.
    return {};
  }

  // The followed port is unplugged and comes back as `name` with `adapter`.
  std::string Replug(const std::string& name, const std::string& usb_path) const {
    const Followed& followed = GetParam().followed;
    // The on-board rows expect this "-" for all three replugs, and no tree is built for them.
    if (followed.level == Level::OnBoard) return "-";
    const DeviceIdentity before = Identity();
    FakeSerialTree tree;
    Build(tree);
    // The old port has to go before the new one comes: under a new name, the one left behind would
    // still sit in the old socket and fit the identity too.
    tree.Remove(followed.name);
    // A copy with one field changed: serial number, ids, interface and port number stay, as they
    // do when the same adapter goes into another socket.
    FakeAdapter adapter = followed.adapter;
    adapter.usb_path = usb_path;
    Plug(tree, name, followed, adapter);
    const std::string found =
        FoundText(FindDevice(before, ScanSerialPorts(tree.Host(), ScanScope::AdaptersOnly)), tree);
    // EXPECT and not ASSERT: a fatal check returns without a value, which does not compile in a
    // function that returns a string.
    EXPECT_EQ(tree.probes(), 0);
    return found;
  }
};

// The followed port is plugged last, so the expected order is not simply the order of adding:
// "ttyUSB2" of the four-port chip is added after "ttyUSB3" and listed before it.
TEST_P(AdapterLayouts, OrderIdentityAndReplugs) {
  FakeSerialTree tree;
  Build(tree);
  // Without the AdaptersOnly scope of the replug search, since on-board ports and passed-over ones
  // are compared here as well.
  const SerialPortScan scan = ScanSerialPorts(tree.Host());
  std::vector<std::string> order;
  for (const SerialPortFacts& port : scan.ports) order.push_back(port.name);
  std::vector<std::string> passed_over;
  for (const PassedOverPort& port : scan.passed_over)
    passed_over.push_back(port.facts.name + ": " + PassReasonKey(port.reason));
  EXPECT_EQ(order, GetParam().order);
  EXPECT_EQ(passed_over, GetParam().passed_over);
  // Every fact came from sysfs: no node was opened to look.
  EXPECT_EQ(tree.probes(), 0);

  EXPECT_EQ(IdentityText(Identity()), GetParam().identity);
  const std::string place = GetParam().followed.adapter.usb_path;
  // The three replugs change nothing, the socket alone and the name alone, so the failing line
  // tells which change the search did not cope with. Each works on new trees and owes nothing to
  // the one before.
  EXPECT_EQ(Replug(GetParam().followed.name, place), GetParam().same_place);
  EXPECT_EQ(Replug(GetParam().followed.name, kOtherPlace), GetParam().other_place);
  EXPECT_EQ(Replug(kOtherName, place), GetParam().other_name);
}

// Has the signature of LayoutCase::build, so a row can name it directly. Its four ports are
// expected under `passed_over` and not in `order`.
void Placeholders(FakeSerialTree& tree) {
  for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3"})
    tree.AddOnBoard(name, UartAnswer::Placeholder);
}

const FakeAdapter kFtdi{.usb_path = "1-2",
                        .serial = "FT4XQ2",
                        .vendor_id = "0403",
                        .product_id = "6001",
                        .driver = "ftdi_sio"};
// Without a serial number, a second adapter with the same ids cannot be told from this one once
// the socket has changed. The path reads bus 1, port 1, then ports 2, 3 and 4 down a chain of
// three hubs.
const FakeAdapter kCh340{
    .usb_path = "1-1.2.3.4", .vendor_id = "1a86", .product_id = "7523", .driver = "ch341-uart"};
// Moschip's four-port chip: four ports on interface 0, told apart only by
// their port_number.
FakeAdapter FourPort(int port) {
  // After the move to 3-4, port 2 is still told from its siblings left at 1-3, which have port
  // numbers 0, 1 and 3. Hence "ttyUSB2 moved" and not "ambiguous".
  return {.usb_path = "1-3",
          .port_number = port,
          .vendor_id = "9710",
          .product_id = "7840",
          .driver = "mos7840"};
}
const FakeAdapter kCdc{.usb_path = "2-1",
                       .interface_number = 0,
                       .vendor_id = "2e8a",
                       .product_id = "000a",
                       .driver = "cdc_acm"};
// Hangs on the interface like kCdc but has a serial number, and its row expects the plain name
// after a move where kCdc's expects "moved".
const FakeAdapter kXr{.usb_path = "1-4",
                      .serial = "XR0001",
                      .vendor_id = "04e2",
                      .product_id = "1410",
                      .driver = "xr_usb_serial"};
// In its row both the path 3-1 and the name ttyUSB3 sort behind the modem's 1-6 and ttyUSB0 to
// ttyUSB2, so neither can be what puts it first; the modem's `built_in` has to.
const FakeAdapter kCp210x{.usb_path = "3-1",
                          .serial = "0001",
                          .vendor_id = "10c4",
                          .product_id = "ea60",
                          .driver = "cp210x"};
// Ports of one modem share socket and ids and differ by interface number.
FakeAdapter Modem(int interface) {
  return {.usb_path = "1-6",
          .interface_number = interface,
          .built_in = true,
          .vendor_id = "2c7c",
          .product_id = "0125",
          .driver = "option"};
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, AdapterLayouts,
    ::testing::Values(LayoutCase{"FtdiBelowItsUsbSerialPortLevel",
                                 Placeholders,
                                 Followed{"ttyUSB0", Level::UsbSerial, kFtdi},
                                 {"ttyUSB0"},
                                 {"ttyS0: placeholder", "ttyS1: placeholder", "ttyS2: placeholder",
                                  "ttyS3: placeholder"},
                                 "0403:6001 FT4XQ2 at 1-2 if 0 port 0",
                                 "ttyUSB0",
                                 "ttyUSB0",
                                 "ttyUSB9"},
                      LayoutCase{"FourPortChipOnOneInterface",
                                 [](FakeSerialTree& tree) {
                                   // Port 2 is left out because it is the followed one, which
                                   // Build() adds.
                                   for (int port : {0, 1, 3})
                                     tree.AddUsb("ttyUSB" + std::to_string(port), FourPort(port));
                                 },
                                 Followed{"ttyUSB2", Level::UsbSerial, FourPort(2)},
                                 {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3"},
                                 {},
                                 "9710:7840 - at 1-3 if 0 port 2",
                                 "ttyUSB2",
                                 "ttyUSB2 moved",
                                 "ttyUSB9"},
                      LayoutCase{"CdcAcmWhoseDeviceIsTheInterface",
                                 [](FakeSerialTree&) {},
                                 Followed{"ttyACM0", Level::Interface, kCdc},
                                 {"ttyACM0"},
                                 {},
                                 "2e8a:000a - at 2-1 if 0 port -1",
                                 "ttyACM0",
                                 "ttyACM0 moved",
                                 "ttyUSB9"},
                      LayoutCase{"TwoCheapAdaptersBehindHubsThreeDeep",
                                 [](FakeSerialTree& tree) {
                                   FakeAdapter twin = kCh340;
                                   twin.usb_path = "1-1.2.10";
                                   tree.AddUsb("ttyUSB1", twin);
                                 },
                                 Followed{"ttyUSB0", Level::UsbSerial, kCh340},
                                 {"ttyUSB0", "ttyUSB1"},
                                 {},
                                 "1a86:7523 - at 1-1.2.3.4 if 0 port 0",
                                 "ttyUSB0",
                                 // Its twin fits as well: nothing tells which one it is.
                                 "ambiguous",
                                 "ttyUSB9"},
                      LayoutCase{"OnBoardUartsOnSerialBaseWithType0And4",
                                 [](FakeSerialTree& tree) {
                                   tree.AddOnBoard("ttyS0", UartAnswer::Present, "serial8250");
                                   tree.AddOnBoard("ttyS1", UartAnswer::Placeholder, "serial8250");
                                   tree.AddOnBoard("ttyS3", UartAnswer::Placeholder, "serial8250");
                                   // Gives the on-board ports an adapter to be ordered against:
                                   // the row expects it after ttyS0 and ttyS2, though ttyS2 is
                                   // added later.
                                   tree.AddUsb("ttyUSB0", kFtdi);
                                 },
                                 Followed{"ttyS2", Level::OnBoard, {}},
                                 {"ttyS0", "ttyS2", "ttyUSB0"},
                                 {"ttyS1: placeholder", "ttyS3: placeholder"},
                                 "path ttyS2",
                                 "-",
                                 "-",
                                 "-"},
                      LayoutCase{"Pl011OnAmbaIsAnOnBoardUart",
                                 [](FakeSerialTree& tree) {
                                   tree.AddOnBoard("ttyS0", UartAnswer::Placeholder, "serial8250");
                                   tree.AddUsb("ttyUSB0", kFtdi);
                                 },
                                 Followed{"ttyAMA0", Level::OnBoard, {}},
                                 {"ttyAMA0", "ttyUSB0"},
                                 {"ttyS0: placeholder"},
                                 "path ttyAMA0",
                                 "-",
                                 "-",
                                 "-"},
                      LayoutCase{"VendorDriverNameUnderUsb",
                                 Placeholders,
                                 Followed{"ttyXRUSB0", Level::Interface, kXr},
                                 {"ttyXRUSB0"},
                                 {"ttyS0: placeholder", "ttyS1: placeholder", "ttyS2: placeholder",
                                  "ttyS3: placeholder"},
                                 "04e2:1410 XR0001 at 1-4 if 0 port -1",
                                 "ttyXRUSB0",
                                 "ttyXRUSB0",
                                 "ttyUSB9"},
                      LayoutCase{"BuiltInModemComesAfterTheAdapter",
                                 [](FakeSerialTree& tree) {
                                   tree.AddUsb("ttyUSB0", Modem(0));
                                   tree.AddUsb("ttyUSB1", Modem(2));
                                   tree.AddUsb("ttyUSB2", Modem(3));
                                 },
                                 Followed{"ttyUSB3", Level::UsbSerial, kCp210x},
                                 {"ttyUSB3", "ttyUSB0", "ttyUSB1", "ttyUSB2"},
                                 {},
                                 "10c4:ea60 0001 at 3-1 if 0 port 0",
                                 "ttyUSB3",
                                 "ttyUSB3",
                                 "ttyUSB9"},
                      LayoutCase{"NodeOfAGroupThisProcessLacks",
                                 [](FakeSerialTree& tree) {
                                   tree.AddOnBoard("ttyS0", UartAnswer::Present, "serial8250");
                                   // Root:uucp 0660: sysfs tells the port all the same,
                                   // and nothing opens it to find out.
                                   ::chmod(tree.node("ttyS0").c_str(), 0660);
                                   // A failure is accepted, as the expectations are the same
                                   // whichever group the node ends up with.
                                   if (::chown(tree.node("ttyS0").c_str(), ::getuid(), 10) != 0) {
                                     // Only root gives a node away; a user's own stays theirs.
                                   }
                                 },
                                 Followed{"ttyUSB0", Level::UsbSerial, kFtdi},
                                 {"ttyS0", "ttyUSB0"},
                                 {},
                                 "0403:6001 FT4XQ2 at 1-2 if 0 port 0",
                                 "ttyUSB0",
                                 "ttyUSB0",
                                 "ttyUSB9"},
                      LayoutCase{"SystemConsoleIsNeverACandidate",
                                 [](FakeSerialTree& tree) {
                                   // ttyS0 answers as a present UART below, so being named here is
                                   // the one reason to pass it over. tty0 is not added as a port
                                   // and appears in neither list.
                                   tree.SetConsole("tty0 ttyS0");
                                   tree.AddOnBoard("ttyS0", UartAnswer::Present, "serial8250");
                                 },
                                 Followed{"ttyUSB0", Level::UsbSerial, kFtdi},
                                 {"ttyUSB0"},
                                 {"ttyS0: console"},
                                 "0403:6001 FT4XQ2 at 1-2 if 0 port 0",
                                 "ttyUSB0",
                                 "ttyUSB0",
                                 "ttyUSB9"}),
    RowName<LayoutCase>);

}  // namespace
}  // namespace volmar::testing
