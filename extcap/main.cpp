// volmar50-extcap: the line of a running console, or a serial port no
// program holds, as an interface in Wireshark's own list. Wireshark runs it
// with --extcap-interfaces, --extcap-dlts, --extcap-config and --capture;
// what it prints on standard output is that protocol, and what goes wrong
// goes to standard error, which Wireshark shows in its log.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "cli/cli_options.h"
#include "cli/interrupt.h"
#include "cli/messages.h"
#include "extcap/interface_list.h"
#include "extcap/port_capture.h"
#include "extcap/relay.h"
#include "link/capture/capture_format.h"
#include "link/port/baud_items.h"
#include "link/tap/tap_folder.h"

namespace volmar::extcap {
namespace {

constexpr const char* kProgram = "volmar50-extcap";

// What the command line asked for; an option not given leaves its flag false or its text empty.
struct Arguments {
  bool interfaces = false;
  bool dlts = false;
  bool config = false;
  bool capture = false;
  std::string interface;
  std::string fifo;
  std::string baud;
  std::string address;
};

// Wireshark's options come as "--name value" or "--name=value"; those it
// may add that this program does not use are let be.
Arguments Parse(int argc, const char* const* argv) {
  Arguments arguments;
  const std::map<std::string, std::string*> valued = {{"--extcap-interface", &arguments.interface},
                                                      {"--fifo", &arguments.fifo},
                                                      {"--baud", &arguments.baud},
                                                      {"--address", &arguments.address}};
  const std::map<std::string, bool*> flags = {{"--extcap-interfaces", &arguments.interfaces},
                                              {"--extcap-dlts", &arguments.dlts},
                                              {"--extcap-config", &arguments.config},
                                              {"--capture", &arguments.capture}};
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    bool has_value = false;
    // Cut at the first equals sign only, so --fifo=/tmp/a=b gives the name --fifo and the value
    // /tmp/a=b. The value is copied before resize cuts it off the name.
    if (const size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      has_value = true;
    }
    if (const auto flag = flags.find(name); flag != flags.end()) {
      *flag->second = true;
    } else if (const auto option = valued.find(name); option != valued.end()) {
      // The increment steps over the consumed value so that the loop does not read it as an
      // option. An option that ends the command line without a value gets an empty one.
      if (!has_value && i + 1 < argc) value = argv[++i];
      *option->second = value;
    }
  }
  return arguments;
}

// Braces end a field of the protocol.
std::string Field(std::string text) {
  // A brace inside a text would otherwise close its field early: a display of A{1} is printed as
  // A(1).
  for (char& c : text) {
    if (c == '{') c = '(';
    if (c == '}') c = ')';
  }
  return text;
}

void ListInterfacesTo(std::ostream& out) {
  out << "extcap {version=" VOLMAR_VERSION "}{help=file:///usr/share/doc/volmar50/guide.html}\n";
  const tap::FolderResult folder = tap::TapFolder();
  // Without a tap folder the empty path yields no consoles, and the free ports are still listed.
  for (const Interface& interface : ListInterfaces(folder.ok() ? folder.path : "", SerialHost{})) {
    out << "interface {value=" << Field(interface.value) << "}{display=" << Field(interface.display)
        << "}\n";
  }
}

void ConfigTo(const Interface& interface, std::ostream& out) {
  // A console's line runs at the console's own settings.
  if (interface.kind != Interface::Kind::FreePort) return;
  out << "arg {number=0}{call=--baud}{display=" << _("Baud rate")
      << "}{tooltip=" << Field(_("The line's baud rate")) << "}{type=selector}\n";
  // Here arg=0 ties each value to the selector declared above as number 0.
  for (const BaudItem& item : kBaudItems) {
    out << "value {arg=0}{value=" << item.rate << "}{display=" << item.rate
        << "}{default=" << (item.rate == StartBaudItem().rate ? "true" : "false") << "}\n";
  }
  out << "arg {number=1}{call=--address}{display=" << _("Address")
      << "}{tooltip=" << Field(_("The address of the terminal to watch"))
      << "}{type=integer}{range=1,255}"
      << "{default=1}\n";
}

// Returns the exit code so that callers can report and leave in one statement. Standard output
// stays untouched, as it carries the protocol.
int Fail(const std::string& text) {
  std::cerr << kProgram << ": " << text << '\n';
  return 1;
}

int CaptureConsole(const Interface& interface, const std::string& fifo) {
  const tap::FolderResult folder = tap::TapFolder();
  if (!folder.ok()) return Fail(folder.error);
  // The console is asked before the pipe is opened, so a refusal is reported without waiting for
  // Wireshark's side.
  tap::Connection connection = tap::Ask(folder.path + '/' + tap::SocketName(interface.stem),
                                        {tap::Request::Kind::Capture, interface.port});
  if (connection.fd < 0) {
    return Fail(cli::Fill(_("the console's line cannot be captured: %1"), {connection.error}));
  }
  // Opening a pipe for writing blocks until a reader has opened it.
  const int fifo_fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  if (fifo_fd < 0) return Fail(fifo + ": " + std::strerror(errno));
  // Relay takes over the connection and closes its descriptor on every return; the pipe stays this
  // function's to close.
  const RelayEnd end = Relay(std::move(connection), fifo_fd);
  ::close(fifo_fd);
  // Told whatever ended the capture, and without changing the exit code.
  if (end.lost > 0) {
    std::cerr << kProgram << ": "
              << cli::Fill(_("%1 packets were lost while the capture fell behind the line"),
                           {std::to_string(end.lost)})
              << '\n';
  }
  switch (end.why) {
    // The reader closing the pipe is the normal way to stop, so it counts as success.
    case RelayEnd::Why::ReaderGone:
      return 0;
    case RelayEnd::Why::ConsoleGone:
      return Fail(_("the console ended the capture: it exited or let the capture go"));
    case RelayEnd::Why::MalformedStream:
      return Fail(_("the console sent what is no capture: the capture ended"));
  }
  return 1;
}

int Main(int argc, char* argv[]) {
  const Arguments arguments = Parse(argc, argv);
  // Answered before the interface is parsed, since this request names none.
  if (arguments.interfaces) {
    ListInterfacesTo(std::cout);
    return 0;
  }
  // Everything below concerns one interface. An absent --extcap-interface leaves the name empty,
  // which ParseValue refuses.
  const std::optional<Interface> interface = ParseValue(arguments.interface);
  if (!interface)
    return Fail(cli::Fill(_("%1 is no interface of this program"), {arguments.interface}));
  if (arguments.dlts) {
    // Both kinds of interface carry the same link type, so the answer does not depend on which was
    // asked about.
    std::cout << "dlt {number=" << capture::kLinkType << "}{name=USER5}{display=VOLMAR50 line}\n";
    return 0;
  }
  if (arguments.config) {
    ConfigTo(*interface, std::cout);
    return 0;
  }
  if (!arguments.capture) return 0;
  if (arguments.fifo.empty()) return Fail(_("a capture needs Wireshark's --fifo"));
  if (interface->kind == Interface::Kind::Console)
    return CaptureConsole(*interface, arguments.fifo);
  // The parsed interface has only a node name; CapturePort scans the host again to find its path
  // and to check that it is still free.
  return CapturePort(*interface, {arguments.baud, arguments.address, arguments.fifo}, SerialHost{},
                     std::cerr);
}

}  // namespace
}  // namespace volmar::extcap

int main(int argc, char* argv[]) {
  try {
    volmar::cli::SetUpMessages(VOLMAR_LOCALE_FROM_EXTCAP);
    // Wireshark stops a capture with SIGTERM: the watch of a free port ends
    // between exchanges, as after Ctrl+C; a reader gone fails a write instead.
    volmar::cli::CatchInterrupt();
    volmar::cli::CatchTermination();
    // By default a write to a pipe with no reader would kill the process. With the signal ignored
    // the write fails with EPIPE, and Relay can close its connection and report ReaderGone.
    std::signal(SIGPIPE, SIG_IGN);
    return volmar::extcap::Main(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "volmar50-extcap: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "volmar50-extcap: unexpected failure\n";
  }
  return 1;
}
