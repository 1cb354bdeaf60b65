#include "extcap/port_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <sstream>
#include <thread>

#include "cli/cli_options.h"
#include "cli/messages.h"
#include "cli/run.h"
#include "link/port/baud_items.h"

namespace volmar::extcap {
namespace {

// Ends the watch when Wireshark's side of the pipe closes, as a stop does:
// a capture whose reader died must not hold the port. Told by a descriptor
// of the pipe's own, which reports an error once no reader is left.
class ReaderWatch {
 public:
  explicit ReaderWatch(std::string fifo)
      : fifo_(std::move(fifo)), done_(::eventfd(0, EFD_CLOEXEC)) {
    if (done_ >= 0) thread_ = std::thread([this] { Run(); });
  }
  ~ReaderWatch() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(done_, &one, sizeof one);
    // An open still waiting for Wireshark's side is let through by ours.
    const int released = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (thread_.joinable()) thread_.join();
    if (released >= 0) ::close(released);
    if (done_ >= 0) ::close(done_);
  }
  ReaderWatch(const ReaderWatch&) = delete;
  ReaderWatch& operator=(const ReaderWatch&) = delete;

 private:
  void Run() {
    // Waits, as the capture's own open does, for Wireshark to open its side.
    const int pipe = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
    if (pipe < 0) return;
    pollfd polled[2] = {{pipe, 0, 0}, {done_, POLLIN, 0}};
    while (::poll(polled, 2, -1) < 0 && errno == EINTR) {
    }
    if (polled[1].revents == 0 && (polled[0].revents & POLLERR) != 0) ::kill(::getpid(), SIGTERM);
    ::close(pipe);
  }

  const std::string fifo_;
  const int done_;
  std::thread thread_;
};

}  // namespace

int CapturePort(const Interface& interface, const PortCaptureOptions& options,
                const SerialHost& host, std::ostream& err) {
  std::string device;
  for (const Interface& free : FreePorts(host))
    if (free.value == interface.value) device = free.device;
  if (device.empty()) {
    err << "volmar50-extcap: " << cli::Fill(_("%1 is no free serial port now"), {interface.value})
        << '\n';
    return 1;
  }
  cli::CliOptions run;
  run.port = device;
  if (!options.baud.empty()) {
    const std::optional<uint32_t> rate = cli::ParseNumber(options.baud, 115200);
    if (!rate || FindBaudItem(*rate) == nullptr) {
      err << "volmar50-extcap: "
          << cli::Fill(_("%1 is no baud rate of the console"), {options.baud}) << '\n';
      return 1;
    }
    run.baud = *rate;
  }
  if (!options.address.empty()) {
    const std::optional<uint32_t> address = cli::ParseNumber(options.address, 255);
    if (!address || *address == 0) {
      err << "volmar50-extcap: " << cli::Fill(_("%1 is no terminal's address"), {options.address})
          << '\n';
      return 1;
    }
    run.addresses = {static_cast<uint8_t>(*address), static_cast<uint8_t>(*address)};
  }
  run.step = cli::FindStep("watch");
  run.count = options.cycles;
  run.capture = options.fifo;
  run.capture_size_mb = 0;
  run.record = false;
  run.quiet = true;
  // The cycles' lines are for a terminal; Wireshark shows the packets.
  std::ostringstream cycles;
  cycles.setstate(std::ios::badbit);
  const ReaderWatch reader(options.fifo);
  const cli::ExitCode code = cli::Run(run, cycles, err, false, host);
  return code == cli::ExitCode::kUsage ? 1 : 0;
}

}  // namespace volmar::extcap
