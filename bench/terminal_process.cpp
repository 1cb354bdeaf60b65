/*
 * Forks a child that serves a simulated terminal and passes its two pseudo-terminal paths back
 * over a socket pair. The child then blocks in a read that ends when the parent's socket closes.
 * The constructor sets the paths only after two newlines have arrived. The destructor must close
 * the socket before it waits, or the child would never exit.
 */
#include "bench/terminal_process.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/pty_server.h"

namespace {

// Serves terminal 1 until the parent closes its end of `control`.
[[noreturn]] void Serve(int control) {
  volmar::sim::PtyServer server({1});
  server.WithLine([](volmar::sim::SimulatedLine& line) {
    line.terminal(1).SetLively(false, 0);  // steady values: nothing to do between requests
  });
  const std::string paths = server.ok() ? server.MainPath() + "\n" + server.AuxPath() + "\n" : "\n";
  if (::write(control, paths.data(), paths.size()) < 0) _exit(1);
  char byte;
  while (::read(control, &byte, 1) > 0) {
  }
  _exit(0);
}

}  // namespace

TerminalProcess::TerminalProcess() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    Serve(fds[1]);
  }
  ::close(fds[1]);
  control_ = fds[0];
  if (pid_ < 0) return;

  std::string text;
  char buffer[512];
  while (std::count(text.begin(), text.end(), '\n') < 2) {
    // A stream socket may deliver part of a line, so the pieces are joined until both newlines are
    // in.
    const ssize_t n = ::read(control_, buffer, sizeof buffer);
    if (n <= 0) return;
    text.append(buffer, static_cast<size_t>(n));
  }
  const size_t first = text.find('\n');
  main_path_ = text.substr(0, first);
  aux_path_ = text.substr(first + 1, text.find('\n', first + 1) - first - 1);
}

TerminalProcess::~TerminalProcess() {
  if (control_ >= 0) ::close(control_);
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}
