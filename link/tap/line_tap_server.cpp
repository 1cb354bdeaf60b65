/*
 * Serves the rows of a console's line to local readers over a Unix socket, with one thread built
 * around poll. Rows enter on the exchange's thread through TakeRow, cross the ring, and are
 * encoded by SendRows into the backlog of each reader capturing that port; Flush then sends what
 * the socket accepts. A reader first sends a one-line request, which ReadRequest collects and
 * Answer meets with a description or the start of a capture. The threads share the ring, the
 * capturing_ count, two eventfds and, under a mutex, lines_.
 */
#include "link/tap/line_tap_server.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "link/capture/capture_format.h"
#include "link/capture/pcapng_blocks.h"
#include "link/tap/tap_folder.h"

namespace volmar::tap {
namespace {

// Milliseconds on a clock that never goes back, so setting the system time neither cuts short nor
// stretches a reader's deadline.
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// False when the path and its closing zero do not fit. With Linux's 108-byte sun_path, 107
// characters fit and 108 do not.
bool SetAddress(sockaddr_un& address, const std::string& path) {
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Adds one to the eventfd's counter. Wakes that come before the thread reads it merge into one, so
// the woken side must take everything waiting, not one item per wake.
void Signal(int event_fd) {
  const uint64_t one = 1;
  // The counter only fills after 2^64 - 2 wakes; a failed write loses nothing
  // the reader would not see at its next wake.
  [[maybe_unused]] const ssize_t n = ::write(event_fd, &one, sizeof one);
}

ServedPort ServedPortOf(LineRowKind kind) {
  return capture::PortOf(kind) == capture::PortIndex::Aux ? ServedPort::Aux : ServedPort::Line;
}

}  // namespace

// One connection and its unsent output. The phase moves from Request to Capturing or Closing, and
// from Capturing to Closing, never back. Whoever takes a reader out of Capturing must also lower
// capturing_, or TakeRow goes on filling the ring for nobody.
struct LineTapServer::Reader {
  enum class Phase : uint8_t { Request, Capturing, Closing };

  explicit Reader(int socket) : fd(socket), deadline_ms(SteadyMs() + kRequestTimeoutMs) {
    out.reserve(kReaderBacklog);
  }
  ~Reader() { ::close(fd); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Queues `bytes` whole, or drops them when the backlog has no room.
  bool Queue(std::span<const uint8_t> bytes) {
    // Only unsent bytes count against the limit. A refused packet leaves no partial block behind,
    // so the stream stays readable for the next one.
    if (out.size() - sent + bytes.size() > kReaderBacklog) return false;
    // Sent bytes are cut off only when the tail lacks room. With 262000 bytes held, 100000 of them
    // sent, 500 more would pass 262144, so the front goes and 162500 remain. This keeps `out`
    // within the capacity reserved at construction.
    if (sent > 0 && out.size() + bytes.size() > kReaderBacklog) {
      out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(sent));
      sent = 0;
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
  }
  void Queue(std::string_view text) {
    Queue({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }
  bool Waiting() const { return sent < out.size(); }

  const int fd;
  Phase phase = Phase::Request;
  int64_t deadline_ms;
  std::string request;
  ServedPort port = ServedPort::Line;
  std::vector<uint8_t> out;
  size_t sent = 0;
  uint64_t lost = 0;  // packets lost since the last one sent
};

std::unique_ptr<LineTapServer> LineTapServer::Start(Clock& clock, const std::string& folder,
                                                    const std::string& stem, std::string program,
                                                    std::string* error) {
  const std::string socket_path = folder + '/' + SocketName(stem);
  // Bound under a name of its own, made the user's alone, then put in place:
  // the socket is never there with a wider mode.
  const std::string unready = folder + "/." + stem + ".new";
  sockaddr_un address{};
  if (!SetAddress(address, unready)) {
    *error = socket_path + ": " + std::strerror(ENAMETOOLONG);
    return nullptr;
  }
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    *error = socket_path + ": " + std::strerror(errno);
    return nullptr;
  }
  ::unlink(unready.c_str());
  // The order matters: listen comes before rename, so the final name never refuses a connection
  // while its server is starting, which RemoveStaleSockets would take for a dead console. The
  // rename also replaces a leftover socket of the same name.
  const bool made =
      ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::chmod(unready.c_str(), 0600) == 0 && ::listen(listener, 8) == 0 &&
      ::rename(unready.c_str(), socket_path.c_str()) == 0;
  if (!made) {
    *error = socket_path + ": " + std::strerror(errno);
    ::unlink(unready.c_str());
    ::close(listener);
    return nullptr;
  }
  return std::unique_ptr<LineTapServer>(
      new LineTapServer(clock, socket_path, std::move(program), listener));
}

LineTapServer::LineTapServer(Clock& clock, std::string path, std::string program, int listener)
    : clock_(clock),
      start_epoch_us_(EpochNowUs()),
      start_clock_us_(clock.NowUs()),
      path_(std::move(path)),
      program_(std::move(program)),
      listener_(listener),
      wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      stop_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      ring_(kRingRows) {
  // Started in the body, once the members that Run uses have been initialised.
  thread_ = std::thread([this] { Run(); });
}

LineTapServer::~LineTapServer() {
  // The thread polls these descriptors and owns the readers, so it has to end before either is
  // released. Clearing the readers closes their sockets.
  Signal(stop_);
  thread_.join();
  readers_.clear();
  ::unlink(path_.c_str());
  ::close(listener_);
  ::close(wake_);
  ::close(stop_);
}

void LineTapServer::Serve(const ServedLine& line) {
  const std::lock_guard lock(lines_mutex_);
  // Keeps at most one entry per port: setting a port up again replaces its names. A capture
  // already running keeps the names written at its start.
  std::erase_if(lines_, [&](const ServedLine& served) { return served.port == line.port; });
  lines_.push_back(line);
}

void LineTapServer::TakeRow(LineRowKind kind, std::span<const uint8_t> bytes, int attempt,
                            ReplyVerdict verdict, uint8_t address, uint8_t command) {
  // Nobody captures: the exchange pays one load.
  if (capturing_.load(std::memory_order_relaxed) == 0) return;
  // A full ring gives no slot and counts the row as dropped; the exchange carries on.
  RingRow* row = ring_.Reserve();
  if (row != nullptr) {
    // Wall time at construction plus what clock_ has advanced since: a start at 1000000 with the
    // clock at 400 stamps a row taken at 900 as 1000500.
    row->epoch_us = start_epoch_us_ + (clock_.NowUs() - start_clock_us_);
    row->kind = kind;
    row->address = address;
    row->command = command;
    row->attempt = static_cast<uint8_t>(attempt);
    row->verdict = verdict;
    // A longer auxiliary chunk keeps its start, as the line monitor's row does.
    row->length = static_cast<uint16_t>(std::min(bytes.size(), row->bytes.size()));
    if (row->length > 0) std::memcpy(row->bytes.data(), bytes.data(), row->length);
    ring_.Publish();
  }
  // Also done when the ring was full, so that the thread frees slots and charges the loss to the
  // readers.
  Signal(wake_);
}

void LineTapServer::Run() {
  std::vector<pollfd> polled;
  while (true) {
    polled.clear();
    polled.push_back({stop_, POLLIN, 0});
    polled.push_back({listener_, POLLIN, 0});
    polled.push_back({wake_, POLLIN, 0});
    // Without a reader in the Request phase the poll waits indefinitely. Otherwise it wakes for
    // the nearest deadline: with 600 ms and 200 ms left, after 200.
    int timeout_ms = -1;
    const int64_t now_ms = SteadyMs();
    for (const auto& reader : readers_) {
      // A reader being let go is only written to; its hang-up is told anyway.
      short events = reader->phase == Reader::Phase::Closing ? 0 : POLLIN;
      if (reader->Waiting()) events |= POLLOUT;
      polled.push_back({reader->fd, events, 0});
      if (reader->phase == Reader::Phase::Request) {
        const int64_t left = std::max<int64_t>(reader->deadline_ms - now_ms, 0);
        timeout_ms =
            timeout_ms < 0 ? static_cast<int>(left) : std::min(timeout_ms, static_cast<int>(left));
      }
    }
    if (::poll(polled.data(), polled.size(), timeout_ms) < 0 && errno != EINTR) return;
    if (polled[0].revents != 0) return;
    try {
      if (polled[2].revents != 0) {
        uint64_t count = 0;
        // Emptied before the ring is drained. In the other order, a row published between the
        // drain and the read would have its wake swallowed and wait for the next row.
        [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
        SendRows();
      }
      for (size_t i = 0; i < readers_.size(); ++i) {
        Reader& reader = *readers_[i];
        // Readers start at entry 3, after the stop, listener and wake descriptors. The indices
        // match because readers_ is neither shortened nor extended until this loop is over.
        const short revents = polled[3 + i].revents;
        if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadRequest(reader);
        if (reader.Waiting()) Flush(reader);
      }
      const int64_t after_ms = SteadyMs();
      // Erasing a reader closes its socket. A closing reader stays until its last answer is sent
      // or discarded.
      std::erase_if(readers_, [&](const std::unique_ptr<Reader>& reader) {
        const bool late =
            reader->phase == Reader::Phase::Request && after_ms >= reader->deadline_ms;
        const bool done = reader->phase == Reader::Phase::Closing && !reader->Waiting();
        return late || done;
      });
      // Accepted last: a new reader's descriptor is polled from the next round.
      if (polled[1].revents != 0) Accept();
    } catch (const std::exception&) {
      // No memory for a reader's backlog: the readers are let go, the line
      // goes on.
      capturing_ = 0;
      readers_.clear();
    }
  }
}

void LineTapServer::Accept() {
  while (true) {
    // The listener does not block, so this takes the waiting connections until accept4 fails,
    // normally because none is left.
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    auto reader = std::make_unique<Reader>(fd);
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
      reader->Queue("error refused: the line is served to its own user only\n");
      reader->phase = Reader::Phase::Closing;
    }
    readers_.push_back(std::move(reader));
  }
}

void LineTapServer::ReadRequest(Reader& reader) {
  if (reader.phase == Reader::Phase::Closing) {
    // Hung up before it read its answer.
    reader.out.clear();
    reader.sent = 0;
    return;
  }
  std::array<char, kMaxRequest> chunk{};
  const ssize_t n = ::recv(reader.fd, chunk.data(), chunk.size(), 0);
  // Nothing to read yet; the reader is kept as it is.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0 || reader.phase != Reader::Phase::Request) {
    // Gone, or a reader that talks after its request: let go.
    if (reader.phase == Reader::Phase::Capturing) --capturing_;
    reader.phase = Reader::Phase::Closing;
    reader.out.clear();
    reader.sent = 0;
    return;
  }
  reader.request.append(chunk.data(), static_cast<size_t>(n));
  const size_t end = reader.request.find('\n');
  // A request may arrive in pieces, so an unfinished line below the size limit waits for more
  // until the deadline.
  if (end == std::string::npos && reader.request.size() < kMaxRequest) return;
  // The newline must be the last byte: "x\\n" is parsed as "x", while "x\\ny" is refused, as is a
  // full-sized request without a newline.
  const std::optional<Request> request =
      end != std::string::npos && end + 1 == reader.request.size()
          ? ParseRequest(std::string_view(reader.request).substr(0, end))
          : std::nullopt;
  if (!request) {
    reader.Queue("error malformed request\n");
    reader.phase = Reader::Phase::Closing;
    return;
  }
  Answer(reader, *request);
}

void LineTapServer::Answer(Reader& reader, const Request& request) {
  // Copied so that the lock is not held while the answer is built, which would make Serve wait.
  std::vector<ServedLine> lines;
  {
    const std::lock_guard lock(lines_mutex_);
    lines = lines_;
  }
  if (request.kind == Request::Kind::Describe) {
    reader.Queue("ok\n" + DescriptionText({program_, lines}));
    reader.phase = Reader::Phase::Closing;
    return;
  }
  const auto served = std::find_if(lines.begin(), lines.end(), [&](const ServedLine& line) {
    return line.port == request.port;
  });
  if (served == lines.end()) {
    reader.Queue(std::string("error the ") + ServedPortKey(request.port) + " is not open\n");
    reader.phase = Reader::Phase::Closing;
    return;
  }
  // Both ports are named in the file's start, though the reader gets packets of one; a port not
  // set up leaves its name empty.
  std::string line_name;
  std::string aux_name;
  for (const ServedLine& line : lines)
    (line.port == ServedPort::Aux ? aux_name : line_name) = line.com_port + ' ' + line.device;
  reader.Queue("ok\n");
  reader.Queue(capture::FileStart(program_, line_name, aux_name));
  reader.port = request.port;
  // Set after the file's start is queued, so packets follow it. Raising capturing_ is what makes
  // TakeRow begin to store rows.
  reader.phase = Reader::Phase::Capturing;
  ++capturing_;
}

void LineTapServer::SendRows() {
  std::array<uint8_t, capture::kMaxPacketBlock> block{};
  // Rows the ring could not take are lost to every reader capturing.
  const uint64_t ring_dropped = ring_.dropped();
  // The ring's count only grows, so the difference is the new loss: 7 now against 4 seen adds 3 to
  // each capturing reader, whichever port it reads.
  const uint64_t lost_in_ring = ring_dropped - ring_dropped_seen_;
  ring_dropped_seen_ = ring_dropped;
  for (const auto& reader : readers_)
    if (reader->phase == Reader::Phase::Capturing) reader->lost += lost_in_ring;

  for (const RingRow* row = ring_.Front(); row != nullptr; row = ring_.Front()) {
    const ServedPort port = ServedPortOf(row->kind);
    for (const auto& reader : readers_) {
      if (reader->phase != Reader::Phase::Capturing || reader->port != port) continue;
      // Encoded anew for each reader, since the packet carries that reader's own loss count. The
      // count is cleared only once the packet is queued: with 2 lost and this one refused, the
      // next packet taken reports 3.
      const size_t length =
          capture::WritePacket(block, row->AsLineRow(), row->epoch_us, reader->lost);
      if (reader->Queue({block.data(), length})) {
        reader->lost = 0;
      } else {
        ++reader->lost;
      }
    }
    // Freed after the last reader has its copy, because the writer may then overwrite the slot.
    // Rows no reader wanted are freed too.
    ring_.Release();
  }
}

void LineTapServer::Flush(Reader& reader) {
  while (reader.Waiting()) {
    // MSG_NOSIGNAL turns a departed peer into an error return instead of a SIGPIPE that would end
    // the process.
    const ssize_t n = ::send(reader.fd, reader.out.data() + reader.sent,
                             reader.out.size() - reader.sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      reader.sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The socket is full: `sent` keeps the place, and the next poll asks for POLLOUT.
    if (n < 0 && errno == EAGAIN) return;
    // The reader went away.
    if (reader.phase == Reader::Phase::Capturing) --capturing_;
    reader.phase = Reader::Phase::Closing;
    reader.out.clear();
    reader.sent = 0;
    return;
  }
  reader.out.clear();
  reader.sent = 0;
}

namespace {

// Sockets in `folder` that nobody listens on any more: their console was
// killed before it could remove them.
void RemoveStaleSockets(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!StemOf(entry->d_name)) continue;
    const std::string path = folder + '/' + entry->d_name;
    sockaddr_un address{};
    if (!SetAddress(address, path)) continue;
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) continue;
    // Only a refused connection proves that nobody listens; other failures leave the socket alone.
    // A live server sees the probe as a reader that hangs up without a request and lets it go.
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno == ECONNREFUSED)
      ::unlink(path.c_str());
    ::close(probe);
  }
  ::closedir(dir);
}

}  // namespace

std::unique_ptr<LineTapServer> ServeThisProcess(Clock& clock, const std::string& kind,
                                                std::string program, std::string* error) {
  const FolderResult folder = TapFolder();
  if (!folder.ok()) {
    *error = folder.error;
    return nullptr;
  }
  // Clears out what killed consoles left before this process adds its own socket.
  RemoveStaleSockets(folder.path);
  return LineTapServer::Start(clock, folder.path, kind + '-' + std::to_string(::getpid()),
                              std::move(program), error);
}

}  // namespace volmar::tap
