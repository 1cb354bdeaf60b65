// Runs volmar50-cli as a child process, the way a line controller would:
// arguments in, stdout, stderr and the exit status out. A watcher may look
// at stderr as it grows and send the child a signal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

extern char** environ;

namespace volmar::testing {

struct CliRun {
  int exit_code = -1;  // -1 when the child did not exit by itself
  std::string out;
  std::string err;
};

// `watch` runs once the child is started, with no output yet, and then
// whenever the output grew, with the child's pid and all of its output so far. A child still
// running after `limit` is killed. With `err_on_terminal` the child's stderr is a pseudo-terminal,
// as when an operator runs it in a terminal window (whose line discipline turns
// "\n" into "\r\n").
using OutputWatch = std::function<void(pid_t, const CliRun&)>;

// The child keeps its records where the test says, or else in a folder of
// the test program's own, removed when it ends: never in the user's folders.
inline void KeepRecordsAwayFromTheUser() {
  static const ScratchFolder folder;
  // Tests run the CLI from several threads at once; the environment is set
  // by the first and only read after, since a setenv beside another
  // thread's getenv or posix_spawn can crash the test program.
  static std::mutex setting;
  const std::lock_guard<std::mutex> lock(setting);
  // The socket that serves its line, too.
  if (getenv("XDG_RUNTIME_DIR") == nullptr) {
    mkdir(folder.Path("runtime").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", folder.Path("runtime").c_str(), 1);
  }
  if (getenv("XDG_DATA_HOME") != nullptr && getenv("XDG_CONFIG_HOME") != nullptr) return;
  setenv("XDG_DATA_HOME", folder.Path("data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", folder.Path("config").c_str(), 1);
}

// With `out_read` the reader of stdout goes away once it has read that many
// bytes, as `| head -c N` does.
inline CliRun RunCli(const std::vector<std::string>& args, const OutputWatch& watch = {},
                     bool err_on_terminal = false,
                     std::chrono::seconds limit = std::chrono::seconds(120),
                     size_t out_read = SIZE_MAX) {
  KeepRecordsAwayFromTheUser();
  CliRun run;
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0) return run;
  if (err_on_terminal) {
    err_pipe[0] = posix_openpt(O_RDWR | O_NOCTTY);
    if (err_pipe[0] < 0 || grantpt(err_pipe[0]) != 0 || unlockpt(err_pipe[0]) != 0) return run;
    err_pipe[1] = open(ptsname(err_pipe[0]), O_RDWR | O_NOCTTY);
    if (err_pipe[1] < 0) return run;
  } else if (pipe(err_pipe) != 0) {
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);

  std::vector<std::string> all = {VOLMAR_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, VOLMAR_CLI_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return run;
  }

  if (watch) watch(pid, run);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::array<pollfd, 2> fds = {{{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}}};
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      // A pseudo-terminal whose far side is closed reads as an error (EIO).
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
        continue;
      }
      std::string& text = i == 0 ? run.out : run.err;
      text.append(buffer, static_cast<size_t>(got));
      if (watch) watch(pid, run);
      if (i == 0 && run.out.size() >= out_read) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

}  // namespace volmar::testing
