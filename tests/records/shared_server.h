// One PostgreSQL server for all the tests of the program, started at first
// use and stopped when the program ends.
#pragma once

#include "tests/support/postgres_server.h"

namespace volmar::testing {

inline PostgresServer& SharedServer() {
  static PostgresServer server;
  return server;
}

}  // namespace volmar::testing
