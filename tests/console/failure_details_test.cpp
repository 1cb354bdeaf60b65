// Why something failed, as the operator reads it below a message box's own
// text: the data file's path and the system's reason under "Dosya Hata!",
// the device and the reason under " Portu Koşullanamadı...".
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/failure_details.h"
#include "console/station/station_window.h"
#include "link/port/host_port_provider.h"
#include "link/port/lock_file.h"
#include "link/port/posix_port.h"
#include "tests/support/console_fixture.h"
#include "tests/support/fake_serial_tree.h"
#include "tests/support/qt_print.h"
#include "tests/support/row_name.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_slot.h"

namespace volmar::testing {
namespace {

// One way for the chosen file to fail to open, with the system's own words for it.
struct FileCase {
  const char* name;
  const char* made;  // "dir": a directory; "below-file": a path below a plain file; "": nothing
  const char* reason;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in FileCase's namespace; without it a failing row is shown as raw bytes.
void PrintTo(const FileCase& row, std::ostream* out) {
  *out << row.name;
}

// ConsoleTest is already a fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second ::testing::Test base.
class FileFailureDetails : public ConsoleTest, public ::testing::WithParamInterface<FileCase> {
 protected:
  // Gives a path whose opening fails in the way `made` names. "dir" makes the directory "chosen"
  // and returns it, "below-file" returns "chosen/data.prn" where "chosen" is a plain file, and
  // anything else returns "chosen.prn", which is never created.
  std::string Make(const std::string& made) {
    const std::string path = folder_.Path("chosen");
    if (made == "dir") {
      ::mkdir(path.c_str(), 0700);
      return path;
    }
    if (made == "below-file") {
      // The unnamed stream creates an empty file and closes it at the end of the statement, so the
      // file is there before the path below it is used.
      std::ofstream{path};
      return path + "/data.prn";
    }
    return path + ".prn";
  }

 private:
  ScratchFolder folder_;
};

TEST_P(FileFailureDetails, DosyaHataWithThePathAndTheReason) {
  Kosulla();
  // Kosulla leaves boxes of its own. They are cleared so that the whole-vector comparisons below
  // prove that FLASH showed exactly one box.
  dialogs.messages.clear();
  dialogs.details.clear();
  const std::string path = Make(GetParam().made);
  // Queued before the trigger, because the file question is asked and answered while FLASH's
  // handler runs.
  dialogs.files.push_back(QString::fromStdString(path));
  form.ui.FLASH->trigger();
  EXPECT_EQ(dialogs.messages, std::vector<QString>{"Dosya Hata!"});
  // The two-argument arg() fills both markers in one pass, so a percent sign in the path cannot be
  // taken for the second marker.
  EXPECT_EQ(dialogs.details, std::vector<QString>{QStringLiteral("File: %1\nReason: %2")
                                                      .arg(QString::fromStdString(path),
                                                           QString::fromUtf8(GetParam().reason))});
}

// The reasons are the C library's English texts for ENOENT, EISDIR and ENOTDIR, so these rows
// depend on the language of the system's messages.
INSTANTIATE_TEST_SUITE_P(Files, FileFailureDetails,
                         ::testing::Values(FileCase{"Missing", "", "No such file or directory"},
                                           FileCase{"Directory", "dir", "Is a directory"},
                                           FileCase{"BelowAFile", "below-file", "Not a directory"}),
                         RowName<FileCase>);

// A port that cannot be set up, on real devices behind "com1:".
enum class Device {
  Missing,
  // Opens without trouble but answers no terminal call, so the failure comes after the open, as
  // ENOTTY.
  NotATerminal,
  PermissionDenied,
  // Held open by this process itself, with no lock file written.
  HeldByAnotherOpen,
  // The lock file names a process that is alive and is not this one.
  LockedByAProgram,
  // The lock file names a process that has ended, which must not keep the port from being set up.
  StaleLock
};

// One device behind com1: and the reason the box should give for it.
struct PortCase {
  const char* name;
  Device device;
  const char* reason;  // %1: the running test's parent process; "" for a port set up
};

void PrintTo(const PortCase& row, std::ostream* out) {
  *out << row.name;
}

// Owns a pseudo-terminal pair, whose slave end plays the serial device, and a private lock folder,
// so no row touches the machine's own ports or locks. The name hides the function
// volmar::PortFailureDetails inside this namespace, so calls to that function must be qualified.
class PortFailureDetails : public ::testing::TestWithParam<PortCase> {
 protected:
  PortFailureDetails() {
    char name[256] = {};
    // openpty writes the slave's path into `name`; the two null pointers leave the terminal
    // settings and window size at their defaults. EXPECT is used because ASSERT's return statement
    // does not compile in a constructor.
    EXPECT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    pty_ = name;
    // WriteLock's stream creates a file but not the folder around it. locks_ is already set here,
    // since members are initialised before the constructor's body runs.
    std::filesystem::create_directory(locks_);
  }
  // Both ends stay open for the whole test: once the master is closed the slave's device can no
  // longer be used.
  ~PortFailureDetails() override {
    ::close(slave_);
    ::close(master_);
  }

  // The device behind "com1:" for the row, set up as the row says.
  std::string Prepare(Device device) {
    // Every case returns the path to put behind com1:, and some first change the state around it.
    // A new enumerator needs a case here, or the provider is given an empty path.
    switch (device) {
      case Device::Missing:
        return "/dev/volmar-no-such-port";
      case Device::NotATerminal:
        return "/dev/null";
      case Device::PermissionDenied:
        // Read-only whoever opens it, root too.
        return "/sys/devices/system/cpu/online";
      case Device::HeldByAnotherOpen:
        // Kept in a member and not a local, so the port is still open when the test tries to open
        // the same device again.
        held_ = PosixPort::Open(pty_, time);
        EXPECT_NE(held_, nullptr);
        return pty_;
      case Device::LockedByAProgram:
        // The parent process outlives the running test, and the expected reason is built from the
        // same getppid().
        WriteLock(::getppid());
        return pty_;
      case Device::StaleLock:
        WriteLock(GoneProcess());
        return pty_;
    }
    // Reached by none of the enumerators above; it gives the function a value on the path after
    // the switch.
    return {};
  }

  // Writes the process number as decimal text and a newline, for example "4711\n", under the name
  // LockFileName gives the device. The unnamed stream is flushed and closed when the statement
  // ends, so a reader finds the file whole.
  void WriteLock(long process) {
    std::ofstream(locks_ + "/" + LockFileName(pty_)) << process << '\n';
  }

  // Returns the number of a process that has certainly ended: the child exits at once and waitpid
  // reaps it. Without the wait it would remain as a zombie, whose number still counts as existing.
  static long GoneProcess() {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and output buffers the child inherited from the test program,
    // which would otherwise run or be written twice.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string pty_;
  ScratchFolder scratch_;
  // Initialised from scratch_, so it must stay declared after it.
  const std::string locks_ = scratch_.Path("lock");
  VirtualClock time;
  // Empty unless a test needs the device busy.
  std::unique_ptr<PosixPort> held_;
  ScriptedDialogs dialogs;
};

TEST_P(PortFailureDetails, KosullaNamesTheDeviceAndTheReason) {
  const std::string device = Prepare(GetParam().device);
  // com2: points at a path that does not exist, so only com1: can be set up in this test.
  PosixPortProvider ports({{"com1:", device}, {"com2:", "/dev/volmar-no-such-port"}}, time, locks_);
  TForm1 form(time, ports, dialogs);
  form.ui.comini->trigger();

  // The chained calls fill the lowest marker first: %1 becomes the parent's process number, then
  // %2 the lock file's name. Reasons without markers come through unchanged, with only a warning
  // from Qt.
  const QString reason = QString::fromUtf8(GetParam().reason)
                             .arg(::getppid())
                             .arg(QString::fromStdString(LockFileName(pty_)));
  // An empty reason marks the row whose port is set up. The box still appears once, with empty
  // details, hence a vector of one empty string and not an empty vector.
  if (reason.isEmpty()) {
    EXPECT_EQ(dialogs.messages, std::vector<QString>{"com1: Portu Koşullandı..."});
    EXPECT_EQ(dialogs.details, std::vector<QString>{""});
    return;
  }
  EXPECT_EQ(dialogs.messages, std::vector<QString>{"com1: Portu Koşullanamadı..."});
  EXPECT_EQ(
      dialogs.details,
      std::vector<QString>{
          QStringLiteral("Device: %1\nReason: %2").arg(QString::fromStdString(device), reason)});
}

// The text in parentheses is the system's message for the errno. The lock file row has none,
// because there the refusal comes from the file's content and not from a failed call.
INSTANTIATE_TEST_SUITE_P(
    Devices, PortFailureDetails,
    ::testing::Values(
        PortCase{"Missing", Device::Missing,
                 "the device does not exist (No such file or directory)"},
        PortCase{"NotATerminal", Device::NotATerminal,
                 "not a serial device (Inappropriate ioctl for device)"},
        PortCase{"PermissionDenied", Device::PermissionDenied,
                 "permission denied (Permission denied)\n"
                 "Serial devices belong to the group dialout. Add your account to it, then log "
                 "out and in again:\n"
                 "sudo usermod -aG dialout $USER"},
        PortCase{"HeldByAnotherOpen", Device::HeldByAnotherOpen,
                 "held by another program (Resource temporarily unavailable)"},
        PortCase{"LockedByAProgram", Device::LockedByAProgram,
                 "held by another program: process %1, by its lock file %2"},
        PortCase{"StaleLock", Device::StaleLock, ""}),
    RowName<PortCase>);

// A plain TEST_F on a parameterised fixture runs once and has no parameter, so GetParam() must not
// be called in it.
TEST_F(PortFailureDetails, Inirs232NamesTheOtherDevice) {
  PosixPortProvider ports({{"com1:", pty_}, {"com2:", "/dev/null"}}, time, locks_);
  TForm1 form(time, ports, dialogs);
  form.ui.comini->trigger();
  form.ui.INIRS232->trigger();
  EXPECT_EQ(dialogs.messages,
            (std::vector<QString>{"com1: Portu Koşullandı...", "com2: Portu Koşullanamadı..."}));
  EXPECT_EQ(dialogs.details, (std::vector<QString>{"",
                                                   "Device: /dev/null\nReason: not a serial device "
                                                   "(Inappropriate ioctl for device)"}));
}

// A Station window's slot holds its port open in this same process, where
// no other program's descriptor is to be found: the box names the slot when
// it is on that device, and another program when it is not.
TEST_F(PortFailureDetails, KosullaOnAPortASlotHoldsNamesTheSlot) {
  // The "%2" in the slot's name must reach the box as written: text put in by one arg() call must
  // not be read as a marker by a later one.
  const struct {
    const char* slot_device;  // "": the held device
    const char* reason;
  } rows[] = {
      {"", "held by the Station window's slot Jig %2"},
      {"/dev/volmar-elsewhere", "held by another program (Resource temporarily unavailable)"},
  };
  // The test opens the device itself, in both rows; only the path given to the slot differs, so
  // that path alone decides which reason is expected.
  held_ = PosixPort::Open(pty_, time);
  ASSERT_NE(held_, nullptr);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    const std::string slot_device = *row.slot_device == 0 ? pty_ : row.slot_device;
    PosixPortProvider ports({{"com1:", pty_}, {"com2:", "/dev/volmar-no-such-port"}}, time, locks_);
    // Fresh for each row, as the fixture's own dialogs would carry the first row's boxes into the
    // second.
    ScriptedDialogs boxes;
    TForm1 form(time, ports, boxes);
    StationWindow::Options options;
    options.fixtures = {{slot_device, "Jig %2", 1}};
    options.make_slot = [](const SlotPort& port, const plans::Plan&, const plans::PinnedFiles&) {
      return std::make_unique<ScriptedSlot>(QString::fromStdString(port.name),
                                            QString::fromStdString(port.port), port.port,
                                            std::vector<ScriptedSlot::Step>{});
    };
    // The window is attached, shown and given its plan before com1: is tried, so that its slot is
    // there when the reason is worked out.
    form.AttachStation(std::move(options));
    form.ShowStationWindow();
    ASSERT_TRUE(form.station_window()->ChoosePlan(QStringLiteral(VOLMAR_EXAMPLE_PLAN)));
    form.ui.comini->trigger();
    EXPECT_EQ(boxes.messages, std::vector<QString>{"com1: Portu Koşullanamadı..."});
    EXPECT_EQ(boxes.details, std::vector<QString>{QStringLiteral("Device: %1\nReason: %2")
                                                      .arg(QString::fromStdString(pty_),
                                                           QString::fromUtf8(row.reason))});
  }
}

// The host's ports by the mapping, on a laptop's tree in a scratch folder:
// placeholder on-board nodes and one USB adapter.
class HostPortDetails : public ::testing::Test {
 protected:
  // Runs after the members below are built, so the nodes appear when the provider and the form
  // already exist; the tests therefore also show that ports are looked up when they are set up.
  HostPortDetails() {
    tree.AddOnBoard("ttyS0", UartAnswer::Placeholder);
    tree.AddOnBoard("ttyS1", UartAnswer::Placeholder);
    tree.AddUsb("ttyUSB0", {.usb_path = "1-2", .serial = "A1"});
  }
  // Expected texts take their paths from here, because the nodes lie in the fake tree and not in
  // /dev.
  QString Node(const char* name) const { return QString::fromStdString(tree.node(name)); }

  FakeSerialTree tree;
  VirtualClock time;
  // Built from `time` and `tree`, and used by `form` below, so the order of these members matters.
  HostPortProvider ports{time, tree.Host()};
  ScriptedDialogs dialogs;
  TForm1 form{time, ports, dialogs};
};

TEST_F(HostPortDetails, KosullaNamesTheAdapterAndInirs232TheNodesPassedOver) {
  // Puts a terminal behind the node so that com1: can be opened. com2: then finds no candidate:
  // the adapter is taken and both on-board nodes are placeholders.
  tree.BindTerminal("ttyUSB0");
  form.ui.comini->trigger();
  form.ui.INIRS232->trigger();
  EXPECT_EQ(dialogs.messages,
            (std::vector<QString>{"com1: Portu Koşullandı...", "com2: Portu Koşullanamadı..."}));
  EXPECT_EQ(dialogs.details,
            (std::vector<QString>{
                QStringLiteral("Device: %1\n"
                               "Driver: usbserial_generic\n"
                               "USB adapter: Example Devices USB serial cable (1d6b:0f01), "
                               "serial number A1, at USB 1-2 interface 0")
                    .arg(Node("ttyUSB0")),
                QStringLiteral("Device: none for com2:\n"
                               "Reason: the device does not exist (No such file or directory)\n"
                               "Passed over:\n"
                               "%1: it is com1:\n"
                               "%2, %3: no UART behind the node")
                    .arg(Node("ttyUSB0"), Node("ttyS0"), Node("ttyS1"))}));
}

TEST_F(HostPortDetails, AnAdapterThatCannotBeOpenedIsNamedWithTheReason) {
  // Read-only whoever opens it, root too.
  std::filesystem::remove(tree.node("ttyUSB0"));
  // The name has to be free before the link is made, hence the removal above. The driver and
  // adapter lines are still expected, since they describe the device and do not depend on opening
  // it.
  std::filesystem::create_symlink("/sys/devices/system/cpu/online", tree.node("ttyUSB0"));
  form.ui.comini->trigger();
  EXPECT_EQ(dialogs.messages, std::vector<QString>{"com1: Portu Koşullanamadı..."});
  EXPECT_EQ(dialogs.details,
            std::vector<QString>{
                QStringLiteral("Device: %1\n"
                               "Driver: usbserial_generic\n"
                               "USB adapter: Example Devices USB serial cable (1d6b:0f01), "
                               "serial number A1, at USB 1-2 interface 0\n"
                               "Reason: permission denied (Permission denied)\n"
                               "Serial devices belong to the group dialout. Add your account to "
                               "it, then log out and in again:\n"
                               "sudo usermod -aG dialout $USER\n"
                               "Passed over:\n"
                               "%2, %3: no UART behind the node")
                    .arg(Node("ttyUSB0"), Node("ttyS0"), Node("ttyS1"))});
}

// A refused open names the node's own group (uucp here, as on Arch), and
// tells an account that is in it but whose login started before.
struct GroupCase {
  const char* name;
  // Whether the running login carries the group, which can differ from what the group file says.
  bool in_this_login;
  std::vector<std::string> members;  // of the group, as the group file lists them
  const char* advice;
};

void PrintTo(const GroupCase& row, std::ostream* out) {
  *out << row.name;
}

class PermissionAdvice : public ::testing::TestWithParam<GroupCase> {};

// Calls the text function directly with a hand-made result, so no port is opened and no group of
// the machine matters.
TEST_P(PermissionAdvice, NamesTheNodesGroup) {
  ScratchFolder folder;
  const std::string node = folder.Path("ttyUSB0");
  std::ofstream{node};
  struct stat made {};
  ASSERT_EQ(::stat(node.c_str(), &made), 0);
  // The number is whatever group the scratch file was given; only the lookup below calls it
  // "uucp", so the test does not need such a group to exist.
  const gid_t group = made.st_gid;
  // An account "tekniker" with no groups in its login, and a lookup that knows just the node's
  // group and returns nullopt for other numbers.
  Account account{"tekniker", {}, [group](gid_t id) -> std::optional<Account::Group> {
                    if (id != group) return std::nullopt;
                    return Account::Group{"uucp", GetParam().members};
                  }};
  if (GetParam().in_this_login) account.groups.push_back(group);
  PortSetupResult result{"com1:", {PortError::PermissionDenied, EACCES}, node, {}, {}};

  // Qualified because the fixture class of the same name hides the function here.
  EXPECT_EQ(volmar::PortFailureDetails(result, 57600, account),
            QStringLiteral("Device: %1\nReason: permission denied (Permission denied)\n%2")
                .arg(QString::fromStdString(node), QString::fromUtf8(GetParam().advice)));
}

// The first two rows differ only in whether "tekniker" is listed in the group, which turns the
// advice from joining it to logging in again. The third has the group in its login too.
INSTANTIATE_TEST_SUITE_P(
    Accounts, PermissionAdvice,
    ::testing::Values(
        GroupCase{"OutsideTheGroup",
                  false,
                  {"someone"},
                  "The device belongs to the group uucp. Add your account to it, then log out "
                  "and in again:\nsudo usermod -aG uucp $USER"},
        GroupCase{"AddedButNotInThisLogin",
                  false,
                  {"someone", "tekniker"},
                  "Your account is in the group uucp, but not in this login: log out and in "
                  "again."},
        // The group is not what refuses: the general advice.
        GroupCase{"InTheGroup",
                  true,
                  {"tekniker"},
                  "Serial devices belong to the group dialout. Add your account to it, then log "
                  "out and in again:\nsudo usermod -aG dialout $USER"}),
    RowName<GroupCase>);

// The ModemManager advice goes with the cdc_acm driver and a busy port. EBUSY also has another
// system text than the EAGAIN seen when a second open is refused.
TEST(BusyAdvice, ABusyCdcAcmAdapterNamesModemManagerAndTheFix) {
  SerialPortFacts facts;
  facts.name = "ttyACM0";
  facts.path = "/dev/ttyACM0";
  facts.driver = "cdc_acm";
  facts.usb = true;
  // The empty fifth value is the serial number, which the text must give as "no serial number" and
  // not as a blank.
  facts.usb_facts = {"2e8a", "000a", "Example", "Pico", "", "1-2", 0};
  PortSetupResult result{"com1:", {PortError::Busy, EBUSY}, facts.path, facts, {}};
  EXPECT_EQ(volmar::PortFailureDetails(result, 57600),
            "Device: /dev/ttyACM0\n"
            "Driver: cdc_acm\n"
            "USB adapter: Example Pico (2e8a:000a), no serial number, at USB 1-2 interface 0\n"
            "Reason: held by another program (Device or resource busy), most likely "
            "ModemManager, which probes CDC-ACM devices as modems. Keep it off the adapter with a "
            "udev rule (ENV{ID_MM_DEVICE_IGNORE}=\"1\", see the README), or stop it:\n"
            "sudo systemctl stop ModemManager");
}

}  // namespace
}  // namespace volmar::testing
