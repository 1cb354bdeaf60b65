/*
 * Opens a connection to a console's tap and reads its answers over a Unix socket, within fixed
 * deadlines. Ask checks the socket file and the peer, sends the request line and reads up to the
 * answer's line end; the open descriptor then belongs to the caller, along with the bytes that
 * came after that line. Describe starts from those bytes, collects the rest and closes the
 * descriptor itself. When Ask fails, the descriptor is already closed and -1 comes back with a
 * reason.
 */
#include "link/tap/tap_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace volmar::tap {
namespace {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits for `events` on `fd` until `deadline_ms`; false when the time ran out.
bool WaitFor(int fd, short events, int64_t deadline_ms) {
  while (true) {
    // The time left is worked out anew on each pass, so a signal that interrupts poll() does not
    // extend the wait. With 2000 ms given and a signal after 500, the next poll() gets 1500.
    const int64_t left = deadline_ms - SteadyMs();
    if (left <= 0) return false;
    pollfd polled{fd, events, 0};
    const int n = ::poll(&polled, 1, static_cast<int>(left));
    // A hang-up or an error on the socket also counts as ready; the send or recv that follows then
    // reports it.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

Connection Fail(int fd, std::string error) {
  if (fd >= 0) ::close(fd);
  return {-1, std::move(error), {}};
}

}  // namespace

Connection Ask(const std::string& path, const Request& request) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return Fail(-1, path + ": " + std::strerror(errno));
  if (!S_ISSOCK(info.st_mode)) return Fail(-1, path + ": not a socket");
  if (info.st_uid != ::geteuid()) return Fail(-1, path + ": the socket belongs to another user");

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, as the copy below takes the terminating zero along.
  if (path.size() >= sizeof address.sun_path)
    return Fail(-1, path + ": " + std::strerror(ENAMETOOLONG));
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(-1, path + ": " + std::strerror(errno));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return Fail(fd, path + ": " + std::strerror(errno));
  }
  // The socket's file could have been swapped after it was looked at: the
  // process that listens must be the user's own as well.
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
    return Fail(fd, path + ": the console behind the socket is another user's");
  }

  const int64_t deadline_ms = SteadyMs() + kAnswerTimeoutMs;
  const std::string line = RequestLine(request);
  if (!WaitFor(fd, POLLOUT, deadline_ms) ||
      ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
          static_cast<ssize_t>(line.size())) {
    return Fail(fd, path + ": the console does not take the request");
  }
  std::string answer;
  std::array<char, 512> chunk{};
  constexpr size_t kMaxAnswerLine = 512;
  while (answer.find('\n') == std::string::npos) {
    // The size is looked at before each read, so 512 bytes without a line end still allow one more
    // chunk, up to 1024 in all.
    if (answer.size() > kMaxAnswerLine || !WaitFor(fd, POLLIN, deadline_ms)) {
      return Fail(fd, path + ": the console gives no answer");
    }
    const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Fail(fd, path + ": the console closed the connection without an answer");
    answer.append(chunk.data(), static_cast<size_t>(n));
  }
  const size_t end = answer.find('\n');
  const std::string first = answer.substr(0, end);
  // One recv may bring the line end and the start of what follows, which would be lost if it were
  // not handed on in `rest`.
  if (first == "ok") return {fd, {}, answer.substr(end + 1)};
  if (first.starts_with("error ")) return Fail(fd, Printable(first.substr(6)));
  return Fail(fd, path + ": the console's answer is malformed");
}

std::optional<Description> Describe(const std::string& path, std::string* error) {
  Connection connection = Ask(path, {Request::Kind::Describe, ServedPort::Line});
  if (connection.fd < 0) {
    *error = connection.error;
    return std::nullopt;
  }
  // A description is a few lines; a console that sends more is not heard.
  constexpr size_t kMaxDescription = 16 * 1024;
  const int64_t deadline_ms = SteadyMs() + kAnswerTimeoutMs;
  std::string text = std::move(connection.rest);
  std::array<char, 1024> chunk{};
  while (text.size() <= kMaxDescription) {
    if (!WaitFor(connection.fd, POLLIN, deadline_ms)) break;
    const ssize_t n = ::recv(connection.fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // The console closing ends the text, as do a timeout and the size limit; ParseDescription then
    // judges by the "end" line whether it is whole.
    if (n <= 0) break;
    text.append(chunk.data(), static_cast<size_t>(n));
  }
  ::close(connection.fd);
  std::optional<Description> description = ParseDescription(text);
  if (!description) *error = path + ": the console's description is malformed";
  return description;
}

}  // namespace volmar::tap
