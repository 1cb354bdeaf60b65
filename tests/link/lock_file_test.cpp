// Lock files of other terminal programs: read, never written, and counted
// only while the process they name still runs.
#include "link/port/lock_file.h"

#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

#include "link/clock.h"
#include "link/port/posix_port.h"
#include "tests/support/row_name.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

// A process number that no process has any more.
long GoneProcess() {
  // The child exits at once and is then waited for; until that wait it would remain as a zombie
  // and its number would still be in use. It leaves by _exit so that it does not run the parent's
  // exit handlers or flush its buffers a second time.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

class LockDirectory {
 public:
  LockDirectory() { std::filesystem::create_directory(path_); }
  const std::string& path() const { return path_; }

  // The stream is a temporary, so the file is closed and complete when this returns. Writing again
  // for the same device replaces the content. Binary mode and a std::string keep the zero bytes of
  // a native int.
  void Write(const std::string& device, const std::string& content) const {
    std::ofstream(path_ + "/" + LockFileName(device), std::ios::binary) << content;
  }

 private:
  ScratchFolder folder_;
  // Declared after folder_, which it is built from; the constructor then creates the directory.
  const std::string path_ = folder_.Path("lock");
};

// Ten columns, padded with blanks on the left, and a newline: 25910 becomes five blanks, the five
// digits and the line end.
std::string TenDigits(long process) {
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", process);
  return text;
}

// The four bytes of the number in the machine's own order, with no newline.
std::string NativeInt(long process) {
  const auto value = static_cast<int32_t>(process);
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

struct LockCase {
  const char* name;
  std::string content;  // empty: no lock file
  // 0 when no running process other than this one holds the lock.
  long owner;
};

void PrintTo(const LockCase& row, std::ostream* out) {
  *out << row.name;
}

class LockFile : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockFile, NamesTheProcessThatStillRuns) {
  const LockDirectory locks;
  // Empty content stands for no file at all, not for an empty file; that is covered by the fixed
  // contents further down.
  if (!GetParam().content.empty()) locks.Write("/dev/ttyS7", GetParam().content);
  EXPECT_EQ(LockFileOwner(locks.path(), "/dev/ttyS7"), GetParam().owner);
  // Only read: the file is as it was, and none is made where there was none.
  struct stat info {};
  // The name is written out here instead of taken from LockFileName, so the check does not depend
  // on that function alone.
  const bool exists = ::stat((locks.path() + "/LCK..ttyS7").c_str(), &info) == 0;
  EXPECT_EQ(exists, !GetParam().content.empty());
}

// The parent serves as the other program: it runs while the suite does, and it is not this
// process, whose own number counts as no owner.
const long kParent = ::getppid();
const long kGone = GoneProcess();

// The first three forms must all yield the parent. The rest give 0 for different reasons: the
// process has ended, it is this one, the number is not positive, the text is no number, or, as
// with twenty nines, it does not fit.
INSTANTIATE_TEST_SUITE_P(Contents, LockFile,
                         ::testing::Values(LockCase{"None", "", 0},
                                           LockCase{"TenDigits", TenDigits(kParent), kParent},
                                           LockCase{"Plain", std::to_string(kParent), kParent},
                                           LockCase{"NativeInt", NativeInt(kParent), kParent},
                                           LockCase{"ProcessGone", TenDigits(kGone), 0},
                                           LockCase{"ThisProcess", TenDigits(::getpid()), 0},
                                           LockCase{"Zero", TenDigits(0), 0},
                                           LockCase{"Negative", "-5\n", 0},
                                           LockCase{"Garbage", "not a number\n", 0},
                                           LockCase{"Huge", "99999999999999999999\n", 0},
                                           LockCase{"Long", std::string(100000, '7'), 0}),
                         RowName<LockCase>);

// Read from fixed bytes, so that a native int whose low bytes are ASCII digits
// is always among them, whatever process number the suite runs under.
TEST(LockFile, ContentsNameAProcessInEitherForm) {
  using namespace std::string_view_literals;
  // The sv suffix keeps embedded zero bytes, which a plain C string would end at. 25910 is 0x6536,
  // so its low bytes on a little-endian machine are the characters 6 and e: read as text, that row
  // would wrongly give 6. Four 0xff bytes are -1, which names no process.
  const struct {
    std::string_view contents;
    long process;
  } rows[] = {
      {"     25910\n"sv, 25910},
      {"25910"sv, 25910},
      {"123\n"sv, 123},
      {"6e\0\0"sv, 25910},
      {"\x01\0\0\0"sv, 1},
      {"\xff\xff\xff\xff"sv, 0},
      {"\0\0\0\0"sv, 0},
      {""sv, 0},
      {std::string_view("7777777777777777777777777777777"), 0},
  };
  for (const auto& row : rows)
    EXPECT_EQ(LockFileProcess(row.contents), row.process) << row.contents;
}

TEST(LockFile, NameIsTheDevicesNameAndALinkCountsByWhatItLeadsTo) {
  EXPECT_EQ(LockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
  const LockDirectory locks;
  const std::string link = locks.path() + "/my-adapter";
  // The lock is written for /dev/null but asked for through the link, so it is found only if the
  // link is followed first.
  ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
  locks.Write("/dev/null", TenDigits(kParent));
  EXPECT_EQ(LockFileOwner(locks.path(), link), kParent);
}

// A pseudo-terminal that nothing holds but another program's lock file.
TEST(LockFile, APortLockedByARunningProgramIsBusyAndAStaleLockIsIgnored) {
  int master = -1;
  int slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  const LockDirectory locks;
  VirtualClock clock;

  locks.Write(name, TenDigits(kParent));
  PortStatus status;
  // The pseudo-terminal itself could be opened; the lock file alone makes this fail, and its owner
  // is reported in the status.
  EXPECT_EQ(PosixPort::Open(name, clock, &status, locks.path()), nullptr);
  EXPECT_EQ(status.error, PortError::Busy);
  EXPECT_EQ(status.lock_owner, kParent);

  // Replaces the lock above with one naming an ended process. The same status object is passed
  // again, so the check after it also shows that a successful open clears the earlier Busy.
  locks.Write(name, TenDigits(kGone));
  EXPECT_NE(PosixPort::Open(name, clock, &status, locks.path()), nullptr);
  EXPECT_TRUE(status.ok());
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace volmar::testing
