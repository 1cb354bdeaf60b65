// A host's /sys and /dev in a scratch folder, laid out as the kernel lays
// out on-board ports, USB serial adapters and CDC adapters, for the port
// discovery to read. Nodes in its /dev are plain files, or links to
// pseudo-terminals of the tree's own: no host serial device is ever opened.
#pragma once

#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/port/serial_discovery.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {

// An adapter as its USB device describes it.
struct FakeAdapter {
  std::string usb_path;  // "1-2.3": each hub of the chain is a device of its own
  int interface_number = 0;
  int port_number = 0;    // the usb-serial port's, on chips with several per interface
  bool built_in = false;  // `removable` says "fixed"
  std::string serial;
  std::string vendor_id = "1d6b";
  std::string product_id = "0f01";
  std::string manufacturer = "Example Devices";
  std::string product = "USB serial cable";
  std::string driver = "usbserial_generic";
};

class FakeSerialTree {
 public:
  FakeSerialTree() {
    Make(sys() + "/class/tty");
    Make(dev());
  }
  ~FakeSerialTree() {
    for (const auto& [master, slave] : terminals_) {
      ::close(slave);
      ::close(master);
    }
  }
  FakeSerialTree(const FakeSerialTree&) = delete;
  FakeSerialTree& operator=(const FakeSerialTree&) = delete;

  std::string sys() const { return folder_.Path("sys"); }
  std::string dev() const { return folder_.Path("dev"); }
  std::string node(const std::string& name) const { return dev() + "/" + name; }

  // The discovery over this tree. On-board nodes answer as set with
  // Answer(); any other node is asked for real, which only ever opens the
  // tree's own files and pseudo-terminals.
  SerialHost Host() const {
    SerialHost host;
    host.sys = sys();
    host.dev = dev();
    host.lock_directory = folder_.Path("lock");
    host.proc = folder_.Path("proc");
    host.probe = [answers = answers_, probes = probes_](const std::string& path) {
      ++*probes;
      const auto answer = answers->find(path);
      return answer == answers->end() ? ProbeUart(path) : UartProbeResult{answer->second, 0};
    };
    return host;
  }
  std::string lock_directory() const { return folder_.Path("lock"); }
  // How many nodes the discoveries over this tree have opened to look.
  int probes() const { return *probes_; }

  // The kernel writes its console to these lines (/sys/class/tty/console/active).
  void SetConsole(const std::string& lines) {
    const std::string dir = sys() + "/devices/virtual/tty/console";
    Make(dir);
    Write(dir + "/active", lines);
    Link(dir, sys() + "/class/tty/console");
  }

  // Process `pid` has the node `name` open, as /proc shows it.
  void Hold(long pid, const std::string& name) {
    const std::string fds = folder_.Path("proc") + "/" + std::to_string(pid) + "/fd";
    Make(fds);
    std::error_code ignored;
    std::filesystem::create_symlink(node(name), fds + "/3", ignored);
  }
  // Process `pid` holds the node `name` by a lock file.
  void Lock(long pid, const std::string& name) {
    Make(lock_directory());
    std::ofstream(lock_directory() + "/LCK.." + name) << pid << '\n';
  }

  // An on-board port of the 8250 driver on the serial-base bus, its node a
  // plain file. Present and Placeholder are told by the serial core's `type`
  // (16550A, PORT_UNKNOWN); any other answer leaves `type` out, so that the
  // node is opened to ask and answers `answer`.
  void AddOnBoard(const std::string& name, UartAnswer answer, const std::string& driver = "port") {
    const bool told = answer == UartAnswer::Present || answer == UartAnswer::Placeholder;
    AddOnBoardEntry(name, driver);
    if (told) SetUartType(name, answer == UartAnswer::Present ? kPort16550A : 0);
    std::ofstream{node(name)};
    if (!told) Answer(name, answer);
  }
  // The on-board node `name`, when it is opened to ask, answers `answer`.
  void Answer(const std::string& name, UartAnswer answer) { (*answers_)[node(name)] = answer; }
  // An on-board port's sysfs entry alone, without the serial core's
  // attributes; its node left to the test.
  void AddOnBoardEntry(const std::string& name, const std::string& driver = "port") {
    const std::string device = sys() + "/devices/pnp0/00:00/00:00:0/00:00:0." + name;
    AddTty(name, device, driver, "serial-base");
  }
  // The serial core's attributes of the tty `name`: its UART `type` and clock.
  void SetUartType(const std::string& name, int type) {
    const std::string entry = sys() + "/class/tty/" + name;
    Write(entry + "/type", std::to_string(type));
    Write(entry + "/uartclk", type == 0 ? "0" : "1843200");
  }
  // A UART of a system on chip on the amba bus (ttyAMA0 of a PL011).
  void AddAmba(const std::string& name, int type) {
    AddTty(name, sys() + "/devices/platform/soc/fe201000.serial", "uart-pl011", "amba");
    SetUartType(name, type);
    std::ofstream{node(name)};
  }
  static constexpr int kPort16550A = 4;
  static constexpr int kPortAmba = 32;

  // A USB serial adapter's port (ttyUSB*): the usb-serial port device sits
  // below the interface, which sits below the USB device.
  void AddUsb(const std::string& name, const FakeAdapter& adapter, bool with_node = true) {
    const std::string interface = AddUsbInterface(adapter);
    AddTty(name, interface + "/" + name, adapter.driver, "usb-serial");
    Write(interface + "/" + name + "/port_number", std::to_string(adapter.port_number));
    if (with_node) std::ofstream{node(name)};
  }
  // A port whose tty sits on the USB interface itself, as a vendor's own
  // driver makes it (ttyXRUSB0).
  void AddOnInterface(const std::string& name, const FakeAdapter& adapter) {
    const std::string interface = AddUsbInterface(adapter);
    AddTty(name, interface, adapter.driver, "usb");
    std::ofstream{node(name)};
  }
  // A CDC adapter's port (ttyACM*): the interface itself is the device.
  void AddCdc(const std::string& name, FakeAdapter adapter) {
    adapter.driver = "cdc_acm";
    const std::string interface = AddUsbInterface(adapter);
    AddTty(name, interface, adapter.driver, "usb");
    std::ofstream{node(name)};
  }
  // A terminal without a device (virtual console, pseudo-terminal master).
  void AddVirtual(const std::string& name) {
    const std::string dir = sys() + "/devices/virtual/tty/" + name;
    Make(dir);
    Link(dir, sys() + "/class/tty/" + name);
  }
  // The node becomes a link to a new pseudo-terminal; returns its path.
  std::string BindTerminal(const std::string& name) {
    int master = -1;
    int slave = -1;
    char path[256] = {};
    if (::openpty(&master, &slave, path, nullptr, nullptr) != 0) return {};
    terminals_.emplace_back(master, slave);
    std::error_code ignored;
    std::filesystem::remove(node(name), ignored);
    answers_->erase(node(name));
    std::filesystem::create_symlink(path, node(name), ignored);
    return path;
  }
  // The node becomes a link to `path` (a pseudo-terminal of the test's own).
  void BindTo(const std::string& name, const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(node(name), ignored);
    answers_->erase(node(name));
    std::filesystem::create_symlink(path, node(name), ignored);
  }
  // The adapter is unplugged: its sysfs entry and its node go.
  void Remove(const std::string& name) {
    std::error_code ignored;
    std::filesystem::remove(sys() + "/class/tty/" + name, ignored);
    std::filesystem::remove(node(name), ignored);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sys() + "/devices"))
      if (entry.path().filename() == name && entry.is_directory()) {
        std::filesystem::remove_all(entry.path(), ignored);
        return;
      }
  }
  // /dev/serial/by-id/<id> leads to the node `name`.
  void AddById(const std::string& id, const std::string& name) {
    Make(dev() + "/serial/by-id");
    std::error_code ignored;
    std::filesystem::create_symlink("../../" + name, dev() + "/serial/by-id/" + id, ignored);
  }  // /dev/serial/by-path/<id> leads to the node `name`.
  void AddByPath(const std::string& id, const std::string& name) {
    Make(dev() + "/serial/by-path");
    std::error_code ignored;
    std::filesystem::create_symlink("../../" + name, dev() + "/serial/by-path/" + id, ignored);
  }

 private:
  static void Make(const std::string& dir) {
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
  }
  static void Write(const std::string& file, const std::string& text) {
    std::ofstream(file) << text << '\n';
  }
  static void Link(const std::string& target, const std::string& link) {
    std::error_code ignored;
    std::filesystem::create_symlink(
        std::filesystem::relative(target, std::filesystem::path(link).parent_path()), link,
        ignored);
  }

  std::string AddUsbInterface(const FakeAdapter& adapter) {
    const std::string bus = adapter.usb_path.substr(0, adapter.usb_path.find('-'));
    // Each hub of the chain is a USB device of its own, the adapter below it.
    std::string device = sys() + "/devices/pci0000:00/0000:00:14.0/usb" + bus;
    for (size_t end = adapter.usb_path.find('.'); end != std::string::npos;
         end = adapter.usb_path.find('.', end + 1)) {
      device.append("/").append(adapter.usb_path, 0, end);
      Make(device);
      Write(device + "/idVendor", "05e3");
      Write(device + "/idProduct", "0610");
      Write(device + "/product", "USB2.0 Hub");
    }
    device += "/" + adapter.usb_path;
    Make(device);
    Write(device + "/removable", adapter.built_in ? "fixed" : "removable");
    Write(device + "/idVendor", adapter.vendor_id);
    Write(device + "/idProduct", adapter.product_id);
    Write(device + "/manufacturer", adapter.manufacturer);
    Write(device + "/product", adapter.product);
    if (!adapter.serial.empty()) Write(device + "/serial", adapter.serial);
    char number[8];
    std::snprintf(number, sizeof number, "%02x", adapter.interface_number);
    const std::string interface =
        device + "/" + adapter.usb_path + ":1." + std::to_string(adapter.interface_number);
    Make(interface);
    Write(interface + "/bInterfaceNumber", number);
    return interface;
  }

  void AddTty(const std::string& name, const std::string& device, const std::string& driver,
              const std::string& bus) {
    const std::string tty = device + "/tty/" + name;
    Make(tty);
    const std::string driver_dir = sys() + "/bus/" + bus + "/drivers/" + driver;
    Make(driver_dir);
    Link(driver_dir, device + "/driver");
    Link(device, tty + "/device");
    Link(tty, sys() + "/class/tty/" + name);
  }

  ScratchFolder folder_;
  std::shared_ptr<std::map<std::string, UartAnswer>> answers_ =
      std::make_shared<std::map<std::string, UartAnswer>>();
  std::shared_ptr<int> probes_ = std::make_shared<int>(0);
  std::vector<std::pair<int, int>> terminals_;
};

}  // namespace volmar::testing
