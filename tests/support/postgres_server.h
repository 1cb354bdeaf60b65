// A PostgreSQL server of the test's own: initdb and pg_ctl in a scratch
// folder, listening only on a Unix socket in that folder. The server refuses
// to run as root, so under root it runs as "nobody" in a folder it owns.
#pragma once

#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace volmar::testing {

class PostgresServer {
 public:
  static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

  PostgresServer() {
    std::string pattern = (std::filesystem::temp_directory_path() / "volmar-pg-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return;
      as_ = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    }
    ok_ = Shell(std::string(kBin) + "/initdb --no-sync -A trust -U volmar -E UTF8 --locale=C -D " +
                folder_ + "/data") &&
          Start();
  }
  ~PostgresServer() {
    Stop();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  bool ok() const { return ok_; }

  bool Start() {
    running_ = Shell(std::string(kBin) + "/pg_ctl -w -s -D " + folder_ + "/data -l " + folder_ +
                     "/log -o \"-k " + folder_ + " -c listen_addresses='' -c fsync=off\" start");
    return running_;
  }
  bool Stop() {
    if (!running_) return true;
    running_ = !Shell(std::string(kBin) + "/pg_ctl -w -s -m fast -D " + folder_ + "/data stop");
    return !running_;
  }

  // The server's processes: the postmaster and its children.
  std::vector<pid_t> Processes() const {
    std::vector<pid_t> pids;
    std::ifstream pid_file(folder_ + "/data/postmaster.pid");
    pid_t postmaster = 0;
    if (!(pid_file >> postmaster)) return pids;
    pids.push_back(postmaster);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // "pid (name) state ppid ...": the name may hold blanks.
      const size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      pid_t parent = 0;
      if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
          parent == postmaster) {
        pids.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
      }
    }
    return pids;
  }
  // Sends `signal` to every process of the server: SIGSTOP stands for a
  // server cut off by the network, SIGCONT brings it back.
  void Signal(int signal) const {
    for (const pid_t pid : Processes()) kill(pid, signal);
  }
  // The server's socket, where clients connect.
  std::string SocketPath() const { return folder_ + "/.s.PGSQL.5432"; }

  // The URL of database `name`, made when missing.
  std::string Url(const std::string& name = "volmar") {
    const std::string admin = UrlOf("postgres");
    PGconn* conn = PQconnectdb(admin.c_str());
    if (PQstatus(conn) == CONNECTION_OK) {
      // Test names only: letters, digits and underscores.
      PQclear(PQexec(conn, ("CREATE DATABASE " + name).c_str()));
    }
    PQfinish(conn);
    return UrlOf(name);
  }

  // Runs `sql` on database `name` and returns the first column of the first
  // row, or the error.
  std::string Query(const std::string& name, const std::string& sql) {
    PGconn* conn = PQconnectdb(UrlOf(name).c_str());
    std::string value;
    PGresult* result = PQexec(conn, sql.c_str());
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0) {
      value = PQgetvalue(result, 0, 0);
    } else {
      value = PQerrorMessage(conn);
    }
    PQclear(result);
    PQfinish(conn);
    return value;
  }

 private:
  std::string UrlOf(const std::string& name) const {
    return "postgresql:///" + name + "?host=" + folder_ + "&user=volmar";
  }
  bool Shell(const std::string& command) const {
    return std::system((as_ + command + " >>" + folder_ + "/commands.log 2>&1").c_str()) == 0;
  }

  std::string folder_;
  std::string as_;
  bool ok_ = false;
  bool running_ = false;
};

}  // namespace volmar::testing
