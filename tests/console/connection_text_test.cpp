// What the status bar says as a port's device goes, comes back held, or is
// there again.
#include "console/connection_text.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/qt_print.h"
#include "tests/support/row_name.h"

namespace volmar::testing {
namespace {

// Compares the whole status bar sentence for a table of connection states, one test for each row.
// A row builds its ConnectionState with State() or Moved(), and the single test body passes it to
// ConnectionText under the port name com1:. The rows vary the connection, the error and its errno,
// the retry interval, the lasting flag, the USB socket and the likely holder, so a change of
// wording in one branch fails only the rows that reach it.
struct ConnectionCase {
  const char* name;
  ConnectionState state;
  const char* text;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes.
void PrintTo(const ConnectionCase& row, std::ostream* out) {
  *out << row.name;
}

class ConnectionTextTest : public ::testing::TestWithParam<ConnectionCase> {};

TEST_P(ConnectionTextTest, Says) {
  EXPECT_EQ(ConnectionText("com1:", GetParam().state), QString::fromUtf8(GetParam().text));
}

// The defaults stand for a refusal that may pass and has no suspected holder. retry_ms is in
// milliseconds: 2000 reads "in 2 s", and 0 for a gone device drops the sentence about looking for
// it.
ConnectionState State(Connection connection, PortStatus reason, uint32_t retry_ms,
                      bool lasting = false, LikelyHolder holder = LikelyHolder::None) {
  ConnectionState state{connection, reason, "/dev/ttyUSB0", retry_ms, lasting, {}, {}};
  state.likely_holder = holder;
  return state;
}

// Connected alone reads "is back and set up as before"; with both sockets filled in, the move from
// 1-2 to 1-4.1 goes into the middle of that sentence.
ConnectionState Moved() {
  ConnectionState state = State(Connection::Connected, {}, 0);
  state.moved_from = "1-2";
  state.moved_to = "1-4.1";
  return state;
}

// An errno of 0 reads "hung up" instead of a system text. The lasting flag drops "yet" and turns
// "in 8 s" into "every 8 s".
INSTANTIATE_TEST_SUITE_P(
    States, ConnectionTextTest,
    ::testing::Values(
        ConnectionCase{"GoneWithEio", State(Connection::Gone, {PortError::Gone, EIO}, 1000),
                       "com1: /dev/ttyUSB0 is gone (Input/output error). Looking for it every "
                       "second."},
        ConnectionCase{"HungUp", State(Connection::Gone, {PortError::Gone, 0}, 1000),
                       "com1: /dev/ttyUSB0 is gone (hung up). Looking for it every second."},
        ConnectionCase{"GoneForGood", State(Connection::Gone, {PortError::Gone, ENODEV}, 0),
                       "com1: /dev/ttyUSB0 is gone (No such device)."},
        ConnectionCase{"RootOnly",
                       State(Connection::Held, {PortError::PermissionDenied, EACCES}, 2000),
                       "com1: /dev/ttyUSB0 is back but cannot be opened yet: permission denied. "
                       "Trying again in 2 s."},
        ConnectionCase{"HeldByALockFile",
                       State(Connection::Held, {PortError::Busy, EBUSY, 4242}, 8000, true),
                       "com1: /dev/ttyUSB0 is back but cannot be opened: held by process 4242. "
                       "Trying again every 8 s."},
        ConnectionCase{"Back", State(Connection::Connected, {}, 0),
                       "com1: /dev/ttyUSB0 is back and set up as before."},
        ConnectionCase{"BackInAnotherSocket", Moved(),
                       "com1: /dev/ttyUSB0 is back, moved from USB 1-2 to USB 1-4.1, and set up "
                       "as before."},
        ConnectionCase{
            "ACh340GoneMayBeBrltty's",
            State(Connection::Gone, {PortError::Gone, 0}, 1000, false, LikelyHolder::Brltty),
            "com1: /dev/ttyUSB0 is gone (hung up). Looking for it every second. If it "
            "was not unplugged, brltty most likely took it for a braille display: sudo "
            "apt remove brltty"},
        ConnectionCase{"ACdcAcmHeldMayBeModemManager's",
                       State(Connection::Held, {PortError::Busy, EBUSY}, 1000, false,
                             LikelyHolder::ModemManager),
                       "com1: /dev/ttyUSB0 is back but cannot be opened yet: held by another "
                       "program. Trying again in 1 s. ModemManager most likely probes it; the "
                       "README's udev rule keeps it off, or: sudo systemctl stop ModemManager"}),
    RowName<ConnectionCase>);

}  // namespace
}  // namespace volmar::testing
