// The simulated terminals in a process of their own, behind pseudo-terminals,
// so that what the benchmark measures of its own process is the console alone.
#pragma once

#include <sys/types.h>

#include <string>

class TerminalProcess {
 public:
  // Forks the server; call before anything starts threads (Qt included).
  TerminalProcess();
  // Ends the server process.
  ~TerminalProcess();
  TerminalProcess(const TerminalProcess&) = delete;
  TerminalProcess& operator=(const TerminalProcess&) = delete;

  bool ok() const { return !main_path_.empty(); }
  const std::string& MainPath() const { return main_path_; }
  const std::string& AuxPath() const { return aux_path_; }

 private:
  pid_t pid_ = -1;
  int control_ = -1;
  std::string main_path_;
  std::string aux_path_;
};
