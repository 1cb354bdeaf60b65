// The service procedures started from the window's menus: the handlers reach
// the procedures with the window as their operator, and the keypad test can
// be abandoned from the window while it waits for a key.
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "tests/support/console_fixture.h"

namespace volmar::testing {
namespace {

class ProceduresWindowTest : public ConsoleTest {
 protected:
  ProceduresWindowTest() {
    form.show();
    Kosulla();
    from_ = line.Requests().size();
    messages_before_ = dialogs.messages.size();
  }

  std::vector<QString> NewMessages() const {
    return {dialogs.messages.begin() + static_cast<std::ptrdiff_t>(messages_before_),
            dialogs.messages.end()};
  }

  size_t from_ = 0;
  size_t messages_before_ = 0;
};

TEST_F(ProceduresWindowTest, ACancelledFileDialogSendsNothingAndShowsNothing) {
  for (QAction* item : {form.ui.SETUP, form.ui.FLASH, form.ui.RS232}) {
    item->trigger();
    EXPECT_TRUE(Payloads(from_).empty()) << item->objectName().toStdString();
  }
  EXPECT_EQ(dialogs.file_dialogs, (std::vector<volmar::FileDialog>{volmar::FileDialog::Firmware,
                                                                   volmar::FileDialog::DataFile,
                                                                   volmar::FileDialog::DataFile}));
  EXPECT_TRUE(NewMessages().empty());
}

TEST_F(ProceduresWindowTest, SetupProgramsTheChosenImageAndLeavesTheBarAtZero) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("görüntü.qtn"));
  std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary)
      << std::string(0x2000, 'A');
  dialogs.files.push_back(path);
  form.ui.ProgressBar1->setValue(37);
  form.ui.SETUP->trigger();

  EXPECT_EQ(NewMessages(), std::vector<QString>{QStringLiteral("QTN Programlandı")});
  EXPECT_EQ(Payloads(from_).size(), 867u);
  EXPECT_EQ(terminal.state().firmware_crc_ok, true);
  EXPECT_EQ(form.ui.ProgressBar1->value(), 0);
  EXPECT_EQ(form.link().ReplyWait, 50);
}

TEST_F(ProceduresWindowTest, TheMemoryTestsShareOnePatternSequence) {
  form.ui.NVRAMT->trigger();
  form.ui.NVRAMT->trigger();
  const std::vector<Bytes> sent = Payloads(from_);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[2], (Bytes{108, 0, 94, 108, 20, 121, 17, 214, 15, 74}));
  EXPECT_EQ(NewMessages(), (std::vector<QString>{QStringLiteral("NVRAM Test Tamam!"),
                                                 QStringLiteral("NVRAM Test Tamam!")}));
}

// The operator gives up while the terminal reports no key: by the visible
// button or by Escape, both taken while the test holds the window.
TEST_F(ProceduresWindowTest, TheKeypadTestWaitingForAKeyCanBeAbandoned) {
  const std::function<void()> abandon_by[] = {
      [&] { QTest::mouseClick(form.ui.KeyWaitAbandon, Qt::LeftButton); },
      [&] { QTest::keyClick(form.ui.adres, Qt::Key_Escape); },
  };
  for (const auto& abandon : abandon_by) {
    const size_t from = line.Requests().size();
    int sleeps = 0;
    bool shown_while_waiting = false;
    clock.during_sleep = [&] {
      ++sleeps;
      if (sleeps == 5) {
        shown_while_waiting = form.ui.KeyWaitAbandon->isVisible();
        abandon();
      }
      // Should the abandon not arrive, a lost terminal ends the wait.
      if (sleeps == 50) terminal.faults().no_answer.Always();
    };
    form.ui.TUST->trigger();
    clock.during_sleep = nullptr;
    terminal.faults().no_answer.Off();

    EXPECT_TRUE(shown_while_waiting);
    EXPECT_FALSE(form.ui.KeyWaitAbandon->isVisible());
    EXPECT_TRUE(NewMessages().empty());
    // The display line, the key request and the polls up to the abandon.
    const std::vector<uint8_t> commands = Commands(from);
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(Bytes(commands.begin(), commands.begin() + 2), (Bytes{12, 54}));
    EXPECT_EQ(commands.size(), 5u);
    EXPECT_FALSE(form.gate().busy());
  }
}

}  // namespace
}  // namespace volmar::testing
