// The extcap program's list: free serial ports by the rules of `ports`, on
// a made-up sysfs tree; nothing on it is opened to look.
#include <gtest/gtest.h>

#include "extcap/interface_list.h"
#include "tests/support/fake_serial_tree.h"

namespace volmar::testing {
namespace {

using extcap::Interface;

std::vector<std::string> Values(const std::vector<Interface>& interfaces) {
  std::vector<std::string> values;
  for (const Interface& interface : interfaces) values.push_back(interface.value);
  return values;
}

TEST(ExtcapFreePorts, OnlyPortsThatAreThereAndThatNoProgramHolds) {
  FakeSerialTree tree;
  tree.AddOnBoard("ttyS0", UartAnswer::Present);
  tree.AddOnBoard("ttyS1", UartAnswer::Placeholder);  // no UART behind it
  tree.AddOnBoard("ttyS2", UartAnswer::Present);      // sysfs would not tell: never opened
  tree.AddOnBoard("ttyS3", UartAnswer::Present);
  tree.AddOnBoard("ttyS4", UartAnswer::Present);
  tree.AddUsb("ttyUSB0", {.usb_path = "1-2", .serial = "A10K3Z"});
  tree.AddUsb("ttyUSB1", {.usb_path = "1-3"});
  tree.Hold(4321, "ttyS3");
  tree.Lock(1, "ttyS4");  // a lock file of a process alive
  tree.Hold(4323, "ttyUSB1");
  // ttyS2's type cannot be read: only opening it would tell.
  std::filesystem::remove(tree.sys() + "/class/tty/ttyS2/type");
  const std::vector<Interface> free = extcap::FreePorts(tree.Host());
  EXPECT_EQ(Values(free),
            (std::vector<std::string>{"volmar50-port-ttyS0", "volmar50-port-ttyUSB0"}));
  EXPECT_EQ(tree.probes(), 0);
  ASSERT_EQ(free.size(), 2u);
  EXPECT_EQ(free[0].device, tree.node("ttyS0"));
  EXPECT_EQ(free[1].display,
            "volmar50 free port " + tree.node("ttyUSB0") +
                " (usbserial_generic 1d6b:0f01 Example Devices USB serial cable serial A10K3Z at "
                "1-2:1.0)");
}

TEST(ExtcapValues, NameAConsolesLineOrAFreePortAndNothingElse) {
  struct Case {
    std::string value;
    bool valid;
    std::string stem_or_device;
  };
  for (const Case& c : std::vector<Case>{
           {"volmar50-window-1234-line", true, "window-1234"},
           {"volmar50-slot3-1234-aux", true, "slot3-1234"},
           {"volmar50-port-ttyUSB0", true, "ttyUSB0"},
           {"volmar50-window-1234-wire", false, ""},
           {"volmar50-../../etc/x-line", false, ""},
           {"volmar50-port-../ttyS0", false, ""},
           {"volmar50--line", false, ""},
           {"eth0", false, ""},
       }) {
    const std::optional<Interface> parsed = extcap::ParseValue(c.value);
    EXPECT_EQ(parsed.has_value(), c.valid) << c.value;
    if (!parsed) continue;
    EXPECT_EQ(parsed->kind == Interface::Kind::Console ? parsed->stem : parsed->device,
              c.stem_or_device);
  }
}

}  // namespace
}  // namespace volmar::testing
