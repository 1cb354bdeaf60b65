// The EEPROM and RS232 downloads of data files made here, and the choice of
// a file shared by every file procedure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "procedures/eeprom_download.h"
#include "procedures/firmware_programming.h"
#include "procedures/rs232_download.h"
#include "tests/support/procedure_fixture.h"
#include "tests/support/row_name.h"
#include "tests/support/sent_reply_waits.h"

namespace volmar::testing {
namespace {

// Runs the downloads against a simulated terminal and compares the request payloads, reply waits,
// bar values and messages they leave behind with values worked out here. A test queues a file for
// the scripted operator, may set a terminal fault, then runs the procedure; faults and files have
// to be in place before that call. EEPROM blocks have a fixed 64 data bytes and stop at a bad
// status, while RS232 chunks shrink to fit the file and go on regardless. The later suites run
// several procedures through one function type to check how they treat a silent terminal and an
// unreadable file.
constexpr uint8_t kMemoryBlockWrite = 17;
constexpr uint8_t kRs232Data = 85;

class FileDownloads : public ProcedureFixture {
 protected:
  void Choose(const Bytes& file) { op.files.push_back(MakeFile("data.prn", file)); }

  SentReplyWaits sent_waits{link};  // ReplyWait as each request goes out
};

// The progress list is the whole series of bar values for a run, including the opening 0 and the
// closing 0, not just the final one.
struct SizeCase {
  const char* name;
  size_t size;
  std::vector<int> progress;
};

class EepromDownload : public FileDownloads, public ::testing::WithParamInterface<SizeCase> {};

// The expected requests are rebuilt from the file alone: 100 bytes round up to (100 + 63) / 64 = 2
// blocks, so the second carries 36 file bytes and 28 bytes of 0xFF.
TEST_P(EepromDownload, WritesBlocksOf64WithErasedFiller) {
  const SizeCase& c = GetParam();
  const Bytes file = Counting(c.size, 1);
  Choose(file);
  DownloadToEeprom(link, op);

  const size_t blocks = (c.size + 63) / 64;
  Bytes padded = file;
  padded.resize(blocks * 64, 0xFF);
  std::vector<Bytes> expected;
  for (size_t k = 0; k < blocks; ++k) {
    // The address goes low byte first. The high byte can stay 0 because the largest row, 150
    // bytes, has its third and last block at 128.
    Bytes request = {kMemoryBlockWrite, static_cast<uint8_t>(k * 64), 0};
    const Bytes data = Slice(padded, k * 64, 64);
    request.insert(request.end(), data.begin(), data.end());
    expected.push_back(request);
  }
  EXPECT_EQ(Payloads(), expected);
  // The wait is 100 while blocks go out, and the check of ReplyWait further down shows that the
  // run puts the baud rate's own wait back.
  EXPECT_EQ(sent_waits.waits, std::vector<uint16_t>(blocks, 100));
  EXPECT_EQ(op.progress, c.progress);
  EXPECT_TRUE(op.messages.empty());
  EXPECT_EQ(link.ReplyWait, link.BaudReplyWait());
  EXPECT_EQ(Bytes(terminal.state().eeprom.begin(), terminal.state().eeprom.begin() + c.size), file);
  EXPECT_EQ(op.dialogs, std::vector<FileDialog>{FileDialog::DataFile});
}

// The bar moves per block, not per byte: 65 bytes make two blocks, so the first gives 50, and
// three blocks give 33, 66 and 100 with the fraction dropped. An empty file sends nothing and sets
// the bar to 0 once.
const SizeCase kEepromSizes[] = {
    {"Bytes100", 100, {0, 50, 100, 0}},     {"Bytes128", 128, {0, 50, 100, 0}},
    {"Bytes64", 64, {0, 100, 0}},           {"Bytes65", 65, {0, 50, 100, 0}},
    {"Bytes150", 150, {0, 33, 66, 100, 0}}, {"Empty", 0, {0}},
};
INSTANTIATE_TEST_SUITE_P(Sizes, EepromDownload, ::testing::ValuesIn(kEepromSizes),
                         RowName<SizeCase>);

TEST_F(FileDownloads, EepromAddressesWrapAt65536) {
  // 65500 is 0xFFDC, so 36 bytes fit up to address 65535. The next block starts at 65500 + 64 -
  // 65536 = 28, or 0x1C, and file[36] lands at address 0 in the middle of the first block.
  op.eeprom_address = 65500;
  const Bytes file = Counting(100);
  Choose(file);
  DownloadToEeprom(link, op);

  const std::vector<Bytes> blocks = PayloadsOf(kMemoryBlockWrite);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(Slice(blocks[0], 0, 3), (Bytes{kMemoryBlockWrite, 0xDC, 0xFF}));
  EXPECT_EQ(Slice(blocks[1], 0, 3), (Bytes{kMemoryBlockWrite, 0x1C, 0x00}));
  EXPECT_EQ(terminal.state().eeprom[65535], file[35]);
  EXPECT_EQ(terminal.state().eeprom[0], file[36]);
}

TEST_F(FileDownloads, EepromDownloadStopsAtAStatusOnTheThirdBlock) {
  // Address 128 selects the third block, as 2 * 64 = 128. The fault stays on, so exactly three
  // block requests also shows that a block answered with a status is not sent again.
  terminal.faults().status_overrides = {{kMemoryBlockWrite, uint16_t{128}, 2, {}}};
  terminal.faults().status_overrides[0].count.Always();
  Choose(Counting(256));
  DownloadToEeprom(link, op);

  EXPECT_EQ(PayloadsOf(kMemoryBlockWrite).size(), 3u);
  EXPECT_EQ(op.messages, std::vector<std::string>{"EEprom PROGRAMLANAMADI !"});
  // Four blocks make 25 per block. The failed third block adds no step, and the bar is left at 50
  // instead of returning to 0.
  EXPECT_EQ(op.progress, (std::vector<int>{0, 25, 50}));
  EXPECT_EQ(link.ReplyWait, link.BaudReplyWait());
}

TEST_F(FileDownloads, FilesOverTheLimitsSendOnlyTheirStart) {
  const Bytes file = Counting(40000, 9);
  Choose(file);
  DownloadToEeprom(link, op);
  const std::vector<Bytes> blocks = PayloadsOf(kMemoryBlockWrite);
  // 512 blocks of 64 are 32768 bytes, so the last one starts at 511 * 64 = 32704, which is 0x7FC0.
  // The rest of the 40000 bytes is dropped without a message.
  ASSERT_EQ(blocks.size(), 512u);
  EXPECT_EQ(Slice(blocks.back(), 0, 3), (Bytes{kMemoryBlockWrite, 0xC0, 0x7F}));
  EXPECT_EQ(Slice(blocks.back(), 3, 64), Slice(file, 32704, 64));

  line.ClearRequests();
  Choose(file);
  DownloadOverRs232(link, op);
  // The RS232 limit is lower: 128 chunks of 64 are 8192 bytes.
  EXPECT_EQ(PayloadsOf(kRs232Data).size(), 128u);
  EXPECT_EQ(terminal.state().aux_sent, Slice(file, 0, 8192));
  EXPECT_TRUE(op.messages.empty());
}

// The chunk sizes are spelled out instead of computed, so the table itself states how a file is
// split; they have to add up to the file size.
struct ChunkCase {
  const char* name;
  size_t size;
  std::vector<size_t> chunks;
  std::vector<int> progress;
};

class Rs232Download : public FileDownloads, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(Rs232Download, SendsChunksOfUpTo64WithAWaitPerByte) {
  const ChunkCase& c = GetParam();
  const Bytes file = Counting(c.size, 1);
  Choose(file);
  DownloadOverRs232(link, op);

  std::vector<Bytes> expected;
  std::vector<uint16_t> waits;
  size_t at = 0;
  for (const size_t m : c.chunks) {
    Bytes request = {kRs232Data};
    const Bytes data = Slice(file, at, m);
    request.insert(request.end(), data.begin(), data.end());
    expected.push_back(request);
    // The wait grows with the data: a chunk of 64 bytes waits 64 longer than the baud rate's wait,
    // and the closing chunk of 36 waits 36 longer.
    waits.push_back(static_cast<uint16_t>(m + link.BaudReplyWait()));
    at += m;
  }
  EXPECT_EQ(Payloads(), expected);
  EXPECT_EQ(sent_waits.waits, waits);
  EXPECT_EQ(op.progress, c.progress);
  EXPECT_EQ(terminal.state().aux_sent, file);
  EXPECT_TRUE(op.messages.empty());
  EXPECT_EQ(link.ReplyWait, link.BaudReplyWait());
}

// Here the bar counts bytes, unlike the EEPROM's blocks: after 64 of 65 bytes it shows 6400 / 65 =
// 98, where the EEPROM download shows 50.
const ChunkCase kRs232Sizes[] = {
    {"Bytes100", 100, {64, 36}, {0, 64, 100, 0}},
    {"Bytes64", 64, {64}, {0, 100, 0}},
    {"Bytes65", 65, {64, 1}, {0, 98, 100, 0}},
    {"Empty", 0, std::vector<size_t>{}, {0}},
};
INSTANTIATE_TEST_SUITE_P(Sizes, Rs232Download, ::testing::ValuesIn(kRs232Sizes),
                         RowName<ChunkCase>);

TEST_F(FileDownloads, Rs232DownloadGoesOnWhateverStatusTheTerminalAnswers) {
  // With std::nullopt in place of an address the status applies to the command wherever it points,
  // so all four chunks of the 200 bytes (64, 64, 64 and 8) are answered with status 4.
  terminal.faults().status_overrides = {{kRs232Data, std::nullopt, 4, {}}};
  terminal.faults().status_overrides[0].count.Always();
  Choose(Counting(200));
  DownloadOverRs232(link, op);

  EXPECT_EQ(PayloadsOf(kRs232Data).size(), 4u);
  EXPECT_EQ(listener.status, "Tanımsız Komut");
  EXPECT_TRUE(op.messages.empty());
  EXPECT_EQ(op.progress.back(), 0);
}

struct ProcedureCase {
  const char* name;
  std::function<void(Link&, Operator&)> run;
  FileDialog dialog;
};

// The rows are named constants because the two suites below take different sets. Firmware stays
// out of the silent terminal suite, since without an answer it shows a message and leaves the bar
// alone.
const ProcedureCase kFirmware{"Firmware", ProgramFirmware, FileDialog::Firmware};
const ProcedureCase kEeprom{"Eeprom", DownloadToEeprom, FileDialog::DataFile};
const ProcedureCase kRs232{"Rs232", DownloadOverRs232, FileDialog::DataFile};

class EachDownload : public FileDownloads, public ::testing::WithParamInterface<ProcedureCase> {};

// 300 bytes would need five blocks or chunks, so three identical requests can only be repeats of
// the first one.
TEST_P(EachDownload, ATerminalThatDoesNotAnswerGetsTheFirstRequestOnly) {
  terminal.faults().no_answer.Always();
  Choose(Counting(300));
  GetParam().run(link, op);
  const std::vector<Bytes> sent = Payloads();
  ASSERT_EQ(sent.size(), 3u);  // one request, three attempts
  EXPECT_EQ(sent[0], sent[2]);
  EXPECT_TRUE(op.messages.empty());
  // The bar was set to 0 at the start and gets no further value, not even a closing 0.
  EXPECT_EQ(op.progress, std::vector<int>{0});
  EXPECT_EQ(listener.status, "iletişim hatası");
}

INSTANTIATE_TEST_SUITE_P(Downloads, EachDownload, ::testing::Values(kEeprom, kRs232),
                         RowName<ProcedureCase>);

// What the operator chose in the file dialog.
enum class Choice { Nothing, MissingFile, Folder };

// Every file procedure: a cancelled dialog does nothing; a file that cannot
// be read gives "Dosya Hata!" and sends nothing.
class UnreadableChoice : public FileDownloads,
                         public ::testing::WithParamInterface<std::tuple<ProcedureCase, Choice>> {
 protected:
  std::string PathOf(Choice choice) {
    switch (choice) {
      case Choice::Nothing:
        return "";
      case Choice::MissingFile:
        return ScratchPath("missing.prn");
      case Choice::Folder: {
        // The folder has to exist for the EISDIR case. A mkdir that finds it already there changes
        // nothing, and the path still names a folder.
        const std::string folder = ScratchPath("folder.qtn");
        ::mkdir(folder.c_str(), 0700);
        return folder;
      }
    }
    return "";
  }
};

TEST_P(UnreadableChoice, SendsNothing) {
  const auto& [procedure, choice] = GetParam();
  const std::string path = PathOf(choice);
  op.files = {path};
  procedure.run(link, op);
  const std::vector<std::string> file_error{"Dosya Hata!"};
  EXPECT_EQ(op.messages, choice == Choice::Nothing ? std::vector<std::string>{} : file_error);
  // The box's details: the path and the system's reason.
  using FileError = ScriptedOperator::FileError;
  // Indexed by the value of Choice, so the entries must keep the order of the enum. On Linux a
  // folder can be opened for reading and gives EISDIR at the read, so an error after a successful
  // open has to be reported too.
  const std::vector<FileError> reasons[] = {{}, {{path, ENOENT}}, {{path, EISDIR}}};
  EXPECT_EQ(op.file_errors, reasons[static_cast<int>(choice)]);
  EXPECT_EQ(op.dialogs, std::vector<FileDialog>{procedure.dialog});
  EXPECT_TRUE(line.Requests().empty());
  EXPECT_TRUE(op.progress.empty());
}

using ChoiceRow = std::tuple<ProcedureCase, Choice>;

std::string ChoiceRowName(const ::testing::TestParamInfo<ChoiceRow>& info) {
  // Also in the order of Choice; a row is then called, for example, EepromFolder.
  const char* choices[] = {"Nothing", "MissingFile", "Folder"};
  return std::string(std::get<0>(info.param).name) +
         choices[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Choices, UnreadableChoice,
                         ::testing::Combine(::testing::Values(kFirmware, kEeprom, kRs232),
                                            ::testing::Values(Choice::Nothing, Choice::MissingFile,
                                                              Choice::Folder)),
                         ChoiceRowName);

TEST_F(FileDownloads, AFileWithoutReadPermissionGivesFileError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  // The file is written first and loses its permissions afterwards, since even its owner could not
  // open it for writing at mode 0.
  const std::string path = MakeFile("locked.prn", Counting(10));
  ::chmod(path.c_str(), 0);
  op.files = {path};
  DownloadToEeprom(link, op);
  EXPECT_EQ(op.messages, std::vector<std::string>{"Dosya Hata!"});
  EXPECT_EQ(op.file_errors, (std::vector<ScriptedOperator::FileError>{{path, EACCES}}));
  EXPECT_TRUE(line.Requests().empty());
}

}  // namespace
}  // namespace volmar::testing
