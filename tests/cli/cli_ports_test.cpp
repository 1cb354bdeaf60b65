// `volmar50-cli ports` and `--port com1:` on a host tree in a scratch folder:
// the program's run with the tree handed in for the host's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/run.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/fake_serial_tree.h"

namespace volmar::testing {
namespace {

// What a run left behind, in the same three parts as a run of the real program. The -1 stands
// until RunOn has set the exit code.
struct InProcessRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Takes the same path as a run of the program, but inside the test: parse the words, then hand the
// options to cli::Run together with the tree's host. Calling it directly is what lets the tree
// take the place of the machine's real ports. The arguments come by value because the program's
// name is put in front of them.
InProcessRun RunOn(const FakeSerialTree& tree, std::vector<const char*> args) {
  args.insert(args.begin(), "volmar50-cli");
  InProcessRun run;
  std::ostringstream out;
  std::ostringstream err;
  cli::CliOptions options;
  // A value from the parser is already the exit code, as after a usage error, and cli::Run is then
  // not called.
  if (const auto ended =
          cli::ParseCommandLine(static_cast<int>(args.size()), args.data(), options, out, err)) {
    run.exit_code = static_cast<int>(*ended);
  } else {
    run.exit_code = static_cast<int>(cli::Run(options, out, err, false, tree.Host()));
  }
  // Read only now, so that the text of the parser and of the run are both in it.
  run.out = out.str();
  run.err = err.str();
  return run;
}

// A desk: one real on-board port, placeholders, an adapter another program
// holds by a lock file, a CDC adapter held open, and one more adapter.
class CliPorts : public ::testing::Test {
 protected:
  // The ports are added in another order than they are listed in: ttyACM0 comes after ttyUSB0 here
  // but is com2: in the listing. An expected order that merely followed the calls would be wrong.
  CliPorts() {
    tree.AddOnBoard("ttyS0", UartAnswer::Present, "serial8250");
    tree.AddOnBoard("ttyS1", UartAnswer::Placeholder, "serial8250");
    tree.AddUsb("ttyUSB0", {.usb_path = "1-4", .serial = "A1"});
    tree.AddById("usb-Example_Devices_USB_serial_cable_A1-if00-port0", "ttyUSB0");
    tree.AddCdc("ttyACM0", {.usb_path = "1-2", .product = "CDC line"});
    // Same USB path and serial number as ttyUSB0 but interface 1: two ports of one adapter, told
    // apart by the interface. Only the first gets a by-id name.
    tree.AddUsb("ttyUSB1", {.usb_path = "1-4", .interface_number = 1, .serial = "A1"});
    // The parent is a running process other than the test itself. The expectations ask for its
    // number again, so it needs no member of its own. The 4321 below only has to come back in the
    // listing.
    tree.Lock(::getppid(), "ttyUSB0");
    tree.Hold(4321, "ttyACM0");
  }
  // The node's full path, which depends on the scratch folder, so expected texts are put together
  // with it.
  std::string Node(const std::string& name) const { return tree.node(name); }
  FakeSerialTree tree;
};

// The first two usable ports get the names com1: and com2:; the others get six blanks, the width
// of "com1: ". Being held takes no port out of the order: ttyACM0 is com2: although process 4321
// has it open. The placeholder ttyS1 gets no name and is listed at the end with the reason.
TEST_F(CliPorts, ListsThePortsInTheMappingsOrder) {
  const InProcessRun run = RunOn(tree, {"ports"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "com1: " + Node("ttyS0") + "\n" +
                "      driver: serial8250\n"
                "com2: " +
                Node("ttyACM0") + "\n" +
                "      driver: cdc_acm\n"
                "      USB: 1d6b:0f01 Example Devices CDC line, no serial number, at 1-2 "
                "interface 0\n"
                "      held by process 4321\n"
                "      " +
                Node("ttyUSB0") + "\n" +
                "      driver: usbserial_generic\n"
                "      USB: 1d6b:0f01 Example Devices USB serial cable, serial number A1, at 1-4 "
                "interface 0\n"
                "      by-id: usb-Example_Devices_USB_serial_cable_A1-if00-port0\n"
                "      held by process " +
                std::to_string(::getppid()) + ", by its lock file " + tree.lock_directory() +
                "/LCK..ttyUSB0\n" + "      " + Node("ttyUSB1") + "\n" +
                "      driver: usbserial_generic\n"
                "      USB: 1d6b:0f01 Example Devices USB serial cable, serial number A1, at 1-4 "
                "interface 1\n"
                "Passed over:\n"
                "      " +
                Node("ttyS1") + ": no UART behind the node\n");
}

// The same desk as in the text listing. What the text leaves out or puts in words is explicit
// here: a port without a com name has a null name, an on-board port has null for usb, and a
// missing serial number is an empty string.
TEST_F(CliPorts, ListsThePortsAsJson) {
  const InProcessRun run = RunOn(tree, {"--json", "ports"});
  EXPECT_EQ(run.exit_code, 0);
  const nlohmann::json usb_cable = {{"vendor_id", "1d6b"},
                                    {"product_id", "0f01"},
                                    {"manufacturer", "Example Devices"},
                                    {"product", "USB serial cable"},
                                    {"serial", "A1"},
                                    {"usb_path", "1-4"},
                                    {"interface", 0},
                                    {"port", 0}};
  // A copy, so that the two ports of the adapter differ in the interface number and in nothing
  // else.
  nlohmann::json second_interface = usb_cable;
  second_interface["interface"] = 1;
  // A braced list whose items are all pairs led by a string becomes an object, any other list an
  // array. An empty list of names or holders is therefore written as array(), since empty braces
  // would give null. The order of the keys does not matter in the comparison, but the order of the
  // ports does.
  const nlohmann::json expected = {
      {"ports",
       {{{"name", "com1:"},
         {"path", Node("ttyS0")},
         {"driver", "serial8250"},
         {"usb", nullptr},
         {"by_id", nlohmann::json::array()},
         {"by_id_shared", false},
         {"lock_file", nullptr},
         {"held_by", nlohmann::json::array()}},
        {{"name", "com2:"},
         {"path", Node("ttyACM0")},
         {"driver", "cdc_acm"},
         {"usb",
          {{"vendor_id", "1d6b"},
           {"product_id", "0f01"},
           {"manufacturer", "Example Devices"},
           {"product", "CDC line"},
           {"serial", ""},
           {"usb_path", "1-2"},
           {"interface", 0},
           {"port", nullptr}}},
         {"by_id", nlohmann::json::array()},
         {"by_id_shared", false},
         {"lock_file", nullptr},
         {"held_by", {4321}}},
        {{"name", nullptr},
         {"path", Node("ttyUSB0")},
         {"driver", "usbserial_generic"},
         {"usb", usb_cable},
         {"by_id", {"usb-Example_Devices_USB_serial_cable_A1-if00-port0"}},
         {"by_id_shared", false},
         {"lock_file",
          {{"path", tree.lock_directory() + "/LCK..ttyUSB0"}, {"process", ::getppid()}}},
         {"held_by", nlohmann::json::array()}},
        {{"name", nullptr},
         {"path", Node("ttyUSB1")},
         {"driver", "usbserial_generic"},
         {"usb", second_interface},
         {"by_id", nlohmann::json::array()},
         {"by_id_shared", false},
         {"lock_file", nullptr},
         {"held_by", nlohmann::json::array()}}}},
      {"passed_over",
       {{{"path", Node("ttyS1")}, {"driver", "serial8250"}, {"reason", "placeholder"}}}}};
  // Parsing ignores white space, so the form is checked apart from the content: one line end, and
  // that at the very end, makes the output a single line.
  ASSERT_EQ(run.out.back(), '\n');
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
  EXPECT_EQ(nlohmann::json::parse(run.out), expected);
}

// The warning belongs to the port that the by-id name leads to, here ttyUSB1. Its twin has no
// by-id name and gets no warning, though it lacks a serial number as well.
TEST(CliPortsWithoutSerial, WarnsThatTheByIdNameIsShared) {
  // Two CH340s without serial numbers: udev gives both one by-id name and
  // keeps the last plugged in.
  FakeSerialTree tree;
  // The serial number is left unset and the manufacturer is empty; the listing then goes straight
  // from the ids to the product, with no gap for the missing name.
  const FakeAdapter ch340{.usb_path = "1-1",
                          .vendor_id = "1a86",
                          .product_id = "7523",
                          .manufacturer = "",
                          .product = "USB Serial",
                          .driver = "ch341-uart"};
  tree.AddUsb("ttyUSB0", ch340);
  // Differs from the first only in where it is plugged in, which is all that tells the two apart
  // in the listing.
  FakeAdapter twin = ch340;
  twin.usb_path = "1-3";
  tree.AddUsb("ttyUSB1", twin);
  tree.AddById("usb-1a86_USB_Serial-if00-port0", "ttyUSB1");
  const InProcessRun run = RunOn(tree, {"ports"});
  EXPECT_EQ(run.out, "com1: " + tree.node("ttyUSB0") +
                         "\n"
                         "      driver: ch341-uart\n"
                         "      USB: 1a86:7523 USB Serial, no serial number, at 1-1 interface 0\n"
                         "com2: " +
                         tree.node("ttyUSB1") +
                         "\n"
                         "      driver: ch341-uart\n"
                         "      USB: 1a86:7523 USB Serial, no serial number, at 1-3 interface 0\n"
                         "      by-id: usb-1a86_USB_Serial-if00-port0\n"
                         "      warning: the adapter has no serial number, so another of its kind "
                         "gets the same by-id name; name it by its by-path name instead\n");
  // Copies the array out of the parsed document, which is gone at the end of this statement.
  const nlohmann::json ports = nlohmann::json::parse(RunOn(tree, {"--json", "ports"}).out)["ports"];
  EXPECT_EQ(ports[0]["by_id_shared"], false);
  EXPECT_EQ(ports[1]["by_id_shared"], true);
}

// With no ports at all the text is a sentence, while the JSON keeps both arrays, empty, so a
// reader finds the same keys as ever. The JSON is compared as text, and passed_over comes first
// because the library sorts an object's keys.
TEST(CliPortsEmpty, NoSerialPorts) {
  FakeSerialTree tree;
  EXPECT_EQ(RunOn(tree, {"ports"}).out, "No serial ports.\n");
  EXPECT_EQ(RunOn(tree, {"--json", "ports"}).out, "{\"passed_over\":[],\"ports\":[]}\n");
}

// The default port is com1: by the mapping, here a USB adapter whose node
// leads to the simulated terminal's line.
class CliDefaultPort : public CliFixture {
 protected:
  // The placeholder ttyS0 is skipped, which leaves com1: to the adapter. The base fixture is
  // complete before this body runs, so its server can already give the path that ttyUSB0 is bound
  // to.
  CliDefaultPort() {
    tree.AddOnBoard("ttyS0", UartAnswer::Placeholder);
    tree.AddUsb("ttyUSB0", {.usb_path = "1-2", .serial = "A1"});
    tree.BindTo("ttyUSB0", server->MainPath());
    tree.AddById("usb-Example_Devices_USB_serial_cable_A1-if00-port0", "ttyUSB0");
  }
  FakeSerialTree tree;
};

// Three ways to name one port: no --port at all, the com name, and the by-id name without its
// folder. Each run has to reach the simulated terminal and pass.
TEST_F(CliDefaultPort, Com1IsTheAdapterByTheMapping) {
  for (const std::vector<const char*>& args :
       {std::vector<const char*>{"--json", "version"},
        std::vector<const char*>{"--port", "com1:", "--json", "version"},
        std::vector<const char*>{"--port", "usb-Example_Devices_USB_serial_cable_A1-if00-port0",
                                 "--json", "version"}}) {
    const InProcessRun run = RunOn(tree, args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // Parsing an empty text would throw and hide the error text that the check above prints.
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(nlohmann::json::parse(run.out)["result"], "passed") << run.out;
  }
  // One payload from each of the three runs, all received by the one server, so no run went to
  // another line or asked twice.
  EXPECT_EQ(Payloads().size(), 3u);
}

// The tree has one usable port, and com1: has it. The message then goes through both nodes and
// says why neither is com2:, the adapter first and the placeholder after it.
TEST_F(CliDefaultPort, Com2IsMissingAndSaysWhatWasPassedOver) {
  const InProcessRun run = RunOn(tree, {"--port", "com2:", "version"});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.err,
            "volmar50-cli: com2: cannot be opened: missing (No such file or directory)\n"
            "volmar50-cli: passed over " +
                tree.node("ttyUSB0") +
                ": it is com1:\n"
                "volmar50-cli: passed over " +
                tree.node("ttyS0") + ": no UART behind the node\n");
  // A missing com2: must not fall back to the adapter: nothing may have reached the terminal.
  EXPECT_TRUE(Payloads().empty());
}

}  // namespace
}  // namespace volmar::testing
