// Why something failed, as the operator reads it below a message box's own
// text: the data file's path and the system's reason under "Dosya Hata!".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <fstream>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "qt_print.h"
#include "row_name.h"

namespace volmar::testing {
namespace {

struct FileCase {
  const char* name;
  const char* made;  // "dir": a directory; "below-file": a path below a plain file; "": nothing
  const char* reason;
};

void PrintTo(const FileCase& row, std::ostream* out) {
  *out << row.name;
}

class FileFailureDetails : public ConsoleTest, public ::testing::WithParamInterface<FileCase> {
 protected:
  std::string Make(const std::string& made) {
    const std::string path = ::testing::TempDir() + "volmar-details-" + GetParam().name;
    if (made == "dir") {
      ::mkdir(path.c_str(), 0700);
      return path;
    }
    if (made == "below-file") {
      std::ofstream{path};
      return path + "/data.prn";
    }
    return path + ".prn";
  }
};

TEST_P(FileFailureDetails, DosyaHataWithThePathAndTheReason) {
  Kosulla();
  dialogs.messages.clear();
  dialogs.details.clear();
  const std::string path = Make(GetParam().made);
  dialogs.files.push_back(QString::fromStdString(path));
  form.FLASH->trigger();
  EXPECT_EQ(dialogs.messages, std::vector<QString>{"Dosya Hata!"});
  EXPECT_EQ(dialogs.details, std::vector<QString>{QStringLiteral("File: %1\nReason: %2")
                                                      .arg(QString::fromStdString(path),
                                                           QString::fromUtf8(GetParam().reason))});
}

INSTANTIATE_TEST_SUITE_P(Files, FileFailureDetails,
                         ::testing::Values(FileCase{"Missing", "", "No such file or directory"},
                                           FileCase{"Directory", "dir", "Is a directory"},
                                           FileCase{"BelowAFile", "below-file", "Not a directory"}),
                         RowName<FileCase>);

}  // namespace
}  // namespace volmar::testing
