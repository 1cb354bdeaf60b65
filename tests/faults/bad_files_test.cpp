// Firmware images and data files of every awkward size and kind, through the
// window's menus, against a simulated terminal on virtual time: each is read
// up to its limit, sent whole or refused with "Dosya Hata!", never more.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/console_fixture.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

enum class Menu { Setup, Flash, Rs232 };

const std::vector<QString>& kFileErrorOnly() {
  static const std::vector<QString> messages{"Dosya Hata!"};
  return messages;
}

// What the path chosen in the file dialog leads to.
enum class Chosen {
  File,  // a file of `size` bytes
  Directory,
  Missing,      // nothing at that path
  ThroughAFile  // a path that goes on below a plain file
};

struct BadFileCase {
  const char* name;
  Menu menu;
  Chosen chosen;
  long size;        // bytes in the file, when it is one
  size_t requests;  // of the procedure's own data command
  std::vector<QString> messages;
};

void PrintTo(const BadFileCase& row, std::ostream* out) {
  *out << row.name;
}

class BadFiles : public ConsoleTest, public ::testing::WithParamInterface<BadFileCase> {
 protected:
  std::string MakeFile(Chosen chosen, long size) {
    const std::string path = folder_.Path("chosen");
    switch (chosen) {
      case Chosen::Directory:
        ::mkdir(path.c_str(), 0700);
        return path;
      case Chosen::Missing:
        return path;
      case Chosen::ThroughAFile: {
        std::ofstream{path};
        return path + "/inside";
      }
      case Chosen::File:
        break;
    }
    std::ofstream data(path, std::ios::binary | std::ios::trunc);
    for (long i = 0; i < size; ++i) data.put(static_cast<char>(i));
    return path;
  }

 private:
  ScratchFolder folder_;
};

TEST_P(BadFiles, ReadUpToTheLimitOrRefused) {
  const BadFileCase& row = GetParam();
  Kosulla();
  dialogs.messages.clear();
  dialogs.files.push_back(QString::fromStdString(MakeFile(row.chosen, row.size)));
  const size_t from = line.Requests().size();
  QAction* menu = row.menu == Menu::Setup   ? form.ui.SETUP
                  : row.menu == Menu::Flash ? form.ui.FLASH
                                            : form.ui.RS232;
  menu->trigger();

  const uint8_t data_command = row.menu == Menu::Setup ? 3 : row.menu == Menu::Flash ? 17 : 85;
  size_t data_requests = 0;
  for (uint8_t command : Commands(from)) data_requests += command == data_command;
  EXPECT_EQ(data_requests, row.requests);
  EXPECT_EQ(dialogs.messages, row.messages);
  if (row.messages == kFileErrorOnly()) {
    EXPECT_EQ(line.Requests().size(), from);  // a refused file sends nothing at all
  }
}

const std::vector<QString> kNone;
const std::vector<QString> kFileError = kFileErrorOnly();
const std::vector<QString> kProgrammed{"QTN Programlandı"};

INSTANTIATE_TEST_SUITE_P(
    Files, BadFiles,
    ::testing::Values(
        BadFileCase{"ImageEmpty", Menu::Setup, Chosen::File, 0, 865, kProgrammed},
        BadFileCase{"ImageOneByte", Menu::Setup, Chosen::File, 1, 865, kProgrammed},
        BadFileCase{"ImageAtLimit", Menu::Setup, Chosen::File, 65536, 865, kProgrammed},
        BadFileCase{"ImageOverLimit", Menu::Setup, Chosen::File, 65537, 865, kProgrammed},
        BadFileCase{"ImageDirectory", Menu::Setup, Chosen::Directory, 0, 0, kFileError},
        BadFileCase{"ImageMissing", Menu::Setup, Chosen::Missing, 0, 0, kFileError},
        BadFileCase{"ImageThroughAFile", Menu::Setup, Chosen::ThroughAFile, 0, 0, kFileError},
        BadFileCase{"EepromEmpty", Menu::Flash, Chosen::File, 0, 0, kNone},
        BadFileCase{"EepromOneByte", Menu::Flash, Chosen::File, 1, 1, kNone},
        BadFileCase{"EepromAtLimit", Menu::Flash, Chosen::File, 32768, 512, kNone},
        BadFileCase{"EepromOverLimit", Menu::Flash, Chosen::File, 32769, 512, kNone},
        BadFileCase{"EepromDirectory", Menu::Flash, Chosen::Directory, 0, 0, kFileError},
        BadFileCase{"EepromMissing", Menu::Flash, Chosen::Missing, 0, 0, kFileError},
        BadFileCase{"Rs232Empty", Menu::Rs232, Chosen::File, 0, 0, kNone},
        BadFileCase{"Rs232OneByte", Menu::Rs232, Chosen::File, 1, 1, kNone},
        BadFileCase{"Rs232AtLimit", Menu::Rs232, Chosen::File, 8192, 128, kNone},
        BadFileCase{"Rs232OverLimit", Menu::Rs232, Chosen::File, 8193, 128, kNone},
        BadFileCase{"Rs232Directory", Menu::Rs232, Chosen::Directory, 0, 0, kFileError},
        BadFileCase{"Rs232ThroughAFile", Menu::Rs232, Chosen::ThroughAFile, 0, 0, kFileError}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace volmar::testing
